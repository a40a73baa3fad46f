/*
 * Builds the grid's data path as three stacked models. ColumnModel maps column definitions to
 * fields of an external source model by header text. It adds row numbers, turns lookup codes into
 * names through separate list models, and keeps user edits in its own table over the source.
 * SortFilterModel sits on it, keeps the rows that pass every column filter, orders them by a list
 * of sort keys and holds an inverse map for mapping source rows to its own. GroupModel on top
 * turns runs of adjacent rows with equal group-column values into a tree of group nodes whose
 * leaves hold the data rows, so only adjacent rows share a group.
 */
#include "platform/grid/grid_models.h"
#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace grid {

// ---------------------------------------------------------------- values

namespace {

// Bool and char types count as numbers too, so they compare and sort by their numeric value.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Double:
    case QMetaType::Float: case QMetaType::Bool: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloat(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QString numberText(double d)
{
    // Whole doubles under 9e15 print as integers, so 3.0 gives "3". Other values print with 17
    // significant digits, so distinct doubles keep distinct text.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return QString::number(qlonglong(d));
    return QString::number(d, 'g', 17);
}

// Sort classes: blanks first, then numbers, dates and date-times, times, text.
enum Cls : int { Blank = 0, Number = 1, Moment = 2, TimeOfDay = 3, Text = 4 };

// Values order by cls first and by num within a class; for text, num holds the text's collation
// rank.
struct SortKey {
    int cls;
    double num;
};

// Keys for a list of values; texts get their rank in Thai collation order.
std::vector<SortKey> makeKeys(const std::vector<QVariant>& values)
{
    // A blank value keeps this default Blank key, which sorts before every other class.
    std::vector<SortKey> keys(values.size(), SortKey{Blank, 0});
    QHash<QString, int> ids;
    std::vector<QString> texts;
    std::vector<int> textOf(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (isBlank(v))
            continue;
        if (isNumber(v)) {
            keys[i] = {Number, v.toDouble()};
        } else if (v.typeId() == QMetaType::QDate) {
            // Dates and date-times share the Moment class in milliseconds, so a date sorts equal
            // to midnight of the same day.
            keys[i] = {Moment, double(v.toDate().toJulianDay()) * 86400000.0};
        } else if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            keys[i] = {Moment, double(dt.date().toJulianDay()) * 86400000.0
                                   + dt.time().msecsSinceStartOfDay()};
        } else if (v.typeId() == QMetaType::QTime) {
            keys[i] = {TimeOfDay, double(v.toTime().msecsSinceStartOfDay())};
        } else {
            const QString s = v.toString();
            // Equal strings share one id, so each distinct text gets a collation key only once.
            auto it = ids.constFind(s);
            int id;
            if (it == ids.constEnd()) {
                id = int(texts.size());
                ids.insert(s, id);
                texts.push_back(s);
            } else {
                id = *it;
            }
            textOf[i] = id;
        }
    }
    if (!texts.empty()) {
        const QCollator& coll = thaiCollator();
        std::vector<QCollatorSortKey> ck;
        ck.reserve(texts.size());
        for (const QString& s : texts)
            ck.push_back(coll.sortKey(s));
        std::vector<int> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        // Texts that collate equal fall back to plain string order, so distinct texts always get
        // distinct ranks.
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = ck[a].compare(ck[b]);
            return c != 0 ? c < 0 : texts[a] < texts[b];
        });
        std::vector<int> rank(texts.size());
        // rank holds each text's place in sorted order. For texts "b" and "a", order is [1, 0] and
        // rank becomes [1, 0].
        for (size_t r = 0; r < order.size(); ++r)
            rank[order[r]] = int(r);
        for (size_t i = 0; i < values.size(); ++i)
            if (textOf[i] >= 0)
                keys[i] = {Text, double(rank[textOf[i]])};
    }
    return keys;
}

inline int compareKeys(const SortKey& a, const SortKey& b)
{
    // Different classes order by class alone, so any number sorts before any text and after any
    // blank.
    if (a.cls != b.cls)
        return a.cls < b.cls ? -1 : 1;
    if (a.num != b.num)
        return a.num < b.num ? -1 : 1;
    return 0;
}

