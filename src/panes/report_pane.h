#pragma once
#include "report/report_def.h"
#include "report/report_open.h"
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

namespace panes {

// One report of a window, built from its definition: the report's query, a query for each of
// its lookups (named as the lookup, the list source its columns name) and the grid over them.
// A lookup that another pane of the window already reads can be shared instead of read twice.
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

    // The statement, then each lookup in the order the definition lists them.
    // `values` go to the report's parameters, escaped by the data layer.
    void open(const QStringList& values = {});
    void openStatement(const QStringList& values = {});
    void openLookups();

private:
    report::ReportDef def_;
    db::Query* query_;
    QList<db::Query*> lookups_;   // in the definition's order
    grid::DataGrid* grid_;
};

}   // namespace panes
