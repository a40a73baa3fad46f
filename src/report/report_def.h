#pragma once
#include "platform/table/column_def.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
class Query;
}   // namespace db

namespace report {

// A lookup query of a report: its name (the list source the columns name) and its statement.
struct LookupQueryDef {
    QString name;   // e.g. "c_sex"
    QString statement;   // statement name, e.g. "c_sex.sql"
};

// One grid of a window: its statement, its columns and the lookups its columns use.
// The same definition serves the window, the command line and the counts.
struct ReportDef {
    QString cliName;   // stable short name for the command line, e.g. "invalid-cid"
    QString title;   // Thai title (window caption or tab caption) for listings
    QString windowCaption;   // the window's caption where it holds several sheets; empty: title
    QString queryName;   // object name of the query, e.g. "cidnotmap"
    // The statement: the name of one kept with the program (":/sql/<name>"), or the path of a
    // file (absolute, or a resource path beginning with ':').
    QString statement;
    table::ColumnDefs columns;
    QList<LookupQueryDef> lookups;
    // Names of the values the statement takes (e.g. ":startdate"); each is replaced by a value
    // escaped by the data layer, inside the quotes the statement already has.
    QStringList parameters;

    // A check the clinic wrote as a file: its path, named in its errors. Its statement
    // (`checkedStatement`, read and checked once) runs read-only; its parameters stand bare in
    // it (:startdate) and each becomes a quoted value.
    QString checkFile;
    QString checkedStatement;
    // Where `columns` is empty, one column per field of the result, captioned in order by these
    // (the field's name where none is given).
    QStringList fieldCaptions;
    // The column that names the record; a result without it is an error.
    QString keyField;
    // The column that names the record a row is about (the check's key), built-in or file:
    // what the worklist follows from run to run and a mark sets aside.
    QString recordKey;
    // Rows that break a rule (records to correct), as opposed to a list to read through (the
    // population, the providers, the dental lists, the audit sheets). Only these are followed,
    // shaded and summed as faults.
    bool listsFaults = true;
    // A table that the program itself makes (the audit sample): a statement that finds it
    // missing fails with `ownTableMissing` rather than the server's English.
    QString ownTable;
    QString ownTableMissing;

    bool readOnly() const { return !checkFile.isEmpty(); }

    // The caption of the window that shows it.
    QString shownCaption() const { return windowCaption.isEmpty() ? title : windowCaption; }
};

// The text of a statement (see ReportDef::statement) without its header lines (those that
// begin with --) and its final line breaks. Throws
// std::runtime_error when it is missing.
QString statementText(const QString& statement);

// The report's statement text with each of its parameters replaced by the value of the same
// position, escaped for `connection` (which a report with parameters opens to escape them).
QString boundStatement(db::Connection& connection, const ReportDef& def, const QStringList& values);

// The report's columns over its opened result: its own, or one per field of the result.
table::ColumnDefs columnsFor(const ReportDef& def, const db::Query& opened);

}   // namespace report
