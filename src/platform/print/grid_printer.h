#pragma once
#include "platform/grid/grid_snapshot.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>

class QPagedPaintDevice;
class QWidget;

namespace grid {
class DataGrid;
}

namespace print {

// What heads every page: the window's caption, the sheet's when the window has several, and
// when the list was printed.
struct PageTitle {
    QString caption;
    QString subtitle;
    QDateTime printedAt = QDateTime::currentDateTime();
};

// Lays the grid as shown (its rows in their order, every group expanded) on the pages of
// `device`, in the device's own page layout: the title on top of each page, the column
// captions repeated under it, "หน้า n / m" at the bottom. Long texts wrap inside their
// column. Returns the number of pages.
int printSnapshot(const grid::GridSnapshot& snap, const PageTitle& title, QPagedPaintDevice& device);

// The same pages as a PDF document, A4 landscape, its document title the caption. Needs the
// GUI application object (fonts).
QByteArray pdfOfSnapshot(const grid::GridSnapshot& snap, const PageTitle& title);

// pdfOfSnapshot written through settings::writeFile (replaced whole or left as it was).
// Throws settings::FileError.
void writePdf(const grid::GridSnapshot& snap, const PageTitle& title, const QString& path);

// The caption of the window that holds `widget`, and the caption of the tab it lies on.
PageTitle titleOf(const QWidget* widget);

// The print preview of `grid`, modal, landscape; from there the user prints or leaves.
void previewGrid(const grid::DataGrid* grid, QWidget* parent);

}   // namespace print
