/*
 * Turns the flat, sorted rows of its source into a tree of group rows, one level per group column,
 * with the data rows under the deepest groups. rebuild computes per-row keys for each group
 * column, and build splits runs of equal keys into Node records in nodes_. roots_ lists the top
 * level, and leafOf_ gives each source row its deepest group. Each index carries its parent node's
 * position plus one as its internal id, with zero meaning the top level, so index, parent and both
 * mappings resolve through nodes_. Source resets and data changes rebuild the tree, and layout
 * changes carry persistent indexes across by group path or source row.
 */
#include "platform/grid/group_model.h"
#include "platform/grid/sort_filter_model.h"
#include "platform/table/value_keys_p.h"
#include <algorithm>

namespace grid {

using namespace table;

using namespace table::detail;

GroupModel::GroupModel(QObject* parent) : QAbstractProxyModel(parent) { }

void GroupModel::setSourceModel(QAbstractItemModel* source)
{
    // Everything happens inside one reset. The old source's connections are dropped first so its
    // signals no longer reach this model, and the tree is rebuilt before endResetModel.
    beginResetModel();
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    QAbstractProxyModel::setSourceModel(source);
    // flat_ is null unless the source is a SortFilterModel; flags and keyOf take shorter paths
    // through it when it is set.
    flat_ = qobject_cast<const SortFilterModel*>(source);
    if (source) {
        auto& cs = connections_;
        cs << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        // A source reset becomes a reset here, with the tree rebuilt between begin and end, so
        // views read the new tree only after it is built.
        cs << connect(source, &QAbstractItemModel::modelReset, this, [this] {
            rebuild();
            endResetModel();
        });
        // Layout changes are not forwarded directly. beginLayout and endLayout save and restore
        // persistent indexes around a rebuild.
        cs << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginLayout(); });
        cs << connect(source, &QAbstractItemModel::layoutChanged, this, [this] { endLayout(); });
        cs << connect(source, &QAbstractItemModel::dataChanged, this, &GroupModel::sourceDataChanged);
        cs << connect(source, &QAbstractItemModel::headerDataChanged, this, &GroupModel::headerDataChanged);
    }
    rebuild();
    endResetModel();
}

void GroupModel::setGroupColumns(const QList<int>& columns, const std::function<void()>& resortFirst)
{
    beginResetModel();
    groupColumns_ = columns;
    nodes_.clear();
    roots_.clear();
    leafOf_.clear();
    paths_.clear();
    // resortFirst runs with regrouping_ set, so beginLayout and endLayout ignore the layout
    // signals it raises. The whole change is one reset, and rebuild then reads the order the
    // resort left.
    if (resortFirst) {
        regrouping_ = true;
        resortFirst();
        regrouping_ = false;
    }
    rebuild();
    endResetModel();
}

void GroupModel::rebuild()
{
    nodes_.clear();
    roots_.clear();
    leafOf_.clear();
    paths_.clear();
    pathsMade_ = false;
    const QAbstractItemModel* src = sourceModel();
    // With no source or no group columns the tree stays empty and rows pass through flat: internal
    // id 0 then marks a data row in rowCount, mapToSource and mapFromSource.
    if (!src || groupColumns_.isEmpty())
        return;
    const int n = src->rowCount();
    // the sort model's keys when it is the source (made once per column, shared with the
    // sort); else the values' own
    const auto* sorted = qobject_cast<const SortFilterModel*>(src);
    // keys[level][r] is a number per shown row that is equal for equal values in that column;
    // build uses only equality.
    std::vector<std::vector<quint32>> keys(groupColumns_.size());
    for (int level = 0; level < depth(); ++level) {
        const int col = groupColumns_[level];
        if (sorted) {
            const std::vector<quint32>& place = sorted->columnOrder(col).place;
            keys[level].resize(size_t(n));
            for (int r = 0; r < n; ++r)
                keys[level][size_t(r)] = place[size_t(sorted->sourceRow(r))];
        } else {
            keys[level] = makeOrder(n, [&](int r) { return src->data(src->index(r, col), ValueRole); }).place;
        }
    }
    // Set to -1 for each row; build then assigns every row a deepest-level group.
    leafOf_.assign(n, -1);
    build(-1, 0, 0, n, keys);
}

