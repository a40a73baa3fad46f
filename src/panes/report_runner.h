#pragma once
#include "platform/grid/data_grid.h"
#include "report/report_def.h"
#include <QStringList>

namespace db {
class Connection;
}

namespace panes {

// Runs a report as its window does: its statement (parameters bound as escaped values), its
// lookups, and the same grid columns, row numbers and lookup names.
table::GridSnapshot runReport(db::Connection& connection, const report::ReportDef& def,
                              const QStringList& parameterValues = {});

}   // namespace panes
