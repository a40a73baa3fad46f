#pragma once
#include <QDate>
#include <QStringList>

namespace db {
class Connection;
}

namespace report {

// Fiscal years run from 1 October to 30 September. Year N of the Buddhist era runs from
// 1 October of N-544 to 30 September of N-543.
QDate fiscalYearStart(int buddhistYear);
QDate fiscalYearEnd(int buddhistYear);
int fiscalYearOf(const QDate& day);

// A range of days, both ends included.
struct DateRange {
    QDate first;
    QDate last;
    // The two ends as yyyy-mm-dd, the values of a report's :startdate and :enddate.
    QStringList texts() const;
};

// The fiscal year so far on `today`: 1 October of the fiscal year that holds it, to `today`.
DateRange fiscalYearSoFar(const QDate& today);

// The server's date: the workstation's clock may be wrong, and the statements count by the
// server's. Connects when needed; throws db::DbError.
QDate serverDate(db::Connection& connection);
// The fiscal year (Buddhist era) of the server's date.
int serverFiscalYear(db::Connection& connection);

}   // namespace report
