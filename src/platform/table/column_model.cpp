/*
 * Presents a source model through a list of column definitions. Each definition is matched to a
 * source column by header text, and its cells come from that column, a row number, a lookup table
 * built from another model, or an in-grid edit held in edits_. Structural changes of the source
 * become one model reset framed by resetting_, during which rowCount reports no rows; each reset
 * remaps fields and drops edits. A lookup table is rebuilt whenever its model changes, and only
 * the columns naming it are reported changed.
 */
#include "platform/table/column_model.h"
#include "platform/table/value_keys_p.h"
#include <QCollator>
#include <cmath>

namespace table {

using namespace detail;

ColumnModel::ColumnModel(QObject* parent) : QAbstractTableModel(parent) { }

// QObject disconnects only in its own destructor, after this class's members are gone;
// disconnecting here first keeps the connected lambdas, which read those members, from running
// against them.
ColumnModel::~ColumnModel()
{
    for (const auto& c : std::as_const(sourceConnections_))
        disconnect(c);
    for (auto& l : lookups_)
        for (const auto& c : std::as_const(l.connections))
            disconnect(c);
}

void ColumnModel::setColumns(const ColumnDefs& columns)
{
    // Edits are keyed by column index, so a new column list clears them rather than let them land
    // in other columns.
    beginResetModel();
    columns_ = columns;
    edits_.clear();
    mapFields();
    endResetModel();
}

void ColumnModel::setSource(QAbstractItemModel* source)
{
    beginResetModel();
    for (const auto& c : std::as_const(sourceConnections_))
        disconnect(c);
    sourceConnections_.clear();
    source_ = source;
    edits_.clear();
    if (source) {
        // The flag stops a second "about to" signal before the matching end from nesting another
        // beginResetModel, and makes rowCount report 0 until end runs.
        auto begin = [this] {
            if (!resetting_) {
                resetting_ = true;
                beginResetModel();
            }
        };
        // Inserted, removed or renamed source columns change the field mapping, and moved or
        // removed rows change what an edit's row index points at, so each end remaps and forgets
        // edits; an end with no begin before it only remaps.
        auto end = [this] {
            mapFields();
            edits_.clear();
            if (resetting_) {
                resetting_ = false;
                endResetModel();
            }
        };
        auto whole = [begin, end] {
            begin();
            end();
        };
        auto& sc = sourceConnections_;
        sc << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin);
        sc << connect(source, &QAbstractItemModel::modelReset, this, end);
        sc << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
        sc << connect(source, &QAbstractItemModel::rowsInserted, this, end);
        sc << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
        sc << connect(source, &QAbstractItemModel::rowsRemoved, this, end);
        sc << connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, begin);
        sc << connect(source, &QAbstractItemModel::rowsMoved, this, end);
        sc << connect(source, &QAbstractItemModel::columnsAboutToBeInserted, this, begin);
        sc << connect(source, &QAbstractItemModel::columnsInserted, this, end);
        sc << connect(source, &QAbstractItemModel::columnsAboutToBeRemoved, this, begin);
        sc << connect(source, &QAbstractItemModel::columnsRemoved, this, end);
        sc << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin);
        sc << connect(source, &QAbstractItemModel::layoutChanged, this, end);
        sc << connect(source, &QAbstractItemModel::headerDataChanged, this, [whole](Qt::Orientation o) {
            if (o == Qt::Horizontal)
                whole();
        });
        // One source column can feed several definitions, so the changed rows are reported across
        // every column; nothing is sent mid-reset or with no columns, where columnCount() - 1
        // would be -1.
        sc << connect(source, &QAbstractItemModel::dataChanged, this,
                      [this](const QModelIndex& tl, const QModelIndex& br) {
                          if (resetting_ || columns_.isEmpty())
                              return;
                          emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                      });
        // Resets so that views drop the destroyed source's rows and every mapping falls back to
        // -1.
        sc << connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            source_ = nullptr;
            edits_.clear();
            mapFields();
            endResetModel();
        });
    }
    mapFields();
    endResetModel();
}

