#pragma once
#include "platform/grid/report_def.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class QCommandLineParser;
namespace db {
class Connection;
}

namespace app {

// What one check found: its rows, or the server's error when it failed.
struct CheckCount {
    QString cliName;
    QString title;
    int rows = -1;   // -1 when it failed
    QString error;
    qint64 elapsedMs = 0;
    QDateTime ranAt;
    bool failed() const { return rows < 0; }
};

// The dates a check with a date range runs over when none are given: 1 October of the year
// before the server's year to the server's date (yyyy-mm-dd).
QStringList fiscalYearToDate(db::Connection& connection);

// Runs the check's statement as its window does and counts its rows. A failure of the
// statement is kept in the result rather than thrown, so the next check still runs.
CheckCount countRows(db::Connection& connection, const grid::ReportDef& def, const QStringList& dates);

// Every check in --list order on one connection. `dates` go to the checks with a date range;
// empty: fiscalYearToDate (asked once, when a check needs it).
QList<CheckCount> countAll(db::Connection& connection, const QStringList& dates);

// Wrong use of --summary (exit status 2), told before anything runs.
struct SummaryUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One clinic of a --servers file: its section name, and its connection or what is wrong
// with its section.
struct Clinic {
    QString label;
    QString server, database, userName, passwordFile;
    int port = 3306;
    QString problem;
};

// The sections of a --servers file in file order. A section that lacks a key or has a port
// that is not a number keeps the reason in `problem`. Throws SummaryUsageError when the file
// cannot be read or has no section.
QList<Clinic> readClinics(const QString& path);

// --summary: the table of counts on standard output. `configure` sets up the one connection
// as --check does; with --servers FILE each clinic has its own. Returns the exit status.
int runSummary(const QCommandLineParser& p, const std::function<void(db::Connection&)>& configure);

}   // namespace app