// "Caption : value (count)", made when shown: a grouping may have tens of thousands.
QString GroupModel::groupText(const Node& n) const
{
    const QAbstractItemModel* src = sourceModel();
    const int col = groupColumns_[n.level];
    // The value is read from the group's first row, which stands for the whole group because all
    // its rows share the key.
    return src->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString() + QLatin1String(" : ")
        + valueText(src->data(src->index(n.first, col), ValueRole)) + QLatin1String(" (") + QString::number(n.count)
        + QLatin1Char(')');
}

// The values of a group and of the groups it lies in, read from its first row when asked; also
// while the rows are about to be reset (to keep open groups open), when the column model does
// not offer its rows but its source still holds them.
QString GroupModel::keyOf(int node) const
{
    const Node& n = nodes_[node];
    const int col = groupColumns_[n.level];
    const QAbstractItemModel* src = sourceModel();
    // When the source is the sort model, the value is read by source row through valueAt;
    // otherwise it comes through the source's ValueRole.
    const QString own = valueKey(flat_ ? flat_->valueAt(flat_->sourceRow(n.first), col)
                                       : src->data(src->index(n.first, col), ValueRole));
    // The ancestors' keys come first, joined by a control character, so equal values under
    // different parents give different keys.
    return n.parent >= 0 ? keyOf(n.parent) + QChar(0x1f) + own : own;
}

QString GroupModel::pathOf(int node) const
{
    // findGroup looks these paths up in paths_, and beginLayout saves them to find a group again
    // after a rebuild.
    return keyOf(node) + QChar(0x1e) + QString::number(nodes_[node].level);
}

// Splits rows [first, last) into runs of equal key at this level, numbering the runs in order as
// rows of the parent, and recurses into each run for the next level. Only adjacent equal keys
// merge, so each value forms one group only when the source is already in group-column order.
// Example with one level and keys 3,3,5,5,5,7: the nodes are first 0 count 2, first 2 count 3,
// first 5 count 1, and leafOf_ becomes 0,0,1,1,1,2.
void GroupModel::build(int parent, int level, int first, int last, const std::vector<std::vector<quint32>>& keys)
{
    int row = 0;
    const std::vector<quint32>& key = keys[size_t(level)];
    for (int i = first; i < last;) {
        int j = i + 1;
        while (j < last && key[size_t(j)] == key[size_t(i)])
            ++j;
        Node node;
        node.parent = parent;
        node.level = level;
        node.first = i;
        node.count = j - i;
        node.row = row++;
        const int id = int(nodes_.size());
        nodes_.push_back(std::move(node));
        // The parent is reached through nodes_ after the push_back, because a reference taken
        // before it could be left dangling by reallocation.
        if (parent < 0)
            roots_.push_back(id);
        else
            nodes_[parent].children.push_back(id);
        if (level + 1 < depth())
            build(id, level + 1, i, j, keys);
        else
            std::fill(leafOf_.begin() + i, leafOf_.begin() + j, id);
        i = j;
    }
}

// id is an index's internal id: its parent node plus one. Without grouping only top-level rows (id
// 0) are data. With grouping, a row is data when its parent is a deepest-level group, so every
// top-level row is then a group.
bool GroupModel::isDataParent(quintptr id) const
{
    if (groupColumns_.isEmpty())
        return id == 0;
    return id > 0 && nodes_[id - 1].level == depth() - 1;
}

bool GroupModel::isGroup(const QModelIndex& index) const
{
    return index.isValid() && index.model() == this && !isDataParent(index.internalId());
}

QString GroupModel::groupPath(const QModelIndex& index) const
{
    if (!isGroup(index))
        return QString();
    const quintptr id = index.internalId();
    // The group's own node is found through its parent: in roots_ at the top, else among the
    // parent node's children, by row.
    const int g = id == 0 ? roots_[index.row()] : nodes_[id - 1].children[index.row()];
    return pathOf(g);
}

QModelIndex GroupModel::findGroup(const QString& path) const
{
    if (!pathsMade_) {   // made when first asked: most groupings never look a path up
        paths_.reserve(qsizetype(nodes_.size()));
        for (int n = 0; n < int(nodes_.size()); ++n)
            paths_.insert(pathOf(n), n);
        pathsMade_ = true;
    }
    // rebuild clears paths_ and pathsMade_ together, so a lookup after a regroup indexes the new
    // nodes.
    const int g = paths_.value(path, -1);
    if (g < 0)
        return {};
    // The group is returned in column 0, with its parent encoded as the internal id.
    return createIndex(nodes_[g].row, 0, quintptr(nodes_[g].parent + 1));
}

