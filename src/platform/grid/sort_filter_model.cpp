#include "platform/grid/sort_filter_model.h"
#include "platform/grid/value_keys_p.h"
#include <algorithm>
#include <numeric>

namespace grid {

using namespace detail;

SortFilterModel::SortFilterModel(QObject* parent) : QAbstractProxyModel(parent) { }

void SortFilterModel::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    QAbstractProxyModel::setSourceModel(source);
    keys_.clear();
    if (source) {
        auto& cs = connections_;
        cs << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        cs << connect(source, &QAbstractItemModel::modelReset, this, [this] {
            keys_.clear();
            rebuild();
            endResetModel();
        });
        cs << connect(source, &QAbstractItemModel::dataChanged, this,
                      [this](const QModelIndex& tl, const QModelIndex& br) { sourceDataChanged(tl, br); });
        cs << connect(source, &QAbstractItemModel::headerDataChanged, this, &SortFilterModel::headerDataChanged);
    }
    rebuild();
    endResetModel();
}

const std::vector<SortKey>& SortFilterModel::columnKeys(int column) const
{
    auto it = keys_.find(column);
    if (it != keys_.end())
        return *it;
    // every cell decoded once; texts ranked once in collation order
    const QAbstractItemModel* src = sourceModel();
    const int n = src ? src->rowCount() : 0;
    std::vector<QVariant> values(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        values[size_t(r)] = src->data(src->index(r, column), ValueRole);
    return *keys_.insert(column, makeKeys(values));
}

void SortFilterModel::computeRows(std::vector<char>* pass, int skipColumn) const
{
    const QAbstractItemModel* src = sourceModel();
    const int n = src ? src->rowCount() : 0;
    pass->assign(n, 1);
    for (auto it = filters_.constBegin(); it != filters_.constEnd(); ++it) {
        if (it.key() == skipColumn)
            continue;
        const int col = it.key();
        const ColumnFilter& f = it.value();
        const bool text = f.needsText();
        for (int r = 0; r < n; ++r) {
            if (!(*pass)[r])
                continue;
            const QModelIndex idx = src->index(r, col);
            const QVariant v = src->data(idx, ValueRole);
            const QString t = text ? src->data(idx, Qt::DisplayRole).toString() : QString();
            if (!f.accepts(v, t))
                (*pass)[r] = 0;
        }
    }
}

void SortFilterModel::rebuild()
{
    std::vector<char> pass;
    computeRows(&pass, -1);
    rows_.clear();
    rows_.reserve(pass.size());
    for (size_t r = 0; r < pass.size(); ++r)
        if (pass[r])
            rows_.push_back(int(r));
    sortRows();
}

void SortFilterModel::sortRows()
{
    const QAbstractItemModel* src = sourceModel();
    const int n = src ? src->rowCount() : 0;
    const int cols = src ? src->columnCount() : 0;
    std::vector<std::vector<SortKey>> keys;   // copies: the cache may grow meanwhile
    std::vector<bool> desc;
    for (const auto& [col, order] : std::as_const(sort_)) {
        if (col < 0 || col >= cols)
            continue;
        keys.push_back(columnKeys(col));
        desc.push_back(order == Qt::DescendingOrder);
    }
    std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const int c = compareKeys(keys[k][a], keys[k][b]);
            if (c != 0)
                return desc[k] ? c > 0 : c < 0;
        }
        return a < b;
    });
    inverse_.assign(n, -1);
    for (size_t i = 0; i < rows_.size(); ++i)
        inverse_[rows_[i]] = int(i);
}

void SortFilterModel::resort()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<QPair<int, int>> saved;
    saved.reserve(before.size());
    for (const QModelIndex& p : before)
        saved.append({rows_[p.row()], p.column()});
    sortRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [row, col] : std::as_const(saved))
        after.append(createIndex(inverse_[row], col));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SortFilterModel::setSortKeys(const SortKeys& keys)
{
    if (keys == sort_)
        return;
    sort_ = keys;
    resort();
}

void SortFilterModel::setFilter(int column, const ColumnFilter& filter)
{
    beginResetModel();
    ColumnFilter f = filter;
    f.prepare();
    filters_.insert(column, f);
    rebuild();
    endResetModel();
}

void SortFilterModel::clearFilter(int column)
{
    if (!filters_.contains(column))
        return;
    beginResetModel();
    filters_.remove(column);
    rebuild();
    endResetModel();
}

void SortFilterModel::clearFilters()
{
    if (filters_.isEmpty())
        return;
    beginResetModel();
    filters_.clear();
    rebuild();
    endResetModel();
}

QVariantList SortFilterModel::distinctValues(int column) const
{
    const QAbstractItemModel* src = sourceModel();
    if (!src || column < 0 || column >= src->columnCount())
        return {};
    std::vector<char> pass;
    computeRows(&pass, column);
    const std::vector<SortKey>& keys = columnKeys(column);
    std::vector<int> order;
    order.reserve(pass.size());
    for (size_t r = 0; r < pass.size(); ++r)
        if (pass[r] && keys[r].cls != Blank)
            order.push_back(int(r));
    // Sort once, then keep the first of each run of equal keys (texts rank uniquely); only
    // those are read again.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compareKeys(keys[size_t(a)], keys[size_t(b)]);
        return c != 0 ? c < 0 : a < b;
    });
    QVariantList out;
    for (size_t i = 0; i < order.size(); ++i)
        if (i == 0 || compareKeys(keys[size_t(order[i - 1])], keys[size_t(order[i])]) != 0)
            out.append(src->data(src->index(order[i], column), ValueRole));
    return out;
}

void SortFilterModel::sourceDataChanged(const QModelIndex& tl, const QModelIndex& br)
{
    for (int c = tl.column(); c <= br.column(); ++c)
        keys_.remove(c);
    for (int c = tl.column(); c <= br.column(); ++c) {
        if (filters_.contains(c)) {
            beginResetModel();
            rebuild();
            endResetModel();
            return;
        }
    }
    for (const auto& s : std::as_const(sort_)) {
        if (s.first >= tl.column() && s.first <= br.column()) {
            resort();
            break;
        }
    }
    if (rows_.empty())
        return;
    if (br.row() - tl.row() > 1000) {
        emit dataChanged(index(0, tl.column()), index(rowCount() - 1, br.column()));
        return;
    }
    for (int r = tl.row(); r <= br.row(); ++r) {
        const int p = r < int(inverse_.size()) ? inverse_[r] : -1;
        if (p >= 0)
            emit dataChanged(index(p, tl.column()), index(p, br.column()));
    }
}

QModelIndex SortFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex SortFilterModel::parent(const QModelIndex&) const
{
    return {};
}

int SortFilterModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int SortFilterModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool SortFilterModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !rows_.empty();
}

QModelIndex SortFilterModel::mapToSource(const QModelIndex& proxy) const
{
    if (!proxy.isValid() || !sourceModel() || proxy.row() >= int(rows_.size()))
        return {};
    return sourceModel()->index(rows_[proxy.row()], proxy.column());
}

QModelIndex SortFilterModel::mapFromSource(const QModelIndex& source) const
{
    if (!source.isValid() || source.row() >= int(inverse_.size()))
        return {};
    const int p = inverse_[source.row()];
    return p < 0 ? QModelIndex() : createIndex(p, source.column());
}

QVariant SortFilterModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, o, role);
    return QAbstractProxyModel::headerData(section, o, role);
}

QModelIndex SortFilterModel::sibling(int row, int column, const QModelIndex&) const
{
    return index(row, column);
}

}   // namespace grid