namespace {

// An exact header match wins over a case-insensitive one: with headers "Name" then "NAME", field
// "NAME" maps to the second column and "name" to the first. An empty field or null model gives -1.
int findField(const QAbstractItemModel* model, const QString& field)
{
    if (!model || field.isEmpty())
        return -1;
    const int n = model->columnCount();
    for (int c = 0; c < n; ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == field)
            return c;
    for (int c = 0; c < n; ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

}   // namespace

void ColumnModel::mapFields()
{
    // Row-number columns and fields no header matches stay -1, which reads as an empty cell.
    sourceColumns_.assign(columns_.size(), -1);
    for (int c = 0; c < columns_.size(); ++c)
        if (!columns_[c].rowNumber)
            sourceColumns_[c] = findField(source_, columns_[c].field);
}

int ColumnModel::sourceColumn(int column) const
{
    return column >= 0 && column < int(sourceColumns_.size()) ? sourceColumns_[column] : -1;
}

void ColumnModel::setLookupSource(const QString& name, QAbstractItemModel* model)
{
    // operator[] creates the entry even for a null model; rebuildLookup then leaves its tables
    // empty and lookupName answers null.
    Lookup& l = lookups_[name];
    for (const auto& c : std::as_const(l.connections))
        disconnect(c);
    l.connections.clear();
    l.model = model;
    if (model) {
        auto refresh = [this, name] { rebuildLookup(name); };
        auto& lc = l.connections;
        lc << connect(model, &QAbstractItemModel::modelReset, this, refresh);
        lc << connect(model, &QAbstractItemModel::dataChanged, this, refresh);
        lc << connect(model, &QAbstractItemModel::rowsInserted, this, refresh);
        lc << connect(model, &QAbstractItemModel::rowsRemoved, this, refresh);
        lc << connect(model, &QAbstractItemModel::rowsMoved, this, refresh);
        lc << connect(model, &QAbstractItemModel::layoutChanged, this, refresh);
        lc << connect(model, &QAbstractItemModel::headerDataChanged, this, refresh);
        lc << connect(model, &QObject::destroyed, this, refresh);
    }
    rebuildLookup(name);
}

void ColumnModel::rebuildLookup(const QString& name)
{
    auto it = lookups_.find(name);
    if (it == lookups_.end())
        return;
    Lookup& l = *it;
    l.names.clear();
    l.rows.clear();
    QAbstractItemModel* m = l.model;
    // Every column naming this list source; the first gives the key and shown fields.
    QList<int> affected;
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].lookup && columns_[c].lookup->listSource == name)
            affected << c;
    if (m && !affected.isEmpty()) {
        // Only the first column naming this source decides the key and shown fields; other columns
        // with the same listSource share its table even if their own LookupDef differs.
        const LookupDef& def = *columns_[affected.first()].lookup;
        const int keyCol = findField(m, def.keyField);
        const int listCol = findField(m, def.listField);
        if (keyCol >= 0 && listCol >= 0) {
            const int n = m->rowCount();
            l.rows.reserve(n);
            for (int r = 0; r < n; ++r) {
                const QVariant key = m->data(m->index(r, keyCol), Qt::EditRole);
                const QString shown = m->data(m->index(r, listCol), Qt::DisplayRole).toString();
                l.rows.append({key, shown});
                // Keys go through lookupKey, so a code read as 3 finds a key stored as 3.0; when
                // two rows share a key, names keeps the first row's text while rows keeps both for
                // the drop-down.
                const QString k = lookupKey(key);
                if (!l.names.contains(k))
                    l.names.insert(k, shown);
            }
        }
    }
    const int rows = rowCount();
    // Nothing is announced during a source reset, whose end reports everything anyway.
    if (rows > 0 && !resetting_)
        for (int c : std::as_const(affected))
            emit dataChanged(index(0, c), index(rows - 1, c));
}

QList<ColumnModel::LookupRow> ColumnModel::lookupRows(int column) const
{
    if (column < 0 || column >= columns_.size() || !columns_[column].lookup)
        return {};
    auto it = lookups_.constFind(columns_[column].lookup->listSource);
    return it == lookups_.constEnd() ? QList<LookupRow>() : it->rows;
}

QVariant ColumnModel::lookupName(int column, const QVariant& code) const
{
    // Callers pass a column that has a lookup; no range or lookup check is done here.
    auto it = lookups_.constFind(columns_[column].lookup->listSource);
    if (it == lookups_.constEnd() || !it->model)
        return QVariant();
    auto name = it->names.constFind(lookupKey(code));
    return name == it->names.constEnd() ? QVariant() : QVariant(*name);
}

int ColumnModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !source_ || resetting_)
        return 0;
    return source_->rowCount();
}

int ColumnModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ColumnModel::storedValue(int row, int column) const
{
    // A pending edit is read first; a row number counts from 1, so row 0 gives 1; an unmapped
    // column or absent source gives an invalid value.
    if (!edits_.isEmpty()) {
        auto it = edits_.constFind(editKey(row, column));
        if (it != edits_.constEnd())
            return *it;
    }
    if (columns_[column].rowNumber)
        return qlonglong(row) + 1;
    const int sc = sourceColumns_[column];
    if (sc < 0 || !source_)
        return QVariant();
    return source_->data(source_->index(row, sc), Qt::EditRole);
}

QVariant ColumnModel::shownValue(int row, int column) const
{
    const QVariant v = storedValue(row, column);
    // A blank code shows as null instead of being looked up; a code no lookup row has also comes
    // back null.
    if (columns_[column].lookup)
        return isBlank(v) ? QVariant() : lookupName(column, v);
    return v;
}

QVariant ColumnModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int row = index.row(), col = index.column();
    const ColumnDef& def = columns_[col];
    switch (role) {
    case Qt::DisplayRole: {
        // An untouched plain cell shows the source's own display text; edited, row-number and
        // lookup cells are formatted from their values by valueText.
        const bool edited = !edits_.isEmpty() && edits_.contains(editKey(row, col));
        if (!edited && !def.rowNumber && !def.lookup) {
            const int sc = sourceColumns_[col];
            if (sc < 0 || !source_)
                return QString();
            return source_->data(source_->index(row, sc), Qt::DisplayRole).toString();
        }
        return valueText(shownValue(row, col));
    }
    case Qt::EditRole:
    // EditRole and CodeRole give the stored code, ValueRole the name a lookup finds for it.
    case CodeRole:
        return storedValue(row, col);
    case ValueRole:
        return shownValue(row, col);
    default: {
        // what a source says of its own cells (a colour, a note, a drawing's data) shows as it is
        const int sc = sourceColumns_[col];
        if (def.rowNumber || def.lookup || sc < 0 || !source_)
            return QVariant();
        return source_->data(source_->index(row, sc), role);
    }
    }
}

bool ColumnModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only EditRole is accepted; the value is kept in edits_ and is not passed to the source.
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    const ColumnDef& def = columns_[index.column()];
    if (def.readOnly || def.rowNumber)   // a row's number is its place in the result
        return false;
    // An editor hands back text; keep the column's type where the text reads as one.
    QVariant v = value;
    QVariant original = storedValue(index.row(), index.column());
    // Editor text is retyped like the current value: with int 5 stored, "7" becomes qlonglong 7
    // and "7.5" a double 7.5, "" becomes null, and "abc" stays text because coerceLike returns it
    // unchanged. A null or text original keeps the text as given.
    if (v.typeId() == QMetaType::QString) {
        if (v.toString().isEmpty() && !original.isNull() && original.typeId() != QMetaType::QString)
            v = QVariant();
        else if (original.isValid() && !original.isNull() && original.typeId() != QMetaType::QString) {
            const QVariant c = coerceLike(v, original);
            if (c.typeId() != QMetaType::QString) {
                // Whole numbers typed into an integer column stay integers instead of the double
                // coerceLike returns.
                if (isNumber(original) && !isFloat(original) && c.toDouble() == std::floor(c.toDouble()))
                    v = QVariant(qlonglong(c.toDouble()));
                else
                    v = c;
            }
        }
    }
    edits_.insert(editKey(index.row(), index.column()), v);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ColumnModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? columnFlags(index.column()) : Qt::NoItemFlags;
}

Qt::ItemFlags ColumnModel::columnFlags(int column) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const bool editable =
        column >= 0 && column < columns_.size() && !columns_[column].readOnly && !columns_[column].rowNumber;
    if (editable)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ColumnModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, o, role);
    if (role == Qt::DisplayRole)
        return columns_[section].headerText();
    // a note the source gives about its column
    const int sc = size_t(section) < sourceColumns_.size() ? sourceColumns_[size_t(section)] : -1;
    if (role == Qt::ToolTipRole && source_ && sc >= 0)
        return source_->headerData(sc, Qt::Horizontal, role);
    return QVariant();
}

}   // namespace table
