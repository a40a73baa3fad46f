#pragma once
#include "platform/grid/filter_def.h"
#include "platform/grid/grid_values.h"
#include "platform/grid/value_keys_p.h"
#include <QAbstractProxyModel>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <vector>

namespace grid {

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

    // The order key of a shown row's cell. Each column's keys are made once, from every
    // source row, and shared by sorting, grouping and the filter list until the column's
    // data changes.
    detail::SortKey key(int row, int column) const { return columnKeys(column)[size_t(rows_[size_t(row)])]; }

private:
    const std::vector<detail::SortKey>& columnKeys(int column) const;
    void computeRows(std::vector<char>* pass, int skipColumn) const;
    void rebuild();   // under a reset
    void resort();   // as a layout change
    void sortRows();
    void sourceDataChanged(const QModelIndex& tl, const QModelIndex& br);

    QList<QMetaObject::Connection> connections_;
    SortKeys sort_;
    QHash<int, ColumnFilter> filters_;
    std::vector<int> rows_;   // proxy row -> source row
    std::vector<int> inverse_;   // source row -> proxy row or -1
    mutable QHash<int, std::vector<detail::SortKey>> keys_;   // column -> key by source row
};

}   // namespace grid
