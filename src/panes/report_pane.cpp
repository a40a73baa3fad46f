/*
 * Builds a report's query, its lookup queries and the grid over them, and runs a search in a fixed
 * order: the statement, then the lookups, then the worklist and columns, then any record waiting
 * to be shown. A fault check with a record key gets a Worklist; the grid reads its model, and its
 * status columns wrap the report's own.
 */
#include "panes/report_pane.h"
#include "panes/worklist.h"
#include "panes/worklist_model.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/table/grid_values.h"
#include <QElapsedTimer>
#include <QHash>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

namespace panes {

namespace {

void openQuery(db::Query* query, const QString& statement)
{
    query->setSql(report::statementText(statement));
    query->open();
}

// Columns match when field, caption and row-number flag agree position by position. Other settings
// are not compared, so a change in them alone is not applied.
bool sameColumns(const table::ColumnDefs& a, const table::ColumnDefs& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].field != b[i].field || a[i].caption != b[i].caption || a[i].rowNumber != b[i].rowNumber)
            return false;
    return true;
}

}   // namespace

ReportPane::ReportPane(const report::ReportDef& def, const QString& gridName, db::Connection& connection,
                       QWidget* owner, const QList<db::Query*>& sharedLookups)
    : QObject(owner), def_(def), connection_(connection)
{
    setObjectName(def.queryName + QLatin1String("Pane"));
    query_ = report::reportQuery(def.queryName, connection, this);
    // Shared lookups are matched by object name. Either way lookups_ keeps the definition's order,
    // which openLookups relies on to pair each query with its statement.
    for (const report::LookupQueryDef& l : def.lookups) {
        const auto shared = std::find_if(sharedLookups.begin(), sharedLookups.end(),
                                         [&](const db::Query* q) { return q->objectName() == l.name; });
        lookups_.append(shared != sharedLookups.end() ? *shared : report::reportQuery(l.name, connection, this));
    }
    grid_ = new grid::DataGrid(owner);
    grid_->setObjectName(gridName);
    baseColumns_ = def.columns;
    grid_->setColumns(baseColumns_);
    // Only a fault check naming a record key follows records. The grid then reads the worklist's
    // model, which sits over query_.
    if (def.listsFaults && !def.recordKey.isEmpty()) {
        worklist_ = new Worklist(def, query_, connection, grid_, this);
        grid_->setSource(worklist_->model());
    } else {
        grid_->setSource(query_);
    }
    for (db::Query* l : std::as_const(lookups_))
        grid_->setLookupSource(l->objectName(), l);
}

ReportPane::~ReportPane() = default;

db::Query* ReportPane::lookup(const QString& name) const
{
    for (db::Query* l : lookups_)
        if (l->objectName() == name)
            return l;
    return nullptr;
}

void ReportPane::open(const QStringList& values)
{
    runStatement(values);
    openLookups();
    finishSearch(values);   // after the lookups: the rows kept show their names
}

void ReportPane::openStatement(const QStringList& values)
{
    runStatement(values);
    finishSearch(values);
}

void ReportPane::runStatement(const QStringList& values)
{
    // setSql closes the query first: a statement that fails leaves an empty grid, and the
    // worklist keeps nothing of it
    QElapsedTimer timer;
    timer.start();
    report::openReport(*query_, def_, values);
    // For example, 1250 ms gives 1.25. This value goes into the worklist's run.
    seconds_ = double(timer.elapsed()) / 1000.0;
    // Without defined columns they come from each result, as another statement can return other
    // fields.
    if (def_.columns.isEmpty()) {
        baseColumns_ = report::columnsFor(def_, *query_);
        applyColumns();   // the result's own fields, even should a lookup fail after it
    }
}

void ReportPane::finishSearch(const QStringList& values)
{
    // Lookup names are read before follow, so that rowText gives names rather than codes for the
    // rows the store keeps.
    if (worklist_) {
        readLookupNames();
        worklist_->follow(values, seconds_, [this](int row) { return rowText(row); });
    }
    applyColumns();
    showPendingRecord();
}