// Text typed by the user, read as the kind of value it is compared with.
QVariant coerceLike(const QVariant& operand, const QVariant& like)
{
    // Only non-empty strings are converted; an operand that is already typed, or blank, passes
    // through as it is.
    if (operand.typeId() != QMetaType::QString || isBlank(operand))
        return operand;
    const QString s = operand.toString().trimmed();
    bool ok = false;
    if (isNumber(like)) {
        // Numbers are parsed with the C locale, so a point is the decimal separator.
        const double d = QLocale::c().toDouble(s, &ok);
        if (ok)
            return d;
    } else if (like.typeId() == QMetaType::QDate) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            return d;
    } else if (like.typeId() == QMetaType::QDateTime) {
        // Date-times try ISO first, then the "yyyy-MM-dd hh:mm:ss" form, then a bare date taken at
        // the start of that day.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = d.startOfDay();
        }
        if (dt.isValid())
            return dt;
    } else if (like.typeId() == QMetaType::QTime) {
        QTime t = QTime::fromString(s, QStringLiteral("hh:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(s, QStringLiteral("hh:mm"));
        if (t.isValid())
            return t;
    }
    // Text that does not parse as the cell's kind stays a string, so comparisons fall back to
    // text.
    return operand;
}

// Codes and keys match across types: 1, 1.0 and "1" are one code.
QString lookupKey(const QVariant& v)
{
    // Null and invalid values give the empty key, which names no code.
    if (!v.isValid() || v.isNull())
        return QString();
    if (isNumber(v))
        return numberText(v.toDouble()) ;
    return valueText(v);
}

} // namespace

const QCollator& thaiCollator()
{
    // Built once on first use and shared by every caller.
    static const QCollator collator(QLocale(QLocale::Thai, QLocale::Thailand));
    return collator;
}

QString valueText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Doubles print with 15 significant digits, which hides binary noise: 0.1 + 0.2 shows as
        // 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

