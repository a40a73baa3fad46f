#pragma once
#include "platform/grid/filter_def.h"
#include "platform/table/grid_values.h"
#include "platform/table/value_keys_p.h"
#include <QAbstractProxyModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <unordered_map>
#include <vector>

namespace table {
class ColumnModel;
}

namespace grid {

// Filters and sorts the rows of a table::ColumnModel. Each column's values are ranked once; rows are
// then placed by their ranks (a counting sort per sorted column); ties keep the source order.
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
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // What flags() gives every row's cell of a column; the view asks it of every row.
    Qt::ItemFlags columnFlags(int column) const;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;

    // The order of a column's values over every source row: made once per column and shared
    // by sorting, grouping and the filter list until the column's data changes.
    // `texts`: see makeOrder; left empty when the order was made before.
    const table::detail::ColumnOrder& columnOrder(int column, std::vector<QString>* texts = nullptr) const;
    QVariant valueAt(int sourceRow, int column) const;   // the source's table::ValueRole
    int sourceRow(int row) const { return rows_[size_t(row)]; }

private:
    void computeRows(std::vector<char>* pass, int skipColumn) const;
    void rebuild();   // under a reset
    void resort();   // as a layout change
    void sortRows();
    void sourceDataChanged(const QModelIndex& tl, const QModelIndex& br);

    QList<QMetaObject::Connection> connections_;
    const table::ColumnModel* columns_ = nullptr;   // the source, when it is the grid's own
    SortKeys sort_;
    QHash<int, ColumnFilter> filters_;
    std::vector<int> rows_;   // proxy row -> source row
    std::vector<int> inverse_;   // source row -> proxy row or -1
    mutable std::unordered_map<int, table::detail::ColumnOrder> keys_;   // by column; its entries stay put
};

}   // namespace grid