void ReportPane::applyColumns()
{
    const table::ColumnDefs wanted = worklist_ ? worklist_->columnsAround(baseColumns_) : baseColumns_;
    // the same columns again keep the user's sorting, filters and groups
    if (!sameColumns(wanted, grid_->columns()))
        grid_->setColumns(wanted);
    if (worklist_)
        worklist_->columnsSet();
}

void ReportPane::openLookups()
{
    for (int i = 0; i < lookups_.size(); ++i)
        openQuery(lookups_[i], def_.lookups[i].statement);
}

void ReportPane::readLookupNames()
{
    lookupNames_.clear();
    for (const table::ColumnDef& c : std::as_const(baseColumns_)) {
        // Each list is read once even when several columns use it. The empty map is entered before
        // the checks, so a missing or closed lookup still counts as read and rowText falls back to
        // the code.
        if (!c.lookup || lookupNames_.contains(c.lookup->listSource))
            continue;
        QHash<QString, QString>& names = lookupNames_[c.lookup->listSource];
        const db::Query* l = lookup(c.lookup->listSource);
        if (!l || !l->isOpen())
            continue;
        const int key = l->fieldIndex(c.lookup->keyField);
        const int shown = l->fieldIndex(c.lookup->listField);
        for (int r = 0; key >= 0 && shown >= 0 && r < l->recordCount(); ++r)
            names.insert(table::valueKey(l->value(r, key)), db::valueText(l->value(r, shown)));
    }
}

history::RowText ReportPane::rowText(int queryRow) const
{
    history::RowText out;
    for (const table::ColumnDef& c : baseColumns_) {
        if (c.rowNumber)
            continue;
        const int field = query_->fieldIndex(c.field);
        const QVariant v = field >= 0 ? query_->value(queryRow, field) : QVariant();
        QString text = db::valueText(v);
        if (c.lookup && !table::isBlank(v))   // a list not read yet: the code itself
            text = lookupNames_.value(c.lookup->listSource).value(table::valueKey(v), text);
        out.append({c.headerText(), text});
    }
    return out;
}

void ReportPane::showRecord(const QString& key)
{
    pendingKey_ = key;
    // the sheet's tab in front: a sheet not read yet is read as it shows
    QList<QWidget*> chain;
    // Walks from the grid up through its parents, remembering the widgets passed. At each tab
    // widget the page holding the grid is made current, so nested tabs all come to the front.
    for (QWidget* w = grid_; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (QWidget* page : std::as_const(chain))
                if (const int i = tabs->indexOf(page); i >= 0) {
                    tabs->setCurrentIndex(i);
                    break;
                }
        chain.append(w);
    }
    // A sheet not yet read keeps the key in pendingKey_ until finishSearch calls
    // showPendingRecord.
    if (query_->isOpen())
        showPendingRecord();
}

void ReportPane::showPendingRecord()
{
    if (pendingKey_.isEmpty() || !query_->isOpen())
        return;
    int row = -1;
    if (worklist_) {
        WorklistModel* m = worklist_->model();
        row = m->rowOfKey(pendingKey_);
        // A set-aside record has no row until set-aside rows are shown, so the toggle is switched
        // on and the key looked up again.
        if (row < 0 && m->markOf(pendingKey_)) {   // set aside: shown with the others set aside
            worklist_->showMarkedRows();
            row = m->rowOfKey(pendingKey_);
        }
    } else {
        // Without a worklist, the first query row whose key field displays as the key is used. Row
        // stays -1 when the field is missing or nothing matches.
        const int field = query_->fieldIndex(def_.recordKey);
        for (int r = 0; field >= 0 && r < query_->recordCount() && row < 0; ++r)
            if (query_->data(query_->index(r, field), Qt::DisplayRole).toString() == pendingKey_)
                row = r;
    }
    // The key is used once: cleared whether or not a row was found, so a later search does not
    // jump to it.
    pendingKey_.clear();
    if (row >= 0)
        grid_->showSourceRow(row);
}

}   // namespace panes
