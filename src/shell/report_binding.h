#pragma once
#include "platform/grid/report_def.h"
#include <QList>
#include <QString>

class QObject;
class QWidget;
namespace db { class Query; }
namespace grid { class DataGrid; }

// The wiring every report window repeats: its queries on the main window's connection, its
// grids over them, and the reading of its statements.
namespace shell {

// A query on the shared connection, named as its component.
db::Query* reportQuery(const QString& name, QObject* owner);

// A grid named `name` showing `def`'s columns over `source`; each lookup query is the list
// source of its own name.
grid::DataGrid* reportGrid(const QString& name, const grid::ReportDef& def, db::Query* source,
                           const QList<db::Query*>& lookups = {}, QWidget* parent = nullptr);

// Reads a statement text kept under src/forms into the query.
void openStatement(db::Query* query, const QString& statement);

// The report's statement into `query`, then each of its lookups into the query of the same
// name, in the order the definition lists them. Throws std::logic_error for a lookup that has
// no query.
void openReport(const grid::ReportDef& def, db::Query* query, const QList<db::Query*>& lookups = {});

} // namespace shell
