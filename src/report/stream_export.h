#pragma once
#include "platform/xls/grid_export.h"
#include "platform/xls/text_export.h"
#include "report/report_def.h"
#include <QStringList>
#include <memory>

namespace db {
class Connection;
}

namespace report {

// A report's rows as its window shows them before anyone sorts, groups or filters: its
// statement and lookups run, then each row read straight from the result, each field decoded
// once, with the grid's columns, row numbers and lookup names.
class ReportRows {
public:
    ReportRows(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues = {});
    ~ReportRows();

    const QStringList& captions() const;
    int rowCount() const;
    qint64 resultBytes() const;   // the size of the result as the server sent it, about
    // The row the writes below take, until the next read. Rows are read once, in order: the
    // memory of those before is given back, unless the rows are kept.
    void read(int row);
    // For a reader that goes over the rows more than once (the printed pages measure them first).
    void keepRows();
    // The typed cell, as the grid holds it.
    QVariant value(int column) const;
    // The row as a line of a delimited file: formula-like text behind an apostrophe, a number
    // or date the server wrote as the grid shows it written as it came.
    void writeTo(xls::DelimitedWriter& out) const;
    // The row as a row of a sheet, with the types the grid's export gives its cells.
    void writeTo(xls::WorkbookWriter& book) const;

private:
    QVariant lookupValue(int column) const;
    struct Private;
    std::unique_ptr<Private> d;
};

// The report written as CSV, TSV or .xls to `path` ("-" standard output), row by row; the
// bytes are those the window's export of the same rows writes.
void exportReport(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
                  const QString& path, xls::Format format);

// The report as the next sheet of a workbook, row by row.
void writeSheet(xls::WorkbookWriter& book, db::Connection& connection, const ReportDef& def,
                const QStringList& parameterValues, const QString& sheetName);

}   // namespace report
