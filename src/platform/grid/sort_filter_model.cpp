/*
 * Filters and sorts the rows of a source table without copying it: rows_ maps proxy rows to source
 * rows and inverse_ maps them back. rebuild remakes both under a model reset by filtering and then
 * sorting, while resort only reorders them as a layout change, so persistent indexes follow their
 * rows. Per-column value orders are built lazily by columnOrder and cached in keys_ for sorting,
 * distinctValues and other callers, and a source dataChanged drops the cached orders of the
 * touched columns. The model is flat: no index has a valid parent.
 */
#include "platform/grid/sort_filter_model.h"
#include "platform/table/column_model.h"
#include "platform/table/value_keys_p.h"
#include <algorithm>
#include <numeric>

namespace grid {

using namespace table;

using namespace table::detail;

SortFilterModel::SortFilterModel(QObject* parent) : QAbstractProxyModel(parent) { }

// The reset brackets the swap so views never see the old rows with the new source; the old
// source's signals are dropped through connections_.
void SortFilterModel::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    QAbstractProxyModel::setSourceModel(source);
    // columns_ is null for any source that is not a ColumnModel; valueAt, flags and columnFlags
    // then fall back to the item-model API.
    columns_ = qobject_cast<const ColumnModel*>(source);
    keys_.clear();
    if (source) {
        auto& cs = connections_;
        // The source's reset is mirrored: it begins here, and on modelReset the cached orders are
        // dropped and the rows rebuilt before it ends.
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

// A cached order is returned as it is and texts is left untouched. keys_ is an unordered_map, so
// the returned reference survives inserts of other columns but not an erase of this one in
// sourceDataChanged. A column out of range gets an order over zero rows.
const ColumnOrder& SortFilterModel::columnOrder(int column, std::vector<QString>* texts) const
{
    auto it = keys_.find(column);
    if (it != keys_.end())
        return it->second;
    // every cell decoded once; texts ranked once in collation order
    const QAbstractItemModel* src = sourceModel();
    const int n = src && column >= 0 && column < src->columnCount() ? src->rowCount() : 0;
    return keys_[column] = makeOrder(
               n, [&](int r) { return valueAt(r, column); }, texts);
}

// The row is a source row; the value comes straight from the ColumnModel when there is one,
// otherwise through ValueRole.
QVariant SortFilterModel::valueAt(int row, int column) const
{
    if (columns_)
        return columns_->value(row, column);
    const QAbstractItemModel* src = sourceModel();
    return src->data(src->index(row, column), ValueRole);
}

// pass gets one flag per source row, and each filter clears the rows it rejects; rows already
// cleared are skipped, so later filters read fewer cells. skipColumn leaves one filter out, which
// distinctValues uses to list values that the column's own filter would hide. Display text is read
// only for filters that need it.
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
            const QVariant v = valueAt(r, col);
            const QString t = text ? src->data(src->index(r, col), Qt::DisplayRole).toString() : QString();
            if (!f.accepts(v, t))
                (*pass)[r] = 0;
        }
    }
}

// Rows passing every filter, in source order, then sorted; the caller brackets this with a reset.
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
    // From the rows in source order, one stable counting sort per column, the last first:
    // ties keep the order of the columns before them, and in the end the source order.
    if (!std::is_sorted(rows_.begin(), rows_.end())) {
        // Marking members and walking 0..n-1 puts the rows back in source order in O(n), which the
        // stable passes below need as their starting point.
        std::vector<char> in(size_t(n), 0);
        for (int r : rows_)
            in[size_t(r)] = 1;
        rows_.clear();
        for (int r = 0; r < n; ++r)
            if (in[size_t(r)])
                rows_.push_back(r);
    }
    std::vector<int> placed;
    std::vector<quint32> start;
    for (auto s = sort_.crbegin(); s != sort_.crend(); ++s) {
        const int col = s->first;
        // Sort keys naming columns the source lacks are skipped.
        if (col < 0 || col >= cols)
            continue;
        const ColumnOrder& order = columnOrder(col);
        const bool desc = s->second == Qt::DescendingOrder;
        const auto placeOf = [&](int r) {
            const quint32 p = order.place[size_t(r)];
            // Descending flips the place, so one ascending counting sort serves both orders; with
            // 5 places, place 1 becomes 3.
            return desc ? order.places - 1 - p : p;
        };
        // start is a count per place shifted by one and then prefix-summed, so start[p] is the
        // first output slot of place p. Example: rows with places 0, 2, 0 and 3 places give counts
        // [0,2,0,1], then sums [0,2,2,3]; the place-0 rows fill slots 0 and 1 and the place-2 row
        // fills slot 2.
        start.assign(size_t(order.places) + 1, 0);
        for (int r : rows_)
            ++start[placeOf(r) + 1];
        for (size_t p = 1; p < start.size(); ++p)
            start[p] += start[p - 1];
        placed.resize(rows_.size());
        // Rows are appended in their current order within each place, which keeps every pass
        // stable.
        for (int r : rows_)
            placed[start[placeOf(r)]++] = r;
        rows_.swap(placed);
    }
    // inverse_ covers every source row; filtered-out rows stay -1, which mapFromSource turns into
    // an invalid index.
    inverse_.assign(n, -1);
    for (size_t i = 0; i < rows_.size(); ++i)
        inverse_[rows_[i]] = int(i);
}

