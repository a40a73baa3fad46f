// Days as Thai staff read them: the Thai month, long or short, and the Buddhist-era year.
#include "platform/text/thai_calendar.h"
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ThaiCalendar, DaysInLongAndShortForm)
{
    struct Case {
        QDate day;
        QString full, brief;
    };
    for (const Case& c : {
             Case{QDate(2027, 1, 15), u"15 มกราคม 2570"_s, u"15 ม.ค. 2570"_s},
             Case{QDate(2027, 1, 1), u"1 มกราคม 2570"_s, u"1 ม.ค. 2570"_s},   // the year turns with the Gregorian one
             Case{QDate(2024, 2, 29), u"29 กุมภาพันธ์ 2567"_s, u"29 ก.พ. 2567"_s},
             Case{QDate(2026, 5, 1), u"1 พฤษภาคม 2569"_s, u"1 พ.ค. 2569"_s},
             Case{QDate(2026, 12, 13), u"13 ธันวาคม 2569"_s, u"13 ธ.ค. 2569"_s},
             Case{QDate(2026, 12, 31), u"31 ธันวาคม 2569"_s, u"31 ธ.ค. 2569"_s},
             Case{QDate(), QString(), QString()},
         }) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(text::thaiDate(c.day), c.full);
        EXPECT_EQ(text::thaiDate(c.day, true), c.brief);
    }
    EXPECT_EQ(text::buddhistYear(2026), 2569);
    EXPECT_EQ(text::gregorianYear(2570), 2027);
}
