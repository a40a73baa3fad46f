#pragma once
#include "platform/table/grid_values.h"
#include "platform/table/value_keys_p.h"
#include <QAbstractProxyModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <functional>
#include <vector>

namespace grid {

class SortFilterModel;

// Groups the rows of a SortFilterModel (already sorted by the grouping columns first) into a
// tree: group rows "Caption : value (n)" with the data rows, or further groups, beneath.
class GroupModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit GroupModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;
    // resortFirst runs inside the reset, before the tree is built (to sort by the new columns
    // without building the old tree once more).
    void setGroupColumns(const QList<int>& columns, const std::function<void()>& resortFirst = {});
    const QList<int>& groupColumns() const { return groupColumns_; }

    bool isGroup(const QModelIndex& index) const;
    // A stable name of a group (its values from the outermost level), to find it after a reset.
    QString groupPath(const QModelIndex& index) const;
    QModelIndex findGroup(const QString& path) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;

private:
    struct Node {
        int parent = -1;   // node index, -1 for the top level
        int level = 0;
        int first = 0;   // first source row of the group
        int count = 0;   // data rows in the group
        int row = 0;   // row within its parent
        std::vector<int> children;
    };
    QString groupText(const Node& n) const;
    void rebuild();
    void build(int parent, int level, int first, int last, const std::vector<std::vector<quint32>>& keys);
    QString keyOf(int node) const;
    QString pathOf(int node) const;
    bool isDataParent(quintptr id) const;
    int depth() const { return int(groupColumns_.size()); }
    void beginLayout();
    void endLayout();
    void sourceDataChanged(const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles);

    QList<QMetaObject::Connection> connections_;
    const SortFilterModel* flat_ = nullptr;   // the source, when it is the grid's own
    QList<int> groupColumns_;
    std::vector<Node> nodes_;
    std::vector<int> roots_;
    std::vector<int> leafOf_;   // source row -> deepest group node
    mutable QHash<QString, int> paths_;   // groupPath -> node
    mutable bool pathsMade_ = false;
    bool regrouping_ = false;
    struct Saved {
        int sourceRow = -1;
        int column = 0;
        QString path;
    };
    QList<QPersistentModelIndex> layoutIndexes_;
    QList<Saved> layoutSaved_;
};

}   // namespace grid
