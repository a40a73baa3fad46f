#pragma once
#include "platform/text/failure.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

namespace db {
class Connection;
}
namespace report {
struct CheckCount;
}

namespace history {

// One check's result in one run at one clinic, as the store keeps it.
struct Run {
    QString clinic;   // the --servers section name, or "server/database" for one clinic
    QDateTime ranAt;   // when the run began (the same for every check of one run)
    QString check;   // the check's command-line name
    QString title;
    int rows = -1;   // -1: the check failed
    QString error;
    double seconds = 0;
    bool failed() const { return rows < 0; }
};

// What to read back; empty fields match everything.
struct Filter {
    QString check;
    QString clinic;
};

class StoreError : public text::Failure {
public:
    using text::Failure::Failure;
};

// Where runs are kept: an SQLite file, or a table on a MySQL/MariaDB server. Never the clinic's
// own database.
class Store {
public:
    virtual ~Store() = default;
    // What a warning names: the file, or the server and database.
    virtual QString name() const = 0;
    // Adds the runs at once; throws StoreError naming the store.
    virtual void record(const QList<Run>& runs) = 0;
    // The runs that match, oldest first (by ranAt, then clinic, then the order they were
    // recorded in); throws StoreError. A store not yet written reads as no runs.
    virtual QList<Run> read(const Filter& filter = {}) = 0;
};

// The name one clinic is recorded under when no --servers section names it: "server/database",
// the server as the connection reaches it, with ":port" when the port is not 3306.
QString clinicName(const db::Connection& clinic);

// One run of one clinic: every count with the run's clinic and ranAt.
QList<Run> runsOf(const QString& clinic, const QDateTime& ranAt, const QList<report::CheckCount>& counts);

}   // namespace history