bool isBlank(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    // Only invalid, null and empty-string values are blank; a string of spaces is not.
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

QString valueKey(const QVariant& v)
{
    if (isBlank(v))
        return QString();
    // The prefixes keep kinds apart, so the number 5 and the text "5" get different keys. Float
    // values go through numberText, so 2.0 and 2 both give "n:2".
    if (isNumber(v))
        return QLatin1String("n:") + (isFloat(v) ? numberText(v.toDouble())
                                                 : QString::number(v.toLongLong()));
    switch (v.typeId()) {
    case QMetaType::QDate: return QLatin1String("d:") + valueText(v);
    case QMetaType::QTime: return QLatin1String("t:") + valueText(v);
    case QMetaType::QDateTime: return QLatin1String("m:") + valueText(v);
    default: return QLatin1String("s:") + v.toString();
    }
}

int compareValues(const QVariant& a, const QVariant& b)
{
    // Keys are built for just this pair, so two texts compare by their relative collation order.
    const std::vector<SortKey> k = makeKeys({a, b});
    return compareKeys(k[0], k[1]);
}

// ---------------------------------------------------------------- filters

namespace {

bool conditionHolds(const FilterCondition& c, const QVariant& value, const QString& text)
{
    const QVariant operand = coerceLike(c.value, value);
    switch (c.op) {
    case FilterOp::Equals:
    case FilterOp::NotEquals: {
        bool eq;
        // A blank operand compares by blankness: Equals with nothing typed matches empty cells,
        // and NotEquals matches filled ones.
        if (isBlank(operand))
            eq = isBlank(value);
        else if (isNumber(value) && isNumber(operand))
            eq = value.toDouble() == operand.toDouble();
        else
            eq = valueText(value).compare(valueText(operand), Qt::CaseInsensitive) == 0;
        return c.op == FilterOp::Equals ? eq : !eq;
    }
    case FilterOp::Less:
    case FilterOp::Greater: {
        if (isBlank(value))
            return false;
        // Comparison is by sort key, so across kinds the class order decides; for example, any
        // number is Less than any text.
        const int cmp = compareValues(value, operand);
        return c.op == FilterOp::Less ? cmp < 0 : cmp > 0;
    }
    case FilterOp::Contains:
        return text.contains(valueText(c.value), Qt::CaseInsensitive);
    case FilterOp::BeginsWith:
        return text.startsWith(valueText(c.value), Qt::CaseInsensitive);
    }
    return false;
}

QString operandText(const QVariant& v)
{
    if (isNumber(v))
        return valueText(v);
    return QLatin1Char('\'') + valueText(v) + QLatin1Char('\'');
}

QString describeCondition(const FilterCondition& c, const QString& col)
{
    switch (c.op) {
    case FilterOp::Equals: return col + QLatin1String(" = ") + operandText(c.value);
    case FilterOp::NotEquals: return col + QLatin1String(" <> ") + operandText(c.value);
    case FilterOp::Less: return col + QLatin1String(" < ") + operandText(c.value);
    case FilterOp::Greater: return col + QLatin1String(" > ") + operandText(c.value);
    case FilterOp::Contains:
        // Contains and BeginsWith are written as like patterns with % wildcards, the operand left
        // unquoted inside them.
        return col + QLatin1String(" like '%") + valueText(c.value) + QLatin1String("%'");
    case FilterOp::BeginsWith:
        return col + QLatin1String(" like '") + valueText(c.value) + QLatin1String("%'");
    }
    return QString();
}

} // namespace

void ColumnFilter::prepare()
{
    valueKeys.clear();
    for (const QVariant& v : values)
        valueKeys.insert(valueKey(v));
}

bool ColumnFilter::needsText() const
{
    if (kind != Kind::Custom)
        return false;
    auto textual = [](FilterOp op) { return op == FilterOp::Contains || op == FilterOp::BeginsWith; };
    return textual(first.op) || (second && textual(second->op));
}

bool ColumnFilter::accepts(const QVariant& value, const QString& text) const
{
    switch (kind) {
    case Kind::Values:
        return valueKeys.contains(valueKey(value));
    case Kind::Blanks:
        return isBlank(value);
    case Kind::NonBlanks:
        return !isBlank(value);
    case Kind::Custom: {
        const bool a = conditionHolds(first, value, text);
        if (!second)
            return a;
        const bool b = conditionHolds(*second, value, text);
        return orJoin ? (a || b) : (a && b);
    }
    }
    return true;
}

QString ColumnFilter::describe(const QString& caption) const
{
    const QString col = QLatin1Char('[') + caption + QLatin1Char(']');
    switch (kind) {
    case Kind::Values: {
        QStringList parts;
        for (const QVariant& v : values)
            parts << operandText(v);
        if (parts.size() == 1)
            return col + QLatin1String(" = ") + parts.first();
        return col + QLatin1String(" in (") + parts.join(QLatin1String(", ")) + QLatin1Char(')');
    }
    case Kind::Blanks:
        return col + QLatin1String(" is blank");
    case Kind::NonBlanks:
        return col + QLatin1String(" is not blank");
    case Kind::Custom:
        if (!second)
            return describeCondition(first, col);
        return QLatin1Char('(') + describeCondition(first, col)
            + (orJoin ? QLatin1String(" or ") : QLatin1String(" and "))
            + describeCondition(*second, col) + QLatin1Char(')');
    }
    return QString();
}

// ---------------------------------------------------------------- ColumnModel

ColumnModel::ColumnModel(QObject* parent) : QAbstractTableModel(parent) {}

ColumnModel::~ColumnModel()
{
    // Every source and lookup connection is disconnected explicitly before the model goes away.
    for (const auto& c : std::as_const(sourceConnections_))
        disconnect(c);
    for (auto& l : lookups_)
        for (const auto& c : std::as_const(l.connections))
            disconnect(c);
}

void ColumnModel::setColumns(const ColumnDefs& columns)
{
    // Edits are dropped because they are keyed by row and column position, which no longer match
    // the new columns.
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
        // begin and end bracket each structural change in the source with a full reset. resetting_
        // stops a second begin from nesting resets, and rowCount reports 0 while it is set.
        auto begin = [this] {
            if (!resetting_) {
                resetting_ = true;
                beginResetModel();
            }
        };
        auto end = [this] {
            // Field positions are looked up again and pending edits discarded, since source rows
            // or columns may have moved.
            mapFields();
            edits_.clear();
            if (resetting_) {
                resetting_ = false;
                endResetModel();
            }
        };
        // whole runs a complete reset for header changes, which come with no about-to signal and
        // can change which field a name finds.
        auto whole = [begin, end] { begin(); end(); };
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
        sc << connect(source, &QAbstractItemModel::headerDataChanged, this,
                      [whole](Qt::Orientation o) { if (o == Qt::Horizontal) whole(); });
        sc << connect(source, &QAbstractItemModel::dataChanged, this,
                      [this](const QModelIndex& tl, const QModelIndex& br) {
                          if (resetting_ || columns_.isEmpty())
                              return;
                          // A changed source range marks whole rows as changed, because source
                          // columns do not line up with this model's columns.
                          emit dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                      });
        sc << connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            source_ = nullptr;
            edits_.clear();
            mapFields();
            endResetModel();
        });
    }
    // Also runs with a null source, in which case every column maps to -1.
    mapFields();
    endResetModel();
}

