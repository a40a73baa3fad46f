#pragma once
#include "history/history.h"
#include "report/report_def.h"
#include "report/report_open.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QWidget;
namespace db {
class Connection;
class Query;
}   // namespace db
namespace grid {
class DataGrid;
}
namespace history {
class Store;
}

namespace panes {

// One report of a window, built from its definition: the report's query, a query for each of
// its lookups (named as the lookup, the list source its columns name) and the grid over them.
// A lookup that another pane of the window already reads can be shared instead of read twice.
// A fault check's sheet follows its records (see Worklist) when a store is held for the window.
class Worklist;

class ReportPane : public QObject {
    Q_OBJECT
public:
    ReportPane(const report::ReportDef& def, const QString& gridName, db::Connection& connection, QWidget* owner,
               const QList<db::Query*>& sharedLookups = {});
    ~ReportPane() override;

    const report::ReportDef& def() const { return def_; }
    db::Query* query() const { return query_; }
    // The query of the lookup `name`; nullptr when the report has no such lookup.
    db::Query* lookup(const QString& name) const;
    grid::DataGrid* grid() const { return grid_; }

    // The worklist of a fault check's sheet; nullptr for a list.
    Worklist* worklist() const { return worklist_; }

    // The statement, then each lookup in the order the definition lists them.
    // `values` go to the report's parameters, escaped by the data layer.
    void open(const QStringList& values = {});
    void openStatement(const QStringList& values = {});
    void openLookups();

    // Selects the row of the record `key` and brings it into view (its tab in front): now when
    // the sheet has been read and lists it, else after the next search that does.
    void showRecord(const QString& key);

private:
    void runStatement(const QStringList& values);
    void finishSearch(const QStringList& values);
    void applyColumns();
    void showPendingRecord();
    void readLookupNames();
    history::RowText rowText(int queryRow) const;

    report::ReportDef def_;
    db::Connection& connection_;
    db::Query* query_;
    QList<db::Query*> lookups_;   // in the definition's order
    grid::DataGrid* grid_;
    Worklist* worklist_ = nullptr;
    table::ColumnDefs baseColumns_;   // the report's own, without the worklist's
    double seconds_ = 0;   // the last statement's
    QString pendingKey_;
    QHash<QString, QHash<QString, QString>> lookupNames_;   // list -> code's key -> name
};

}   // namespace panes
