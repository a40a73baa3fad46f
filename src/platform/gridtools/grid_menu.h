#pragma once
#include <QString>

namespace grid {
class DataGrid;
}

namespace gridtools {

// Gives every grid of the program its right-click menu: copy, export as .xls, .csv or .pdf,
// print.
// The grid only opens the menu; these commands need the writers and the print preview, which
// sit above it. Call once at start, before the first right click. Idempotent.
void installGridMenu();

// Writes the grid as shown: .xls (Excel 97-2003), .tsv/.txt (tab-separated), .pdf (the printed
// pages) or CSV (UTF-8 with a byte-order mark). Throws on a write failure, the file left as it
// was.
void exportTo(const grid::DataGrid& grid, const QString& path);

}   // namespace gridtools
