#pragma once
#include "platform/export/formats.h"
#include "platform/export/row_writer.h"
#include "report/report_def.h"
#include <QStringList>
#include <memory>

namespace db {
class Connection;
}
namespace xls {
class WorkbookWriter;
}

namespace report {

// A report's rows as its window shows them before anyone sorts, groups or filters: its
// statement and lookups run, then each row read straight from the result, each field decoded
// once, with the grid's columns, row numbers and lookup names.
class ReportRows : public output::Row {
public:
    ReportRows(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues = {});
    ~ReportRows() override;

    const QStringList& captions() const;
    int rowCount() const;
    qint64 resultBytes() const;   // the size of the result as the server sent it, about
    // The row the writes below take, until the next read. Rows are read once, in order: the
    // memory of those before is given back, unless the rows are kept.
    void read(int row);
    // For a reader that goes over the rows more than once (the printed pages measure them first).
    void keepRows();
    int size() const override;
    // The typed cell, as the grid holds it.
    QVariant value(int column) const override;
    // Whether the column numbers the rows rather than shows a field.
    bool isRowNumber(int column) const;
    // The result's field of that name (case-insensitive, the first of two) in the row read,
    // shown or not; -1 when the result has none.
    int fieldIndex(const QString& name) const;
    QVariant field(int index) const;
    // The row's cells in a delimited line: formula-like text behind an apostrophe, a number or
    // date the server wrote as the grid shows it written as it came.
    void writeCells(output::DelimitedWriter& out) const override;
    // The row's cells in a sheet, with the types the grid's export gives its cells.
    void writeCells(xls::WorkbookWriter& book) const override;

private:
    QVariant lookupValue(int column) const;
    struct Private;
    std::unique_ptr<Private> d;
};

// The report written in `format` to `path` ("-" standard output), row by row; the bytes are
// those the window's export of the same rows writes. The printed pages are headed by the
// window's caption and, where the window has several sheets, the sheet's.
void exportReport(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
                  const QString& path, const output::Format& format);

// The report as the next sheet of a workbook, row by row.
void writeSheet(xls::WorkbookWriter& book, db::Connection& connection, const ReportDef& def,
                const QStringList& parameterValues, const QString& sheetName);

}   // namespace report
