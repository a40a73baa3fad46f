#pragma once
#include "platform/grid/column_def.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace grid {

// A lookup query of a report: its name (the list source the columns name) and its statement.
struct LookupQueryDef {
    QString name;   // e.g. "c_sex"
    QString statement;   // resource name of the statement, e.g. "sex_lookup.sql"
};

// One grid of a window: its statement, its columns and the lookups its columns use.
// The same definition serves the window and the command line.
struct ReportDef {
    QString cliName;   // stable short name for the command line, e.g. "invalid-cid"
    QString title;   // Thai title (window caption or tab caption) for listings
    QString windowCaption;   // the window's caption where it holds several sheets; empty: title
    QString queryName;   // component name of the query, e.g. "cidnotmap"
    QString statement;   // resource name of the statement, e.g. "person_invalid_cid.sql"
    ColumnDefs columns;
    QList<LookupQueryDef> lookups;
    // Names of the values the statement takes (e.g. ":startdate"); each is replaced by a value
    // escaped by the data layer, inside the quotes the statement already has.
    QStringList parameters;
};

// The text of a statement kept as a resource under src/forms (":/sql/<name>"), without its
// final line break. Throws std::runtime_error when it is missing.
QString statementText(const QString& resourceName);

// The report's statement text with each of its parameters replaced by the value of the same
// position, escaped for `connection` (which a report with parameters opens to escape them).
QString boundStatement(db::Connection& connection, const ReportDef& def, const QStringList& values);

}   // namespace grid
