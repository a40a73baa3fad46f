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

TEST_F(ShellDateEditTest, TypedTextCountsAndBadTextGoesBackWhenEditingEnds)
{
    struct Case {
        const char* typed;
        QDate date;   // what date() gives after editing ends
        const char* shown;
    };
    const Case cases[] = {
        {"2560-01-31", QDate(2560, 1, 31), "2560-01-31"},   // a year as typed: no era shift
        {"2016-02-29", QDate(2016, 2, 29), "2016-02-29"},
        {"2017-02-29", QDate(2016, 2, 29), "2016-02-29"},   // no such day: the last valid value
        {"", QDate(), ""},
        {"2017-1-5", QDate(), ""},   // not yyyy-mm-dd
    };
    widgets::DateEdit e;
    e.show();
    QSignalSpy changed(&e, &widgets::DateEdit::dateChanged);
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
    }
    EXPECT_EQ(changed.count(), 3);   // 2560, 2016, empty
}

TEST(ShellErrorBoxText, AddsAFullStopOnlyWhenMissing)
{
    EXPECT_EQ(widgets::errorBoxText(QStringLiteral("Unknown database 'x'")), QStringLiteral("Unknown database 'x'."));
    EXPECT_EQ(widgets::errorBoxText(QStringLiteral("done.")), QStringLiteral("done."));
}

}   // namespace
