#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace grid {
class DataGrid;
}

namespace gridtools {

// Gives every grid inside `holder` (the main window, or a window of its own) its right-click
// menu: copy, export in each format the menu offers, print. The grid only opens the menu; these
// commands need the writers and the print preview, which sit above it.
void provideGridMenu(QWidget& holder);

// A command on the row under the menu that a window above the grid offers (finding the row's
// person): the menu shows it when the row has a value in one of `fields` (names compared
// without regard to case) and gives `run` the first such value. Held by the main window.
struct RowValueCommand {
    QString text;
    QString objectName;
    QStringList fields;
    std::function<void(const QString& value)> run;
};

// Writes the grid as shown: .xls (Excel 97-2003), .tsv/.txt (tab-separated), .pdf (the printed
// pages) or CSV (UTF-8 with a byte-order mark). Throws on a write failure, the file left as it
// was.
void exportTo(const grid::DataGrid& grid, const QString& path);

}   // namespace gridtools
