#pragma once
#include "platform/table/grid_snapshot.h"
#include "platform/xls/xls_writer.h"

namespace xls {

enum class Format { Csv, Tsv, Xls };

// By the file's ending: .xls, .tsv or .txt (TSV), anything else CSV.
Format formatOfPath(const QString& path);

// The one way a grid leaves the program, for the grid's menu, the audit window and the
// command line: the grid as shown (every group expanded, a group row one text cell indented
// by its level) as CSV (with a byte-order mark, for Excel), TSV or .xls, written as
// writeFileAtomically has it ("-" is standard output). Throws XlsError, or files::BrokenPipe
// when standard output is a pipe whose reader has gone.
void writeSnapshot(const table::GridSnapshot& snap, const QString& path, Format format,
                   const QString& sheetName = QStringLiteral("Sheet1"));

// writeSnapshot as .xls.
void exportGrid(const table::GridSnapshot& snap, const QString& path,
                const QString& sheetName = QStringLiteral("Sheet1"));

}   // namespace xls
