#pragma once
#include "platform/grid/column_def.h"
#include "platform/grid/filter_def.h"
#include <QAbstractProxyModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <vector>

class QCollator;

namespace grid {

enum Role {
    ValueRole = Qt::UserRole + 1,   // typed value as shown: row number, lookup name, edit
    CodeRole,                       // the stored value (a lookup column's code), edits included
    IsGroupRole,                    // GroupModel: true on group rows
    LevelRole,                      // GroupModel: nesting level of a group row
    GroupTextRole,                  // GroupModel: "Caption : value (n)"
};

// Display text of a typed value: dates yyyy-MM-dd, times hh:mm:ss, NULL empty.
QString valueText(const QVariant& v);
bool isBlank(const QVariant& v);      // NULL or empty text
// Identity of a value for distinct lists, grouping and lookups: 1, 1.0 and "1" are one value.
QString valueKey(const QVariant& v);
// Orders typed values: blanks first, then numbers, dates and times, then text (Thai collation).
int compareValues(const QVariant& a, const QVariant& b);
const QCollator& thaiCollator();

// Applies the column definitions to a source model: one column per definition, row numbers,
// lookup names and in-grid edits. Rows are the source's rows, in its order.
class ColumnModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ColumnModel(QObject* parent = nullptr);
    ~ColumnModel() override;

    void setColumns(const ColumnDefs& columns);
    const ColumnDefs& columns() const { return columns_; }
    void setSource(QAbstractItemModel* source);
    QAbstractItemModel* source() const { return source_; }
    void setLookupSource(const QString& name, QAbstractItemModel* model);

    struct LookupRow { QVariant key; QString name; };
    // The rows a lookup column's drop-down offers, in the lookup model's order.
    QList<LookupRow> lookupRows(int column) const;
    int sourceColumn(int column) const;
    bool hasEdits() const { return !edits_.isEmpty(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

private:
    struct Lookup {
        QPointer<QAbstractItemModel> model;
        QList<QMetaObject::Connection> connections;
        QHash<QString, QString> names;   // valueKey(code) -> shown text
        QList<LookupRow> rows;
    };
    void mapFields();
    void rebuildLookup(const QString& name);
    QVariant storedValue(int row, int column) const;
    QVariant shownValue(int row, int column) const;
    QVariant lookupName(int column, const QVariant& code) const;   // NULL when no row matches
    static quint64 editKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

    ColumnDefs columns_;
    std::vector<int> sourceColumns_;
    QPointer<QAbstractItemModel> source_;
    QList<QMetaObject::Connection> sourceConnections_;
    QHash<QString, Lookup> lookups_;
    QHash<quint64, QVariant> edits_;
    bool resetting_ = false;
};

// Filters and sorts the rows of a ColumnModel. Sort keys are computed once per sort, then row
// indices are sorted; ties keep the source order.
class SortFilterModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit SortFilterModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    using SortKeys = QList<QPair<int, Qt::SortOrder>>;
    void setSortKeys(const SortKeys& keys);
    const SortKeys& sortSpec() const { return sort_; }

    void setFilter(int column, const ColumnFilter& filter);
    void clearFilter(int column);
    void clearFilters();
    const QHash<int, ColumnFilter>& filters() const { return filters_; }
    // Distinct non-blank values of a column among the rows that the other columns' filters
    // let through, in sort order.
    QVariantList distinctValues(int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;

private:
    void computeRows(std::vector<char>* pass, int skipColumn) const;
    void rebuild();                 // under a reset
    void resort();                  // as a layout change
    void sortRows();
    void sourceDataChanged(const QModelIndex& tl, const QModelIndex& br);

    QList<QMetaObject::Connection> connections_;
    SortKeys sort_;
    QHash<int, ColumnFilter> filters_;
    std::vector<int> rows_;         // proxy row -> source row
    std::vector<int> inverse_;      // source row -> proxy row or -1
};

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
        int parent = -1;        // node index, -1 for the top level
        int level = 0;
        int first = 0;          // first source row of the group
        int count = 0;          // data rows in the group
        int row = 0;            // row within its parent
        std::vector<int> children;
        QString key;
        QString text;
    };
    void rebuild();
    void build(int parent, int level, int first, int last,
               const std::vector<std::vector<QString>>& keys);
    QString pathOf(int node) const;
    bool isDataParent(quintptr id) const;
    int depth() const { return int(groupColumns_.size()); }
    void beginLayout();
    void endLayout();
    void sourceDataChanged(const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles);

    QList<QMetaObject::Connection> connections_;
    QList<int> groupColumns_;
    std::vector<Node> nodes_;
    std::vector<int> roots_;
    std::vector<int> leafOf_;       // source row -> deepest group node
    QHash<QString, int> paths_;     // groupPath -> node
    bool regrouping_ = false;
    struct Saved { int sourceRow = -1; int column = 0; QString path; };
    QList<QPersistentModelIndex> layoutIndexes_;
    QList<Saved> layoutSaved_;
};

} // namespace grid