namespace {

// An exact header match wins over a case-insensitive one. A missing model or an empty field name
// gives -1.
int findField(const QAbstractItemModel* model, const QString& field)
{
    if (!model || field.isEmpty())
        return -1;
    const int n = model->columnCount();
    for (int c = 0; c < n; ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == field)
            return c;
    for (int c = 0; c < n; ++c)
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()
                .compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

} // namespace

void ColumnModel::mapFields()
{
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
    // operator[] creates the entry on first use, so a list source can be registered before any
    // column names it.
    Lookup& l = lookups_[name];
    for (const auto& c : std::as_const(l.connections))
        disconnect(c);
    l.connections.clear();
    l.model = model;
    if (model) {
        // Any change in the list model rebuilds the whole lookup for that name.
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
        // The key and list field names come from the first column naming this source; other
        // columns sharing the source reuse them.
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
                const QString k = lookupKey(key);
                // With duplicate keys the first row's name wins in names, while rows keeps every
                // row.
                if (!l.names.contains(k))
                    l.names.insert(k, shown);
            }
        }
    }
    const int rows = rowCount();
    // Only the columns using this source are marked changed, and only when there are rows and no
    // reset is open.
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

// Returns a null variant when the source has no model or the code is unknown, so the cell shows
// nothing.
QVariant ColumnModel::lookupName(int column, const QVariant& code) const
{
    auto it = lookups_.constFind(columns_[column].lookup->listSource);
    if (it == lookups_.constEnd() || !it->model)
        return QVariant();
    auto name = it->names.constFind(lookupKey(code));
    return name == it->names.constEnd() ? QVariant() : QVariant(*name);
}

int ColumnModel::rowCount(const QModelIndex& parent) const
{
    // Reports no rows while a source reset is open, so views never read rows that are in the
    // middle of changing.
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
    // Edits shadow the source value; the hash lookup is skipped while there are no edits.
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
    // EditRole is read so that cells keep their typed value rather than their display text.
    return source_->data(source_->index(row, sc), Qt::EditRole);
}

QVariant ColumnModel::shownValue(int row, int column) const
{
    const QVariant v = storedValue(row, column);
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
        const bool edited = !edits_.isEmpty() && edits_.contains(editKey(row, col));
        // Plain source columns pass the source's own display text through. Edited, numbered and
        // lookup cells are formatted with valueText.
        if (!edited && !def.rowNumber && !def.lookup) {
            const int sc = sourceColumns_[col];
            if (sc < 0 || !source_)
                return QString();
            return source_->data(source_->index(row, sc), Qt::DisplayRole).toString();
        }
        return valueText(shownValue(row, col));
    }
    case Qt::EditRole:
    // EditRole and CodeRole give the stored value, such as a lookup code. ValueRole gives the
    // shown value, which is what filters, sorting and grouping read.
    case CodeRole:
        return storedValue(row, col);
    case ValueRole:
        return shownValue(row, col);
    case Qt::ToolTipRole:
        return QVariant();
    default:
        return QVariant();
    }
}

