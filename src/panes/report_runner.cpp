#include "panes/report_runner.h"
#include "panes/report_pane.h"
#include <QWidget>

namespace panes {

table::GridSnapshot runReport(db::Connection& connection, const report::ReportDef& def,
                              const QStringList& parameterValues)
{
    QWidget holder;   // the pane's grid and queries go with it
    ReportPane pane(def, def.queryName, connection, &holder);
    pane.open(parameterValues);
    return pane.grid()->snapshot();
}

}   // namespace panes