QModelIndex GroupModel::index(int row, int column, const QModelIndex& parent) const
{
    // Bounds are checked against rowCount, so a row past a group's children gives an invalid index
    // and never reads past roots_ or children.
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent))
        return {};
    quintptr id = 0;
    if (parent.isValid()) {
        const quintptr pid = parent.internalId();
        // A child's internal id is its parent's own node plus one: a row under the second root
        // gets roots_[1] + 1.
        id = quintptr(pid == 0 ? roots_[parent.row()] : nodes_[pid - 1].children[parent.row()]) + 1;
    }
    return createIndex(row, column, id);
}

QModelIndex GroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The internal id names the parent node, whose stored row and own parent give the parent's
    // index.
    const Node& n = nodes_[child.internalId() - 1];
    return createIndex(n.row, 0, quintptr(n.parent + 1));
}

int GroupModel::rowCount(const QModelIndex& parent) const
{
    const QAbstractItemModel* src = sourceModel();
    if (!src)
        return 0;
    if (!parent.isValid())
        return groupColumns_.isEmpty() ? src->rowCount() : int(roots_.size());
    if (parent.column() != 0 || !isGroup(parent))
        return 0;
    const quintptr pid = parent.internalId();
    const int g = pid == 0 ? roots_[parent.row()] : nodes_[pid - 1].children[parent.row()];
    const Node& n = nodes_[g];
    // A deepest-level group holds count data rows; a higher group holds its sub-groups.
    return n.level == depth() - 1 ? n.count : int(n.children.size());
}

int GroupModel::columnCount(const QModelIndex&) const
{
    return sourceModel() ? sourceModel()->columnCount() : 0;
}

bool GroupModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant GroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (isGroup(index)) {
        const quintptr pid = index.internalId();
        const Node& n = nodes_[pid == 0 ? roots_[index.row()] : nodes_[pid - 1].children[index.row()]];
        switch (role) {
        case Qt::DisplayRole:
            // Group text shows in column 0 only; the view's drawRow paints the whole group row
            // from GroupTextRole.
            return index.column() == 0 ? QVariant(groupText(n)) : QVariant();
        case GroupTextRole:
            return groupText(n);
        case IsGroupRole:
            return true;
        case LevelRole:
            return n.level;
        default:
            return {};
        }
    }
    if (role == IsGroupRole)
        return false;
    // Data rows report depth(), one past the deepest group level, since group levels run from 0 to
    // depth()-1.
    if (role == LevelRole)
        return depth();
    const QModelIndex s = mapToSource(index);
    return s.isValid() ? sourceModel()->data(s, role) : QVariant();
}

bool GroupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex s = mapToSource(index);
    return s.isValid() && sourceModel()->setData(s, value, role);
}

Qt::ItemFlags GroupModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The answer comes from the sort model by column alone, with no row mapping.
    if (flat_ && isDataParent(index.internalId()))   // asked of every row whenever the view lays them out
        return flat_->columnFlags(index.column());
    // Group rows can be selected but carry no editable flag.
    if (isGroup(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QModelIndex s = mapToSource(index);
    return s.isValid() ? sourceModel()->flags(s) : Qt::NoItemFlags;
}

QModelIndex GroupModel::mapToSource(const QModelIndex& proxy) const
{
    if (!proxy.isValid() || !sourceModel() || isGroup(proxy))
        return {};
    const quintptr id = proxy.internalId();
    // Data rows under a group map to the group's first source row plus their own row: row 1 under
    // a node with first 2 is source row 3.
    const int row = id == 0 ? proxy.row() : nodes_[id - 1].first + proxy.row();
    return sourceModel()->index(row, proxy.column());
}

QModelIndex GroupModel::mapFromSource(const QModelIndex& source) const
{
    if (!source.isValid())
        return {};
    if (groupColumns_.isEmpty())
        return createIndex(source.row(), source.column(), quintptr(0));
    // leafOf_ is sized by the last rebuild; a row past it maps to nothing.
    if (source.row() >= int(leafOf_.size()))
        return {};
    const int leaf = leafOf_[source.row()];
    // Source row 3 with leafOf_ 0,0,1,1,1,2 lands in leaf 1, whose first is 2, as row 1 with
    // internal id 2.
    return createIndex(source.row() - nodes_[leaf].first, source.column(), quintptr(leaf + 1));
}

QVariant GroupModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, o, role);
    return QAbstractProxyModel::headerData(section, o, role);
}

