#pragma once
#include "platform/text/failure.h"
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace db {
class Connection;
}

namespace history {

// A record's row as a run saw it: each column's caption and shown text, in the grid's order.
using RowText = QList<QPair<QString, QString>>;

// One record a run listed: the value of the check's key column, and its row when the run read
// whole rows (a window's search); a run that only counted reads the keys alone.
struct Listed {
    Listed() = default;
    Listed(QString k, RowText r = {}) : key(std::move(k)), row(std::move(r)) { }

    QString key;
    RowText row;
    // A window's run gives, instead of the row, where it is (Run::rowOf makes it) and a hash of
    // its values (rowHashOf): the row is made only for a record the store does not hold yet or
    // whose values changed, not for all of them at every search.
    int sourceRow = -1;
    quint64 rowHash = 0;   // 0: none
    QDateTime firstSeen;   // filled by the store: when the record's stretch began
};

// One check's result in one run at one clinic, as the store keeps it.
struct Run {
    QString clinic;   // the --servers section name, or "server/database" for one clinic
    QDateTime ranAt;   // when the run began (the same for every check of one run)
    QString check;   // the check's command-line name
    QString title;
    int rows = -1;   // -1: the check failed
    QString error;
    double seconds = 0;

    // The worklist. A run that follows records (a fault check that succeeded, over the range the
    // worklist is kept for) lists every record it found; the store then knows which are new,
    // which were listed before and which went. Other runs leave the worklist as it is.
    bool follows = false;
    QList<Listed> listed;   // one per key (blank keys left out: they cannot be followed)
    std::function<RowText(int sourceRow)> rowOf;   // for Listed::sourceRow
    int blankKeys = 0;   // rows whose key is blank: open work the store cannot follow
    // Where the records are followed: the clinic as its connection names it ("server/database"),
    // the same whether the run came from a window or a --servers section of another name, so a
    // mark made in one holds in the other. Empty: `clinic`.
    QString site;

    // Open work when the run was recorded, filled by the store for a run that follows records
    // (-1 otherwise, and for runs kept before records were followed).
    int open = -1;   // records listed and not set aside, plus the rows with a blank key
    int fresh = -1;   // first listed by this run
    int resolved = -1;   // listed by the run before, not by this one
    int accepted = -1;   // listed and set aside
    QDateTime oldestOpen;   // when the longest-waiting open record was first listed

    bool failed() const { return rows < 0; }
    QString followedAt() const { return site.isEmpty() ? clinic : site; }
    // The count that is the clinic's open work: `open` where records are followed, else `rows`.
    int openCount() const { return open >= 0 ? open : rows; }
};

// A record of one check at one site as the store follows it: one stretch of being listed (a
// record that comes back after it went starts a new one).
struct Record {
    QString site;
    QString check;
    QString key;
    QDateTime firstSeen;   // the run that first listed it
    QDateTime lastSeen;   // the last run that listed it, once it went (while open: every run that follows)
    QDateTime resolvedAt;   // the first run that no longer listed it; null while it is open
    RowText row;   // the columns last seen; empty when only counting runs listed it
};

// A record set aside as right: kept per site, check and key, with why, who and when.
struct Mark {
    QString site;
    QString check;
    QString key;
    QString reason;
    QString user;   // the operating-system user who set it aside
    QDateTime at;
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
    // Adds the runs at once, as recordRuns does; throws StoreError naming the store.
    void record(const QList<Run>& runs) { recordRuns(runs); }
    // The runs that match, oldest first (by ranAt, then clinic, then the order they were
    // recorded in); throws StoreError. A store not yet written reads as no runs.
    virtual QList<Run> read(const Filter& filter = {}) = 0;

    // The last `perCheck` runs of each clinic and check that match, oldest first as read()
    // orders them: what the overview, the trend and the district page show, read without
    // reading the whole history. Throws StoreError.
    virtual QList<Run> latest(const Filter& filter, int perCheck = 1) = 0;

    // Records the runs and follows the records of those that follow (see Run::follows; a failed
    // run follows nothing), all in one transaction. Returns the runs as kept, their open work
    // filled in (new and resolved count records not set aside). Throws StoreError.
    virtual QList<Run> recordRuns(const QList<Run>& runs) = 0;

    // The open records of a check at a site (every check when `check` is empty), set aside or
    // not, oldest first; their rows are not read (a window has them).
    virtual QList<Record> openRecords(const QString& site, const QString& check = {}) = 0;
    // The records the last run that followed the check at the site found gone, by key.
    virtual QList<Record> resolvedByLastRun(const QString& site, const QString& check) = 0;

    // Marks: a key set aside stays set aside whenever a later run lists it, until taken back.
    // By check, then key.
    virtual QList<Mark> marks(const QString& site, const QString& check = {}) = 0;
    // Sets the keys aside (a key marked already keeps its first mark; blank keys are passed
    // over); throws StoreError, also for a blank reason.
    virtual void accept(const QString& site, const QString& check, const QStringList& keys, const QString& reason,
                        const QString& user, const QDateTime& at) = 0;
    // Takes the marks back; returns how many there were. Throws StoreError.
    virtual int unaccept(const QString& site, const QString& check, const QStringList& keys) = 0;
};

// The name one clinic is recorded under when no --servers section names it: "server/database",
// the server as the connection reaches it, with ":port" when the port is not 3306.
QString clinicName(const db::Connection& clinic);

}   // namespace history
