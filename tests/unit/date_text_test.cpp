// Dates as Thai staff type them into a date box: which day each text is, and how the box shows
// it back.
#include "platform/text/thai_calendar.h"
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(TypedDates, EachTextIsTheDayMeantShownInTheCalendarItWasTypedIn)
{
    struct Case {
        QString typed;
        QDate day;   // null: no date
        QString shown;   // the day back in the form typed
    };
    for (const Case& c : {
             // day first, Buddhist era: how Thai staff write dates
             Case{u"01/10/2568"_s, QDate(2025, 10, 1), u"01/10/2568"_s},
             Case{u"1/10/2568"_s, QDate(2025, 10, 1), u"01/10/2568"_s},
             Case{u"5/3/2567"_s, QDate(2024, 3, 5), u"05/03/2567"_s},
             Case{u"29/02/2567"_s, QDate(2024, 2, 29), u"29/02/2567"_s},   // 2024 has it
             Case{u"1.10.2568"_s, QDate(2025, 10, 1), u"01/10/2568"_s},
             Case{u"1-10-2568"_s, QDate(2025, 10, 1), u"01/10/2568"_s},
             Case{u"  01/10/2568 "_s, QDate(2025, 10, 1), u"01/10/2568"_s},
             Case{u"๐๑/๑๐/๒๕๖๘"_s, QDate(2025, 10, 1), u"01/10/2568"_s},   // Thai digits
             // day first, Christian era
             Case{u"1/10/2025"_s, QDate(2025, 10, 1), u"01/10/2025"_s},
             Case{u"31/12/2399"_s, QDate(2399, 12, 31), u"31/12/2399"_s},   // below 2400: as typed
             Case{u"1/1/2400"_s, QDate(1857, 1, 1), u"01/01/2400"_s},
             // year first
             Case{u"2025-10-01"_s, QDate(2025, 10, 1), u"2025-10-01"_s},
             Case{u"2568-1-31"_s, QDate(2025, 1, 31), u"2568-01-31"_s},
             Case{u"2568/1/31"_s, QDate(2025, 1, 31), u"2568-01-31"_s},
             // no day: the day or month out of range, a part missing, marks mixed
             Case{u"31/02/2568"_s, QDate(), QString()},
             Case{u"29/02/2568"_s, QDate(), QString()},   // 2025 has no 29 February
             Case{u"00/10/2568"_s, QDate(), QString()},
             Case{u"1/13/2025"_s, QDate(), QString()},
             Case{u"0000-01-01"_s, QDate(), QString()},   // there is no year 0
             Case{u"1/10/68"_s, QDate(), QString()},   // a two-digit year could be either era
             Case{u"01/10-2568"_s, QDate(), QString()},
             Case{u"0110"_s, QDate(), QString()},
             Case{u"2568-10"_s, QDate(), QString()},
             Case{u"1 ต.ค. 2568"_s, QDate(), QString()},
             Case{u"จๅฝๅจฝ/ถุค"_s, QDate(), QString()},   // the number keys with the Thai layout on
             Case{u""_s, QDate(), QString()},
         }) {
        SCOPED_TRACE(c.typed.toStdString());
        const text::TypedDate t = text::readDate(c.typed);
        EXPECT_EQ(t.date, c.day);
        EXPECT_EQ(text::dateText(t.date, t.form), c.shown);
    }
}

TEST(TypedDates, TheProgramsOwnDaysShowDayFirstInTheBuddhistEra)
{
    EXPECT_EQ(text::dateText(QDate(2017, 10, 1)), u"01/10/2560"_s);
    EXPECT_EQ(text::dateText(QDate(2017, 10, 1), {false, true}), u"2017-10-01"_s);
    EXPECT_EQ(text::dateText(QDate()), QString());
}