bool ColumnModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount()
        || index.column() >= columnCount())
        return false;
    const ColumnDef& def = columns_[index.column()];
    if (def.readOnly)
        return false;
    // An editor hands back text; keep the column's type where the text reads as one.
    QVariant v = value;
    QVariant original = storedValue(index.row(), index.column());
    if (v.typeId() == QMetaType::QString) {
        // Clearing a cell that held a typed value stores null rather than an empty string.
        if (v.toString().isEmpty() && !original.isNull() && original.typeId() != QMetaType::QString)
            v = QVariant();
        else if (original.isValid() && !original.isNull()
                 && original.typeId() != QMetaType::QString) {
            const QVariant c = coerceLike(v, original);
            if (c.typeId() != QMetaType::QString) {
                // An integer column stays integer when the text is whole: "7" over an int stores
                // qlonglong 7, while "7.5" stores the double 7.5.
                if (isNumber(original) && !isFloat(original) && c.toDouble() == std::floor(c.toDouble()))
                    v = QVariant(qlonglong(c.toDouble()));
                else
                    v = c;
            }
        }
    }
    // The edit is kept only in edits_; nothing is written to the source model.
    edits_.insert(editKey(index.row(), index.column()), v);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ColumnModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() < columns_.size() && !columns_[index.column()].readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ColumnModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, o, role);
    if (role == Qt::DisplayRole)
        return columns_[section].headerText();
    return QVariant();
}

// ---------------------------------------------------------------- SortFilterModel

SortFilterModel::SortFilterModel(QObject* parent) : QAbstractProxyModel(parent) {}

void SortFilterModel::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        auto& cs = connections_;
        // A source reset brackets a full rebuild of the filtered and sorted rows.
        cs << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        cs << connect(source, &QAbstractItemModel::modelReset, this, [this] { rebuild(); endResetModel(); });
        cs << connect(source, &QAbstractItemModel::dataChanged, this,
                      [this](const QModelIndex& tl, const QModelIndex& br) { sourceDataChanged(tl, br); });
        cs << connect(source, &QAbstractItemModel::headerDataChanged, this, &SortFilterModel::headerDataChanged);
    }
    rebuild();
    endResetModel();
}

// pass gets one flag per source row. Each filter except the one on skipColumn clears the rows it
// rejects, and rows already cleared are not tested again, so later filters test fewer rows.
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
            // Display text is fetched only for filters that use Contains or BeginsWith.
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
    std::vector<std::vector<SortKey>> keys;
    std::vector<bool> desc;
    // Keys are built from the passing rows only, so texts rank among the rows on show; they are
    // then spread into a table indexed by source row for the comparator.
    for (const auto& [col, order] : std::as_const(sort_)) {
        if (col < 0 || col >= cols)
            continue;
        std::vector<QVariant> values(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i)
            values[i] = src->data(src->index(rows_[i], col), ValueRole);
        std::vector<SortKey> ordered = makeKeys(values);
        std::vector<SortKey> byRow(n, SortKey{Blank, 0});
        for (size_t i = 0; i < rows_.size(); ++i)
            byRow[rows_[i]] = ordered[i];
        keys.push_back(std::move(byRow));
        desc.push_back(order == Qt::DescendingOrder);
    }
    // A stable sort with the source row as the final tie-break keeps rows with equal keys in
    // source order.
    std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
            for (size_t k = 0; k < keys.size(); ++k) {
                const int c = compareKeys(keys[k][a], keys[k][b]);
                if (c != 0)
                    return desc[k] ? c > 0 : c < 0;
            }
            return a < b;
        });
    // inverse_ maps each source row to its proxy row, or to -1 when the row is filtered out.
    inverse_.assign(n, -1);
    for (size_t i = 0; i < rows_.size(); ++i)
        inverse_[rows_[i]] = int(i);
}

void SortFilterModel::resort()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are saved as source rows before sorting and moved to their new proxy rows
    // afterwards, so selections follow their rows.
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
    // Unchanged keys skip the layout change entirely.
    if (keys == sort_)
        return;
    sort_ = keys;
    resort();
}

void SortFilterModel::setFilter(int column, const ColumnFilter& filter)
{
    beginResetModel();
    ColumnFilter f = filter;
    // prepare runs on the stored copy, so a Values filter has its key set ready for accepts.
    f.prepare();
    // insert replaces any earlier filter on the same column.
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
    // The column's own filter is skipped, so the list still offers values that this filter hides
    // and is narrowed only by other columns' filters.
    computeRows(&pass, column);
    std::vector<QVariant> values;
    values.reserve(pass.size());
    for (size_t r = 0; r < pass.size(); ++r) {
        if (!pass[r])
            continue;
        QVariant v = src->data(src->index(int(r), column), ValueRole);
        if (!isBlank(v))
            values.push_back(std::move(v));
    }
    // Sort once, then keep the first of each run of equal values (texts rank uniquely).
    const std::vector<SortKey> keys = makeKeys(values);
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compareKeys(keys[a], keys[b]);
        return c != 0 ? c < 0 : a < b;
    });
    QVariantList out;
    // Adjacent equal keys collapse to one entry, the first in source order; number keys compare by
    // value, so 1 and 1.0 give one entry.
    for (size_t i = 0; i < order.size(); ++i)
        if (i == 0 || compareKeys(keys[order[i - 1]], keys[order[i]]) != 0)
            out.append(values[order[i]]);
    return out;
}

