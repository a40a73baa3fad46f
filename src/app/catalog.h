#pragma once
#include "platform/grid/report_def.h"
#include <QList>

namespace app {

// Every grid of every report window, in ribbon order; the command line runs them by cliName.
QList<grid::ReportDef> allReports();
const grid::ReportDef* findReport(const QList<grid::ReportDef>& reports, const QString& cliName);

}   // namespace app
