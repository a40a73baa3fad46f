#pragma once
#include "history/history.h"
#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <vector>

namespace db {
class Query;
}

namespace panes {

// The rows of a fault check's query with what the worklist knows of each record: three fields
// after the query's own (its status, when it was first listed, why it was set aside). Rows set
// aside are left out unless asked for, then shown grey. The query's rows keep their order.
class WorklistModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The field names of the three columns (no statement names a field so).
    static const QString StatusField;
    static const QString FirstSeenField;
    static const QString ReasonField;

    WorklistModel(db::Query* query, QString keyField, QObject* parent = nullptr);

    // What the store said after a search: the open records' first listing (the run shown
    // began at `ranAt`) and the marks. Without it (no store, or one that failed) no row has a
    // status and none is set aside.
    // `firstSeen`: the open records by key, when each was first listed.
    void setState(const QDateTime& ranAt, QHash<QString, QDateTime> firstSeen, const QList<history::Mark>& marks);
    void setMarks(const QList<history::Mark>& marks);
    void clearState();

    void setShowMarked(bool show);
    bool showsMarked() const { return showMarked_; }

    // By the rows this model shows.
    QString keyAt(int row) const;   // empty for a blank key
    bool isMarked(int row) const;
    int rowOfKey(const QString& key) const;   // -1: not among the rows shown
    const history::Mark* markOf(const QString& key) const;

    // The query's rows: each one's key (empty when blank), in the query's order.
    const QStringList& queryKeys() const { return keys_; }
    int queryRow(int row) const { return rows_[size_t(row)]; }
    int markedRows() const;   // rows of the query whose key is set aside
    int statusCount(const QString& status) const;   // shown rows of that status

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    void readKeys();
    void placeRows();   // under a reset
    QString statusOfKey(const QString& key) const;

    QPointer<db::Query> query_;
    QString keyField_;
    QStringList keys_;   // by query row
    std::vector<int> rows_;   // shown row -> query row
    bool hasState_ = false;
    QDateTime ranAt_;
    QHash<QString, QDateTime> firstSeen_;
    QHash<QString, history::Mark> marks_;
    bool showMarked_ = false;
    bool resetting_ = false;
};

}   // namespace panes
