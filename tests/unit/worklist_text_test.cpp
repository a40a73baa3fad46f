/*
 * Checks two helpers of the history worklist. rowToText must turn any RowText into text that
 * parses as JSON, and rowFromText must give the same RowText back from it. worklistDay must write
 * a date-time's day as a Buddhist-era yyyy-MM-dd string.
 */
#include "history/table_layout.h"
#include "history/worklist.h"
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace history;

// A record's row as the store keeps it reads back as it was, whatever its text holds, and is
// JSON any reporting tool reads.
TEST(WorklistText, ARowKeptReadsBackAsItWas)
{
    const RowText rows[] = {
        {},
        {{QStringLiteral("ชื่อ"), QStringLiteral("นางดวงใจ รักดี")}},
        {{QStringLiteral("a\"b"), QStringLiteral("c\\d")}, {QStringLiteral("line\nbreak\r\t"), QString()}},
        {{QStringLiteral("control"), QString(QChar(0x01)) + QChar(0x1f) + QStringLiteral("end")}},
        {{QStringLiteral("cid"), QStringLiteral("  3100600123456 ")}, {QString(), QStringLiteral("1995-00-00")}},
    };
    for (const RowText& row : rows) {
        const QString text = rowToText(row);
        QJsonParseError error{};
        QJsonDocument::fromJson(text.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
        EXPECT_EQ(rowFromText(text), row) << text.toStdString();
    }
}

TEST(WorklistText, ADayInTheThaiCalendarSortsAsTheDay)
{
    // The year is the Gregorian one plus 543: 2024 gives 2567 and 457 gives exactly 1000. An
    // invalid date-time gives empty text.
    EXPECT_EQ(worklistDay(QDateTime(QDate(2024, 11, 15), QTime(8, 0))), QStringLiteral("2567-11-15"));
    EXPECT_EQ(worklistDay(QDateTime(QDate(457, 1, 2), QTime(0, 0))), QStringLiteral("1000-01-02"));
    EXPECT_EQ(worklistDay(QDateTime()), QString());
}
