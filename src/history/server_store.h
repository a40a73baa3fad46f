#pragma once
#include "history/history.h"
#include "history/store_address.h"
#include "history/table_layout.h"
#include "platform/db/waiter.h"
#include <memory>

namespace db {
class Connection;
class Query;
}   // namespace db

namespace history {

// Runs, records and marks in tables of a MySQL/MariaDB database that a district shares
// (midras_history and the others of table_layout.h). The tables are created when missing (the
// database must exist); a database that holds a clinic's tables is refused, so that the clinic's
// own database is never written. With `tlsCaFile` every session is encrypted and the server's
// certificate verified against it. Its statements are waited for by `waiter`.
class ServerStore : public Store {
public:
    ServerStore(StoreAddress address, QString password, const QString& tlsCaFile = QString(),
                const db::Waiter& waiter = {});
    ~ServerStore() override;
    QString name() const override;
    QList<Run> read(const Filter& filter = {}) override;
    QList<Run> latest(const Filter& filter, int perCheck = 1) override;
    QList<Run> recordRuns(const QList<Run>& runs) override;
    QList<Record> openRecords(const QString& site, const QString& check = {}) override;
    QList<Record> resolvedByLastRun(const QString& site, const QString& check) override;
    QList<Mark> marks(const QString& site, const QString& check = {}) override;
    void accept(const QString& site, const QString& check, const QStringList& keys, const QString& reason,
                const QString& user, const QDateTime& at) override;
    int unaccept(const QString& site, const QString& check, const QStringList& keys) override;

private:
    db::Connection& connection(bool write);
    [[noreturn]] void fail(bool write, const QString& reason) const;
    // Opens the connection to write, refuses a clinic's database and brings the tables up to
    // date once; the layout's version the store then has.
    int prepareToWrite();
    // The layout's version the store holds for reading: 0 when it has no tables yet.
    int readableVersion(db::Connection& c);
    void insert(const QList<Run>& runs, int version);
    // `version`: the store's layout (a store an account may not alter keeps an earlier one)
    void followRecords(Run& r, int version);
    // Runs a SELECT; on a store that has no tables yet, returns false.
    bool select(db::Query& q, const QString& sql);
    QString quoted(const QString& text, int width = 0);
    // The condition on the rows of a site, of one check or of all (`check` empty).
    QString ofSite(const QString& site, const QString& check);
    // The layout the store's database holds: its mark, else what an unmarked one holds.
    static Version storeVersion(db::Connection& c);
    // Makes the steps of the layout the store still lacks, and its mark; the version it has then.
    int bringUpToDate(db::Connection& c);

    StoreAddress address_;
    std::unique_ptr<db::Connection> connection_;
    bool checkedNotClinic_ = false;
    int version_ = -1;   // brought up to date once (-1: not yet): none of ours lowers it
};

}   // namespace history
