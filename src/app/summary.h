#pragma once
#include "app/options.h"
#include "history/history.h"
#include "report/report_def.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace db {
class Connection;
}

namespace app {

// One clinic of a --servers file: its section name, and its connection or what is wrong
// with its section. `tlsCaFile`: an encrypted connection verified against it (tls=yes).
struct Clinic {
    QString label;
    QString server, database, userName, passwordFile, tlsCaFile;
    int port = 3306;
    QString problem;
};

// The sections of a --servers file in file order. A section that lacks a key or has a port
// that is not a number keeps the reason in `problem`. Throws UsageError when the file
// cannot be read or has no section.
QList<Clinic> readClinics(const QString& path);

// --summary: the table of counts of `reports` on standard output. `configure` sets up the one
// connection as --check does; with --servers FILE each clinic has its own. Every count goes to
// `record` before the table is written, all with the time the run began (a clinic that could
// not be counted as one run with no check and the reason); the fault checks run over the fiscal
// year so far follow their records, and `record` gives the runs back with their open work
// (open, new, resolved, accepted: the table's last columns). Returns the exit status; throws
// UsageError for wrong use.
// With --format html, `page` writes the page of the clinics (in order) from this run's results
// instead of the table.
int runSummary(const Options& options, const QList<report::ReportDef>& reports,
               const std::function<void(db::Connection&)>& configure,
               const std::function<QList<history::Run>(const QList<history::Run>&)>& record,
               const std::function<void(const QStringList& clinics, const QList<history::Run>&)>& page = {});

}   // namespace app