void SortFilterModel::sourceDataChanged(const QModelIndex& tl, const QModelIndex& br)
{
    for (int c = tl.column(); c <= br.column(); ++c) {
        // A change in a filtered column can add or remove rows, so everything is rebuilt with a
        // reset.
        if (filters_.contains(c)) {
            beginResetModel();
            rebuild();
            endResetModel();
            return;
        }
    }
    for (const auto& s : std::as_const(sort_)) {
        // A change in a sort column only reorders rows, which resort does while keeping persistent
        // indexes.
        if (s.first >= tl.column() && s.first <= br.column()) {
            resort();
            break;
        }
    }
    if (rows_.empty())
        return;
    // A range of more than 1000 rows is reported as one change over all proxy rows rather than row
    // by row.
    if (br.row() - tl.row() > 1000) {
        emit dataChanged(index(0, tl.column()), index(rowCount() - 1, br.column()));
        return;
    }
    for (int r = tl.row(); r <= br.row(); ++r) {
        // Rows that are filtered out, or lie beyond inverse_, emit nothing.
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

QModelIndex SortFilterModel::parent(const QModelIndex&) const { return {}; }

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
    // The model is flat, so the sibling ignores the given index's parent.
    return index(row, column);
}

// ---------------------------------------------------------------- GroupModel

GroupModel::GroupModel(QObject* parent) : QAbstractProxyModel(parent) {}

void GroupModel::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        auto& cs = connections_;
        cs << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        cs << connect(source, &QAbstractItemModel::modelReset, this, [this] { rebuild(); endResetModel(); });
        // Source layout changes pass through beginLayout and endLayout, which rebuild the tree and
        // carry persistent indexes across.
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
    // resortFirst runs with regrouping_ set, so the layout signals it causes below are ignored
    // inside this reset.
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
    const QAbstractItemModel* src = sourceModel();
    if (!src || groupColumns_.isEmpty())
        return;
    const int n = src->rowCount();
    // Each row's group value is reduced to its valueKey on each level, so 1 and 1.0 fall into one
    // group.
    std::vector<std::vector<QString>> keys(groupColumns_.size());
    for (int level = 0; level < depth(); ++level) {
        keys[level].resize(n);
        const int col = groupColumns_[level];
        for (int r = 0; r < n; ++r)
            keys[level][r] = valueKey(src->data(src->index(r, col), ValueRole));
    }
    leafOf_.assign(n, -1);
    build(-1, 0, 0, n, keys);
    // paths_ maps each node's path to its node id for findGroup.
    for (int g = 0; g < int(nodes_.size()); ++g)
        paths_.insert(pathOf(g), g);
}

QString GroupModel::pathOf(int node) const
{
    // The level follows the node key after a 0x1e separator, while build joins the keys of
    // successive levels with 0x1f.
    return nodes_[node].key + QChar(0x1e) + QString::number(nodes_[node].level);
}

void GroupModel::build(int parent, int level, int first, int last,
                       const std::vector<std::vector<QString>>& keys)
{
    const QAbstractItemModel* src = sourceModel();
    const int col = groupColumns_[level];
    const QString caption = src->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    int row = 0;
    // Walks runs of equal keys within [first, last). Each run becomes one node, so only adjacent
    // rows with equal keys share a group.
    for (int i = first; i < last;) {
        int j = i + 1;
        const QString& k = keys[level][i];
        while (j < last && keys[level][j] == k)
            ++j;
        Node node;
        node.parent = parent;
        node.level = level;
        node.first = i;
        node.count = j - i;
        node.row = row++;
        // A node's key extends its parent's key, so equal values under different parents get
        // different paths.
        node.key = (parent >= 0 ? nodes_[parent].key + QChar(0x1f) : QString()) + k;
        // For example, caption "Code" with value 5 over 3 rows gives "Code : 5 (3)".
        node.text = caption + QLatin1String(" : ")
            + valueText(src->data(src->index(i, col), ValueRole))
            + QLatin1String(" (") + QString::number(node.count) + QLatin1Char(')');
        const int id = int(nodes_.size());
        nodes_.push_back(std::move(node));
        if (parent < 0)
            roots_.push_back(id);
        else
            nodes_[parent].children.push_back(id);
        // Inner levels recurse over the run; on the last level each row records the leaf node
        // holding it.
        if (level + 1 < depth())
            build(id, level + 1, i, j, keys);
        else
            for (int r = i; r < j; ++r)
                leafOf_[r] = id;
        i = j;
    }
}

