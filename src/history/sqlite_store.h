#pragma once
#include "history/history.h"

namespace history {

// Runs in an SQLite file, created with its table when first written. The folder must exist.
class SqliteStore : public Store {
public:
    explicit SqliteStore(QString path);
    QString name() const override;
    void record(const QList<Run>& runs) override;
    QList<Run> read(const Filter& filter = {}) override;

private:
    QString path_;
};

}   // namespace history
