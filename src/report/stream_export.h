#pragma once
#include "platform/xls/grid_export.h"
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
    void read(int row);   // the cells below are of this row until the next read
    // The cell as a delimited export writes it (formula-like text behind an apostrophe).
    QString text(int column) const;
    // The typed cell, as the grid's export has it.
    QVariant value(int column) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The report written as CSV, TSV or .xls to `path` ("-" standard output), row by row; the
// bytes are those the window's export of the same rows writes.
void exportReport(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
                  const QString& path, xls::Format format);

// The report as one sheet of a workbook.
xls::Sheet reportSheet(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues,
                       const QString& sheetName);

}   // namespace report
