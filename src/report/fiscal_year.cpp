/*
 * Converts days to fiscal years of the Buddhist era, which begin on 1 October, and builds the
 * fiscal year so far from the server's date rather than the workstation's.
 */
#include "report/fiscal_year.h"
#include "platform/db/query.h"
#include "platform/text/thai_calendar.h"

namespace report {

QDate fiscalYearStart(int buddhistYear)
{
    return QDate(text::gregorianYear(buddhistYear) - 1, 10, 1);
}

QDate fiscalYearEnd(int buddhistYear)
{
    return QDate(text::gregorianYear(buddhistYear), 9, 30);
}

int fiscalYearOf(const QDate& day)
{
    // From October on, a day belongs to the next fiscal year: 15 October 2024 gives 2567 + 1 =
    // 2568.
    return text::buddhistYear(day.year()) + (day.month() >= 10 ? 1 : 0);
}

QStringList DateRange::texts() const
{
    return {first.toString(QStringLiteral("yyyy-MM-dd")), last.toString(QStringLiteral("yyyy-MM-dd"))};
}

DateRange fiscalYearSoFar(const QDate& today)
{
    return {fiscalYearStart(fiscalYearOf(today)), today};
}

QDate serverDate(db::Connection& connection)
{
    db::Query q(&connection);
    q.setSql(QStringLiteral("SELECT CURDATE()"));
    q.open();
    return q.value(0, 0).toDate();
}

int serverFiscalYear(db::Connection& connection)
{
    return fiscalYearOf(serverDate(connection));
}

}   // namespace report
