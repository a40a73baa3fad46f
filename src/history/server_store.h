#pragma once
#include "history/history.h"
#include "history/store_address.h"
#include "history/table_layout.h"
#include "platform/db/waiter.h"
#include <memory>

namespace db {
class Connection;
}

namespace history {

// Runs in the table midras_history of a MySQL/MariaDB database that a district shares. The
// table is created when missing (the database must exist); a database that holds a clinic's
// tables is refused, so that the clinic's own database is never written. With `tlsCaFile`
// every session is encrypted and the server's certificate verified against it. Its statements
// are waited for by `waiter`.
class ServerStore : public Store {
public:
    ServerStore(StoreAddress address, QString password, const QString& tlsCaFile = QString(),
                const db::Waiter& waiter = {});
    ~ServerStore() override;
    QString name() const override;
    void record(const QList<Run>& runs) override;
    QList<Run> read(const Filter& filter = {}) override;

private:
    db::Connection& connection(bool write);
    [[noreturn]] void fail(bool write, const QString& reason) const;
    void insert(const QList<Run>& runs);
    // The layout the store's database holds: its mark, else what an unmarked one holds.
    static Version storeVersion(db::Connection& c);
    // Makes the steps of the layout the store still lacks, and its mark.
    void bringUpToDate(db::Connection& c);

    StoreAddress address_;
    std::unique_ptr<db::Connection> connection_;
    bool checkedNotClinic_ = false;
    bool upToDate_ = false;   // its tables brought up to date once: none of ours lowers them
};

}   // namespace history