// Each persistent index is remembered by its source row and column and, after sorting, moved to
// that row's new place; the filter is unchanged, so every saved row still has a proxy row.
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
    // Equal keys return early, so no layout signals are sent.
    if (keys == sort_)
        return;
    sort_ = keys;
    resort();
}

void SortFilterModel::setFilter(int column, const ColumnFilter& filter)
{
    beginResetModel();
    // The filter is prepared on a copy before it is stored, replacing any earlier filter of the
    // column.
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
    // Texts made into the column's order just now are taken as they are; other values (and
    // all of a column ordered before) are read again from the first row of their place, in
    // the source's order (a result is read front to back), and put in their place's slot.
    std::vector<QString> texts;
    const ColumnOrder& order = columnOrder(column, &texts);
    std::vector<int> slot(order.places, -1);
    // A slot is marked for each place that some passing row has; when the column has blanks, the
    // first place is unmarked again so they stay out of the list.
    for (size_t r = 0; r < pass.size(); ++r)
        if (pass[r])
            slot[order.place[r]] = 0;
    if (order.blanks)
        slot[0] = -1;
    // Marked places are numbered in place order, which is the sort order: marks at places 1, 3 and
    // 4 get output slots 0, 1 and 2.
    int found = 0;
    for (int& s : slot)
        if (s == 0)
            s = found++;
    QVariantList out(found);
    if (!texts.empty()) {
        for (size_t t = 0; t < texts.size(); ++t) {
            int& s = slot[order.firstText + t];
            if (s >= 0) {
                out[s] = std::move(texts[t]);
                // A filled slot is set to -1, so no later text or row writes it again; the first
                // row in source order wins its place.
                s = -1;
            }
        }
    }
    for (size_t r = 0; r < pass.size(); ++r) {
        if (!pass[r])
            continue;
        int& s = slot[order.place[r]];
        if (s >= 0) {
            out[s] = valueAt(int(r), column);
            s = -1;
        }
    }
    return out;
}

void SortFilterModel::sourceDataChanged(const QModelIndex& tl, const QModelIndex& br)
{
    // The changed columns' orders are dropped before the rebuild or resort below, so those read
    // fresh values.
    for (int c = tl.column(); c <= br.column(); ++c)
        keys_.erase(c);
    for (int c = tl.column(); c <= br.column(); ++c) {
        // A change in a filtered column can change which rows pass, so the rows are rebuilt under
        // a reset.
        if (filters_.contains(c)) {
            beginResetModel();
            rebuild();
            endResetModel();
            return;
        }
    }
    // A change in any sorted column can move rows; one resort covers all keys.
    for (const auto& s : std::as_const(sort_)) {
        if (s.first >= tl.column() && s.first <= br.column()) {
            resort();
            break;
        }
    }
    // With no rows, index(0, …) would be invalid, so nothing is emitted.
    if (rows_.empty())
        return;
    // Spans of more than 1000 source rows are announced as one change over every proxy row of
    // those columns instead of one signal per row.
    if (br.row() - tl.row() > 1000) {
        emit dataChanged(index(0, tl.column()), index(rowCount() - 1, br.column()));
        return;
    }
    for (int r = tl.row(); r <= br.row(); ++r) {
        // Source rows past inverse_ or filtered out have no proxy row and are skipped.
        const int p = r < int(inverse_.size()) ? inverse_[r] : -1;
        if (p >= 0)
            emit dataChanged(index(p, tl.column()), index(p, br.column()));
    }
}

QModelIndex SortFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only top-level cells within the current rows and columns are valid.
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

Qt::ItemFlags SortFilterModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // With a ColumnModel, flags come per column and are the same for every row.
    return columns_ ? columns_->columnFlags(index.column()) : QAbstractProxyModel::flags(index);
}

Qt::ItemFlags SortFilterModel::columnFlags(int column) const
{
    if (columns_)
        return columns_->columnFlags(column);
    // Without a ColumnModel, the first row's flags stand for the whole column.
    return sourceModel() ? sourceModel()->flags(sourceModel()->index(0, column)) : Qt::NoItemFlags;
}

QModelIndex SortFilterModel::sibling(int row, int column, const QModelIndex&) const
{
    // The given index is ignored: in a flat model every sibling is a top-level cell.
    return index(row, column);
}

}   // namespace grid
