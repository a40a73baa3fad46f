// The fiscal year so far: what --summary, --check all, the overview and a plain check window
// count a date range over when none is given.
#include "report/fiscal_year.h"
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* today;
    const char* first;   // 1 October of the fiscal year that holds today
    int buddhistYear;
};

class FiscalYearSoFar : public ::testing::TestWithParam<Case> { };

QDate day(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

}   // namespace

TEST_P(FiscalYearSoFar, StartsOnTheFirstOfOctoberOfTheYearThatHoldsTheDay)
{
    const Case& c = GetParam();
    const report::DateRange r = report::fiscalYearSoFar(day(c.today));
    EXPECT_EQ(r.first, day(c.first));
    EXPECT_EQ(r.last, day(c.today));
    EXPECT_EQ(r.texts(), (QStringList{QString::fromLatin1(c.first), QString::fromLatin1(c.today)}));
    EXPECT_EQ(report::fiscalYearOf(day(c.today)), c.buddhistYear);
    EXPECT_EQ(report::fiscalYearStart(c.buddhistYear), day(c.first));
    EXPECT_EQ(report::fiscalYearEnd(c.buddhistYear), day(c.first).addYears(1).addDays(-1));
}

INSTANTIATE_TEST_SUITE_P(
    Days, FiscalYearSoFar,
    ::testing::Values(Case{"2017-09-30", "2016-10-01", 2560},   // the last day of a year
                      Case{"2017-10-01", "2017-10-01", 2561},   // the first day of the next
                      Case{"2017-10-02", "2017-10-01", 2561}, Case{"2017-11-15", "2017-10-01", 2561},
                      Case{"2017-12-31", "2017-10-01", 2561}, Case{"2018-01-01", "2017-10-01", 2561},
                      Case{"2018-09-30", "2017-10-01", 2561}, Case{"2016-02-29", "2015-10-01", 2559},
                      Case{"2026-12-13", "2026-10-01", 2570}));
