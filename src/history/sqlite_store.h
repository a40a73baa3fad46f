#pragma once
#include "history/history.h"

namespace history {

// Runs, records and marks in an SQLite file, created with its tables when first written. The
// folder must exist. Reading never creates the file, and reads a store of an earlier layout as
// it is (what it does not hold reads as none).
class SqliteStore : public Store {
public:
    explicit SqliteStore(QString path);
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
    QString path_;
};

}   // namespace history
