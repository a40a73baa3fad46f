/*
 * Wraps a db::Query as a table model that adds three columns after the query's own: status,
 * first-seen day and set-aside reason. It can also hide rows whose key has a mark. keys_ holds
 * each query row's key and rows_ maps shown rows to query rows. placeRows rebuilds rows_ inside a
 * model reset whenever keys, marks or showMarked_ change. Query resets become resets of this model
 * that drop the status data but keep the marks; setState, setMarks and clearState feed in what the
 * worklist store knows.
 */
#include "panes/worklist_model.h"
#include "history/worklist.h"
#include "platform/db/query.h"
#include "platform/text/thai_calendar.h"
#include "report/counting.h"
#include <QColor>

namespace panes {

const QString WorklistModel::StatusField = QStringLiteral("worklist status");
const QString WorklistModel::FirstSeenField = QStringLiteral("worklist first seen");
const QString WorklistModel::ReasonField = QStringLiteral("worklist reason");

namespace {
// These are offsets after the query's last field, and ExtraCount is the number of added columns.
enum Extra { Status, FirstSeen, Reason, ExtraCount };
}

WorklistModel::WorklistModel(db::Query* query, QString keyField, QObject* parent)
    : QAbstractTableModel(parent), query_(query), keyField_(std::move(keyField))
{
    // begin only opens a reset when none is open, and end only closes one that begin opened, so
    // the query's about-to-reset/reset pair gives a single reset here.
    const auto begin = [this] {
        if (!resetting_) {
            resetting_ = true;
            beginResetModel();
        }
    };
    const auto end = [this] {
        readKeys();
        // a status belongs to the run it came with; marks stay with their keys
        hasState_ = false;
        firstSeen_.clear();
        placeRows();
        if (resetting_) {
            resetting_ = false;
            endResetModel();
        }
    };
    connect(query, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(query, &QAbstractItemModel::modelReset, this, end);
    // A header change can change the query's columns, so it is handled as a full reset.
    connect(query, &QAbstractItemModel::headerDataChanged, this, [begin, end] {
        begin();
        end();
    });
    // No reset is needed here: the model is only being built.
    readKeys();
    placeRows();
}

void WorklistModel::readKeys()
{
    keys_.clear();
    // A missing or closed query leaves no keys, and so no rows.
    if (!query_ || !query_->isOpen())
        return;
    const int column = query_->fieldIndex(keyField_);
    const int n = query_->recordCount();
    keys_.reserve(n);
    for (int r = 0; r < n; ++r)
        keys_.append(column >= 0 ? report::recordKeyOf(query_->value(r, column)) : QString());
}

void WorklistModel::placeRows()
{
    rows_.clear();
    rows_.reserve(size_t(keys_.size()));
    for (int r = 0; r < keys_.size(); ++r)
        if (showMarked_ || keys_[r].isEmpty() || !marks_.contains(keys_[r]))
            rows_.push_back(r);
}

void WorklistModel::setState(const QDateTime& ranAt, QHash<QString, QDateTime> firstSeen,
                             const QList<history::Mark>& marks)
{
    beginResetModel();
    hasState_ = true;
    ranAt_ = ranAt;
    firstSeen_ = std::move(firstSeen);
    marks_.clear();
    // marks_ is keyed by key, so a later mark with the same key replaces an earlier one.
    for (const history::Mark& m : marks)
        marks_.insert(m.key, m);
    placeRows();
    endResetModel();
}

void WorklistModel::setMarks(const QList<history::Mark>& marks)
{
    beginResetModel();
    marks_.clear();
    for (const history::Mark& m : marks)
        marks_.insert(m.key, m);
    placeRows();
    endResetModel();
}

void WorklistModel::clearState()
{
    beginResetModel();
    hasState_ = false;
    firstSeen_.clear();
    marks_.clear();
    placeRows();
    endResetModel();
}

void WorklistModel::setShowMarked(bool show)
{
    // An unchanged value returns early and avoids a needless reset.
    if (show == showMarked_)
        return;
    beginResetModel();
    showMarked_ = show;
    placeRows();
    endResetModel();
}

QString WorklistModel::keyAt(int row) const
{
    // A row out of range gives an empty string, as a blank key does.
    return row >= 0 && row < rowCount() ? keys_[rows_[size_t(row)]] : QString();
}

bool WorklistModel::isMarked(int row) const
{
    const QString key = keyAt(row);
    return !key.isEmpty() && marks_.contains(key);
}

int WorklistModel::rowOfKey(const QString& key) const
{
    // This is a linear scan of the shown rows, so a hidden marked key gives -1.
    for (int r = 0; r < rowCount(); ++r)
        if (keys_[rows_[size_t(r)]] == key)
            return r;
    return -1;
}

const history::Mark* WorklistModel::markOf(const QString& key) const
{
    const auto it = marks_.constFind(key);
    // The pointer points into marks_ and is only good until marks_ next changes.
    return it == marks_.constEnd() ? nullptr : &*it;
}

int WorklistModel::markedRows() const
{
    int n = 0;
    // This counts every query row, hidden ones included, unlike statusCount, which counts shown
    // rows only.
    for (const QString& k : keys_)
        if (!k.isEmpty() && marks_.contains(k))
            ++n;
    return n;
}

int WorklistModel::statusCount(const QString& status) const
{
    int n = 0;
    for (int r = 0; r < rowCount(); ++r)
        if (!isMarked(r) && statusOfKey(keyAt(r)) == status)
            ++n;
    return n;
}

QString WorklistModel::statusOfKey(const QString& key) const
{
    // The status is empty without store state or for a blank key.
    if (!hasState_ || key.isEmpty())
        return QString();
    return history::statusOf(firstSeen_.value(key), ranAt_);
}

int WorklistModel::rowCount(const QModelIndex& parent) const
{
    // This is zero during a reset driven by the query, while keys_ and rows_ may not match the
    // query yet; data then answers nothing.
    return parent.isValid() || resetting_ ? 0 : int(rows_.size());
}

int WorklistModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !query_ ? 0 : query_->columnCount() + ExtraCount;
}

QVariant WorklistModel::data(const QModelIndex& index, int role) const
{
    if (!query_ || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int queryRow = rows_[size_t(index.row())];
    const QString& key = keys_[queryRow];
    const history::Mark* mark = key.isEmpty() ? nullptr : markOf(key);
    // Marked rows are greyed in every column, the query's own included.
    if (role == Qt::ForegroundRole)
        return mark ? QVariant(QColor(0x90, 0x90, 0x90)) : QVariant();
    const int fields = query_->columnCount();
    if (index.column() < fields)
        return query_->data(query_->index(queryRow, index.column()), role);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    switch (index.column() - fields) {
    case Status: {
        const QString s = statusOfKey(key);
        // An empty status or day gives an invalid QVariant, so the cell stays blank.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FirstSeen: {
        const QString day = history::worklistDay(firstSeen_.value(key));
        return day.isEmpty() ? QVariant() : QVariant(day);
    }
    case Reason:
        return mark ? QVariant(mark->reason) : QVariant();
    default:
        return QVariant();
    }
}

QVariant WorklistModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole || !query_)
        return QAbstractTableModel::headerData(section, o, role);
    const int fields = query_->columnCount();
    if (section < fields)
        return query_->headerData(section, o, role);
    switch (section - fields) {
    case Status:
        return StatusField;
    case FirstSeen:
        return FirstSeenField;
    case Reason:
        return ReasonField;
    default:
        return QVariant();
    }
}

}   // namespace panes
