#pragma once
#include "platform/grid/data_grid.h"
#include "platform/xls/xls_writer.h"

namespace xls {

// The grid as shown (every group expanded) as one sheet: its captions, then its rows;
// a group row becomes one text cell indented by its level.
Sheet sheetFromGrid(const grid::GridSnapshot& snap, const QString& sheetName = QStringLiteral("Sheet1"));

// Writes sheetFromGrid(snap) to an .xls file; throws XlsError.
void exportGrid(const grid::GridSnapshot& snap, const QString& path,
                const QString& sheetName = QStringLiteral("Sheet1"));

} // namespace xls
