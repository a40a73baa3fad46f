#pragma once
#include "report/report_def.h"
#include <QStringList>

namespace db {
class Connection;
}

namespace report {

// The report's pages as a PDF file (the pages its window's print preview shows), headed by
// the window's caption and, where the window has several sheets, the sheet's. Written page by
// page from the statement's rows, through the checked writer. Throws files::FileError and
// db::DbError.
void exportPdf(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
               const QString& path);

}   // namespace report
