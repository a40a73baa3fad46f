#pragma once
#include "report/report_def.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace db {
class Connection;
}

namespace report {

// What one check found: its rows, or the server's error when it failed.
struct CheckCount {
    QString cliName;
    QString title;
    int rows = -1;   // -1 when it failed
    QString error;
    qint64 elapsedMs = 0;
    QDateTime ranAt;
    // The records it listed, when the count was asked to read them (a check that follows its
    // records): each key once, rows with a blank key only counted in `blankKeys`.
    bool keysRead = false;
    QStringList keys;
    int blankKeys = 0;
    bool failed() const { return rows < 0; }
};

// The record key of a row's key value: its text exactly, empty when it is NULL or blanks only (a
// row no worklist can follow). Every reader takes keys this way, so that a window, a count and
// the command line name a record alike.
QString recordKeyOf(const QVariant& value);

// The keys of rows (recordKeyOf each), each key once, in the order of the first row that lists
// it, and how many rows have none.
struct DistinctKeys {
    QStringList keys;
    QList<int> firstRows;
    int blank = 0;
};
DistinctKeys distinctKeys(const QStringList& keyOfRow);

// Counts the rows the report's window would show. The server counts them (the statement
// inside SELECT COUNT(*)), so no row crosses the network; a statement the server cannot
// count that way (two columns of one name, several statements) runs as its window runs it.
// With `readKeys`, the rows' record keys (ReportDef::recordKey) are read instead, one column
// of each row: what a run that follows records lists. A result without the key column is the
// check's error. A failure of the statement is kept in the result rather than thrown
// (db::Cancelled is thrown), so the next check still runs.
CheckCount countRows(db::Connection& connection, const ReportDef& def, const QStringList& dates, bool readKeys = false);

// `statement` inside SELECT COUNT(*) (with `keyField`, the key column is read too, so a result
// without it fails as its window would); empty when the text is more than one statement.
// With `columns`, the result's columns are renamed (c1, c2, ...) on the way, for a statement
// that gives two columns one name, which a derived table may not hold.
QString countingStatement(const QString& statement, const QString& keyField = {}, int columns = 0);

// `statement` inside SELECT `keyField`: the key of each row and nothing else; empty when the
// text is more than one statement.
QString keysStatement(const QString& statement, const QString& keyField);

// The dates a report with a date range runs over when none are given: the fiscal year so far
// by the server's clock. Asks the server once, on the first report that needs it; a failure
// to ask is that report's error.
class DefaultDates {
public:
    explicit DefaultDates(QStringList given = {}) : dates_(std::move(given)) { }
    // The dates for `def` (empty when it takes none); throws db::DbError.
    QStringList datesFor(db::Connection& connection, const ReportDef& def);

private:
    QStringList dates_;
};

// Whether a count of `def` over `dates` reads its record keys (a run that follows records).
using KeysWanted = std::function<bool(const ReportDef& def, const QStringList& dates)>;

// Every report in order on one connection. `dates` go to the reports with a date range;
// empty: the fiscal year so far by the server's clock. The reports `readKeys` names have
// their keys read.
QList<CheckCount> countAll(db::Connection& connection, const QList<ReportDef>& reports, const QStringList& dates,
                           const KeysWanted& readKeys = {});

}   // namespace report
