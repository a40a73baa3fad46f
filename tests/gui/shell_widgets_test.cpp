// The date editor: the Thai way of writing dates and ISO dates, in either calendar, and empty
// allowed.
#include "platform/widgets/date_edit.h"
#include "platform/widgets/error_box.h"
#include "support/find_child.h"
#include "support/qt_print.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QLocale>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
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

TEST_F(ShellDateEditTest, ShowsTheProgramsDatesInTheBuddhistEraAndMayBeEmpty)
{
    widgets::DateEdit e;
    EXPECT_TRUE(e.date().isNull());
    e.setDate(QDate(2017, 11, 5));
    EXPECT_EQ(e.text(), QStringLiteral("05/11/2560"));
    EXPECT_EQ(e.date(), QDate(2017, 11, 5));
    e.clear();
    EXPECT_TRUE(e.date().isNull());
    EXPECT_EQ(e.text(), QString());
}

// Typed key by key, as the keyboard delivers them: slashes reach the box, the day is read in
// the calendar it was typed in and shown back in it; text that is no date is kept and marked.
TEST_F(ShellDateEditTest, TypedTextIsReadAsTheDateMeantAndBadTextIsKeptAndMarked)
{
    struct Case {
        const char* typed;
        QDate date;   // what date() gives after editing ends
        const char* shown;
        bool bad;
    };
    const Case cases[] = {
        {"01/10/2568", QDate(2025, 10, 1), "01/10/2568", false},
        {"1/10/2025", QDate(2025, 10, 1), "01/10/2025", false},   // Christian era stays so
        {"2568-01-31", QDate(2025, 1, 31), "2568-01-31", false},
        {"2026-6-1", QDate(2026, 6, 1), "2026-06-01", false},   // one-digit month and day
        {"31/02/2568", QDate(), "31/02/2568", true},   // no such day
        {"2025-13-01", QDate(), "2025-13-01", true},
        {"1/10/68", QDate(), "1/10/68", true},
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

// The box keeps the calendar the user typed in for the days put in later (the program's, the
// calendar's), and the messages quote dates as the boxes show them and bad text as typed.
TEST_F(ShellDateEditTest, KeepsTheTypedCalendarAndQuotesDatesAsShown)
{
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return QString::fromStdString(e.what());
        }
        return QStringLiteral("<no error>");
    };
    widgets::DateEdit start, end;
    start.show();
    end.show();
    start.lineEdit()->setFocus();
    QTest::keyClicks(start.lineEdit(), QStringLiteral("2017-11-01"));
    QTest::keyClick(start.lineEdit(), Qt::Key_Return);
    end.setDate(QDate(2017, 10, 31));
    EXPECT_EQ(message([&] {
                  widgets::DateEdit::requireRange(start, QStringLiteral("วันเริ่มต้น"), end, QStringLiteral("วันสิ้นสุด"));
              }),
              QStringLiteral("วันเริ่มต้น 2017-11-01 อยู่หลังวันสิ้นสุด 31/10/2560 กรุณาแก้ให้วันเริ่มต้นไม่เกินวันสิ้นสุด"));
    start.setDate(QDate(2017, 9, 1));
    EXPECT_EQ(start.text(), QStringLiteral("2017-09-01"));

    end.lineEdit()->setFocus();
    end.lineEdit()->selectAll();
    QTest::keyClicks(end.lineEdit(), QStringLiteral("31/9/2560"));
    QTest::keyClick(end.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(message([&] { end.requireDate(QStringLiteral("วันสิ้นสุด")); }),
              QStringLiteral("วันสิ้นสุด: \"31/9/2560\" ไม่ใช่วันที่ กรุณาพิมพ์เป็น วัน/เดือน/ปี เช่น 31/01/2568, "
                             "31/01/2025 หรือ 2025-01-31"));
}

// The calendar beside the box shows the year as the box does and puts the day chosen in it.
TEST_F(ShellDateEditTest, TheCalendarShowsTheBuddhistYearAndPutsTheChosenDayInTheBox)
{
    widgets::DateEdit e;
    e.setDate(QDate(2017, 12, 5));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    testsupport::clickAsUser(e.findChild<QToolButton*>());
    auto* calendar = qobject_cast<QCalendarWidget*>(QApplication::activePopupWidget());
    ASSERT_NE(calendar, nullptr);
    auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(year->text(), QStringLiteral("2560"));
    calendar->showNextMonth();
    QCoreApplication::processEvents();
    EXPECT_EQ(year->text(), QStringLiteral("2561"));

    calendar->showPreviousMonth();
    // a click on the 6th of December, in the first rows (the days of November come before it)
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QModelIndex sixth;
    for (int row = 1; row <= 2 && !sixth.isValid(); ++row)
        for (int col = 0; col < days->model()->columnCount(); ++col)
            if (days->model()->index(row, col).data().toString() == QLatin1String("6"))
                sixth = days->model()->index(row, col);
    ASSERT_TRUE(sixth.isValid());
    QWidget* popup = days->window();
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                      days->viewport()->mapTo(popup, days->visualRect(sixth).center()));
    EXPECT_EQ(e.text(), QStringLiteral("06/12/2560"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST(ShellErrorBoxText, AddsAFullStopOnlyWhenMissing)
{
    EXPECT_EQ(widgets::errorBoxText(QStringLiteral("Unknown database 'x'")), QStringLiteral("Unknown database 'x'."));
    EXPECT_EQ(widgets::errorBoxText(QStringLiteral("done.")), QStringLiteral("done."));
}

}   // namespace