// An index's internal id is 0 at the top level and otherwise its parent's node id + 1. An index is
// a data row when its parent is a last-level group, or when there is no grouping and it sits at
// the top.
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
    // The group's node is found through its parent's children list, or through roots_ at the top.
    const int g = id == 0 ? roots_[index.row()] : nodes_[id - 1].children[index.row()];
    return pathOf(g);
}

QModelIndex GroupModel::findGroup(const QString& path) const
{
    const int g = paths_.value(path, -1);
    if (g < 0)
        return {};
    // Uses the same encoding as index: the row within the parent, with the parent node id + 1 as
    // internal id.
    return createIndex(nodes_[g].row, 0, quintptr(nodes_[g].parent + 1));
}

QModelIndex GroupModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent))
        return {};
    quintptr id = 0;
    if (parent.isValid()) {
        const quintptr pid = parent.internalId();
        // A child's internal id is its parent's node id + 1.
        id = quintptr(pid == 0 ? roots_[parent.row()] : nodes_[pid - 1].children[parent.row()]) + 1;
    }
    return createIndex(row, column, id);
}

QModelIndex GroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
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
    // A last-level group holds its count of data rows; a higher group holds its child groups.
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
            return index.column() == 0 ? QVariant(n.text) : QVariant();
        case GroupTextRole: return n.text;
        case IsGroupRole: return true;
        case LevelRole: return n.level;
        default: return {};
        }
    }
    if (role == IsGroupRole)
        return false;
    // Data rows report depth as their level, one below the deepest group level.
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
    // A data row under a leaf maps to the leaf's first source row plus its own row.
    const int row = id == 0 ? proxy.row() : nodes_[id - 1].first + proxy.row();
    return sourceModel()->index(row, proxy.column());
}

QModelIndex GroupModel::mapFromSource(const QModelIndex& source) const
{
    if (!source.isValid())
        return {};
    if (groupColumns_.isEmpty())
        return createIndex(source.row(), source.column(), quintptr(0));
    if (source.row() >= int(leafOf_.size()))
        return {};
    const int leaf = leafOf_[source.row()];
    // leafOf_ names the row's leaf, and the row within that leaf is the offset from the leaf's
    // first row.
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
    return index(row, column, parent(idx));
}

void GroupModel::beginLayout()
{
    // While setGroupColumns resorts, the surrounding reset already covers the change.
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
            // Groups are remembered by path and rows by their row in the model under the flat
            // proxy, since both the proxy order and the grouping may change.
            s.path = groupPath(p);
        } else {
            const QModelIndex f = mapToSource(p);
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
    rebuild();
    auto* flat = qobject_cast<QAbstractProxyModel*>(sourceModel());
    QModelIndexList from, to;
    for (int i = 0; i < layoutIndexes_.size(); ++i) {
        const QModelIndex old = layoutIndexes_[i];
        if (!old.isValid())
            continue;
        const Saved& s = layoutSaved_[i];
        QModelIndex now;
        // Groups that no longer exist, and rows that no longer pass, map to an invalid index.
        if (!s.path.isEmpty()) {
            const QModelIndex g = findGroup(s.path);
            if (g.isValid())
                now = createIndex(g.row(), s.column, g.internalId());
        } else if (s.sourceRow >= 0) {
            const QModelIndex f = flat
                ? flat->mapFromSource(flat->sourceModel()->index(s.sourceRow, s.column))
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
    // A change in any grouping column can move rows between groups, so the tree is rebuilt with a
    // reset.
    for (int c : std::as_const(groupColumns_)) {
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
    // The range is split at leaf boundaries, emitting one change per leaf it crosses.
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

} // namespace grid
