#pragma once
#include "platform/print/grid_printer.h"

class QPrinter;
class QWidget;

namespace grid {
class DataGrid;
}

namespace preview {

// What the print preview does with its printer: a printer that writes a PDF file ("Print to
// File") gets the file writePdf makes; the preview itself and a print queue get the pages drawn
// with Qt. True when it wrote a file.
bool printOrWrite(const table::GridSnapshot& snap, const print::PageTitle& title, QPrinter& printer);

// The caption of the window that holds `widget`, and the caption of the tab it lies on.
print::PageTitle titleOf(const QWidget* widget);

// The print preview of `grid`, modal, landscape; from there the user prints or leaves. Printed
// to a PDF file, the file is the one writePdf makes, and its path is returned; else empty.
QString previewGrid(const grid::DataGrid* grid, QWidget* parent);

}   // namespace preview