QModelIndex GroupModel::sibling(int row, int column, const QModelIndex& idx) const
{
    // The sibling is built through the parent, so it stays under the same group and passes index's
    // bounds check.
    return index(row, column, parent(idx));
}

// Each persistent index is recorded in a form that survives a rebuild. A group is kept by its
// path; a data row is kept by its row in the sort model's own source, because positions in the
// sort model change with the layout.
void GroupModel::beginLayout()
{
    // Skipped during setGroupColumns' resort, whose reset already covers the change.
    if (regrouping_)
        return;
    emit layoutAboutToBeChanged();
    layoutIndexes_.clear();
    layoutSaved_.clear();
    auto* flat = qobject_cast<QAbstractProxyModel*>(sourceModel());
    const QModelIndexList list = persistentIndexList();
    for (const QModelIndex& p : list) {
        Saved s;
        s.column = p.column();
        if (isGroup(p)) {
            s.path = groupPath(p);
        } else {
            const QModelIndex f = mapToSource(p);
            // With a source that is not a proxy, the flat row itself is kept.
            s.sourceRow = flat ? flat->mapToSource(f).row() : f.row();
        }
        layoutIndexes_.append(p);
        layoutSaved_.append(s);
    }
}

void GroupModel::endLayout()
{
    if (regrouping_)
        return;
    // The tree is rebuilt from the new order before the saved indexes are resolved against it.
    rebuild();
    auto* flat = qobject_cast<QAbstractProxyModel*>(sourceModel());
    QModelIndexList from, to;
    for (int i = 0; i < layoutIndexes_.size(); ++i) {
        const QModelIndex old = layoutIndexes_[i];
        if (!old.isValid())
            continue;
        const Saved& s = layoutSaved_[i];
        QModelIndex now;
        if (!s.path.isEmpty()) {
            const QModelIndex g = findGroup(s.path);
            // A group that no longer exists leaves now invalid, and changePersistentIndexList then
            // invalidates the persistent index that pointed at it.
            if (g.isValid())
                now = createIndex(g.row(), s.column, g.internalId());
        } else if (s.sourceRow >= 0) {
            // The saved row is mapped forward through the sort proxy. A row now filtered out gives
            // an invalid index, and mapFromSource passes that on.
            const QModelIndex f = flat ? flat->mapFromSource(flat->sourceModel()->index(s.sourceRow, s.column))
                                       : sourceModel()->index(s.sourceRow, s.column);
            now = mapFromSource(f);
        }
        from.append(old);
        to.append(now);
    }
    changePersistentIndexList(from, to);
    layoutIndexes_.clear();
    layoutSaved_.clear();
    emit layoutChanged();
}

void GroupModel::sourceDataChanged(const QModelIndex& tl, const QModelIndex& br, const QList<int>& roles)
{
    for (int c : std::as_const(groupColumns_)) {
        // A change in any group column may move rows between groups, so the tree is rebuilt under
        // a full reset.
        if (c >= tl.column() && c <= br.column()) {
            beginResetModel();
            rebuild();
            endResetModel();
            return;
        }
    }
    if (groupColumns_.isEmpty()) {
        emit dataChanged(createIndex(tl.row(), tl.column(), quintptr(0)),
                         createIndex(br.row(), br.column(), quintptr(0)), roles);
        return;
    }
    // Otherwise the changed range is split by deepest group, because both corners of dataChanged
    // must share one parent. Example: rows 1 to 3 with leafOf_ 0,0,1,1,1,2 emit row 1 under leaf
    // 0, then rows 0 to 1 under leaf 1.
    int r = tl.row();
    while (r <= br.row() && r < int(leafOf_.size())) {
        const int leaf = leafOf_[r];
        const Node& n = nodes_[leaf];
        const int end = std::min(br.row(), n.first + n.count - 1);
        emit dataChanged(createIndex(r - n.first, tl.column(), quintptr(leaf + 1)),
                         createIndex(end - n.first, br.column(), quintptr(leaf + 1)), roles);
        r = end + 1;
    }
}

}   // namespace grid
