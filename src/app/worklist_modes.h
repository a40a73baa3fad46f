#pragma once
#include "app/options.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace catalog {
class Catalog;
struct Check;
}   // namespace catalog
namespace db {
class Connection;
}
namespace history {
class Store;
}
namespace output {
struct Format;
}

namespace app {

// Sets up a connection as --check does (config.ini, then the options).
using Configure = std::function<void(db::Connection&)>;

// --accept NAME KEY... --reason TEXT and --unaccept NAME KEY...: the marks of the records at the
// clinic the connection options name (no connection is made), one line per key on standard
// output. Throws UsageError for a check that is not a known fault check or a blank key, and
// history::StoreError when the store cannot take them.
int acceptRecords(const Options& o, const catalog::Catalog& checks, const Configure& configure, history::Store& store);
int unacceptRecords(const Options& o, const catalog::Catalog& checks, const Configure& configure,
                    history::Store& store);

// --check NAME --status: the check's rows in `format` to `path` ("-": standard output) with three
// columns before them: สถานะ, พบครั้งแรก and ยืนยันแล้ว (the mark's reason, who and when). Rows
// set aside stay, marked. The worklist does not move.
int checkWithStatus(const catalog::Check& check, const QStringList& dates, const Configure& configure,
                    history::Store& store, const output::Format& format, const QString& path);

// --person CID|HN|NAME: every open problem of the person across the fault checks, a line each
// (check, title, key, สถานะ, พบครั้งแรก, the row's columns as caption=value); a Thai sentence when
// the person has none, and status 1 with one on standard error when no person goes by the text.
int personProblems(const Options& o, const catalog::Catalog& checks, const Configure& configure, history::Store& store);

}   // namespace app
