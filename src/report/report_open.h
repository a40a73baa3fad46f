#pragma once
#include "report/report_def.h"
#include <QObject>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
class Query;
}   // namespace db

namespace report {

// A query on `connection`, named as its component.
db::Query* reportQuery(const QString& name, db::Connection& connection, QObject* owner);

// Runs the report's statement on `query` with `values` for its parameters (escaped by the data
// layer); a check file's runs read-only, and its errors name the file. Throws db::DbError.
void openReport(db::Query& query, const ReportDef& def, const QStringList& values);

}   // namespace report
