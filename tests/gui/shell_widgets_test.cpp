// The date editor: "yyyy-mm-dd" whatever the desktop locale, and empty allowed.
#include "platform/widgets/date_edit.h"
#include "platform/widgets/error_box.h"
#include "support/qt_print.h"
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ShellDateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));   // Buddhist-era habits
    }
    void TearDown() override { QLocale::setDefault(saved); }
    QLocale saved;
};

TEST_F(ShellDateEditTest, ShowsAndTakesIsoDatesAndMayBeEmpty)
{
    widgets::DateEdit e;
    EXPECT_TRUE(e.date().isNull());
    e.setDate(QDate(2017, 11, 5));
    EXPECT_EQ(e.text(), QStringLiteral("2017-11-05"));
    EXPECT_EQ(e.date(), QDate(2017, 11, 5));
    e.clear();
    EXPECT_TRUE(e.date().isNull());
    EXPECT_EQ(e.text(), QString());
}

TEST_F(ShellDateEditTest, TypedTextIsReadAsTheDateMeantAndBadTextIsKeptAndMarked)
{
    struct Case {
        const char* typed;
        QDate date;   // what date() gives after editing ends
        const char* shown;
        bool bad;
    };
    const Case cases[] = {
        {"2568-01-31", QDate(2025, 1, 31), "2025-01-31", false},   // Buddhist era
        {"2026-6-1", QDate(2026, 6, 1), "2026-06-01", false},   // one-digit month and day
        {"2567-2-29", QDate(2024, 2, 29), "2024-02-29", false},
        {"2399-12-31", QDate(2399, 12, 31), "2399-12-31", false},   // below 2400: as typed
        {"2025-02-30", QDate(), "2025-02-30", true},   // no such day
        {"2025-13-01", QDate(), "2025-13-01", true},
        {"2025-1", QDate(), "2025-1", true},
        {"0000-01-01", QDate(), "0000-01-01", true},   // there is no year 0
        {"", QDate(), "", false},
    };
    widgets::DateEdit e;
    e.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        e.lineEdit()->setFocus();
        e.lineEdit()->selectAll();
        if (*c.typed)
            QTest::keyClicks(e.lineEdit(), QString::fromLatin1(c.typed));
        else
            QTest::keyClick(e.lineEdit(), Qt::Key_Delete);
        QTest::keyClick(e.lineEdit(), Qt::Key_Return);
        EXPECT_EQ(e.date(), c.date);
        EXPECT_EQ(e.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(e.hasBadText(), c.bad);
        EXPECT_EQ(e.lineEdit()->property("badDate").toBool(), c.bad);
        if (c.bad)
            EXPECT_THROW(e.requireDate(QStringLiteral("วันสิ้นสุด")), std::runtime_error);
        else
            EXPECT_NO_THROW(e.requireDate(QStringLiteral("วันสิ้นสุด")));
    }
}

TEST(ShellErrorBoxText, AddsAFullStopOnlyWhenMissing)
{
    EXPECT_EQ(widgets::errorBoxText(QStringLiteral("Unknown database 'x'")), QStringLiteral("Unknown database 'x'."));
    EXPECT_EQ(widgets::errorBoxText(QStringLiteral("done.")), QStringLiteral("done."));
}

}   // namespace
