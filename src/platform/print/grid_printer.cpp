/*
 * Turns a list's rows into pages. printRows draws each page of a PageLayout with Qt on a paged
 * device, and writePdf hands the same pages to a PdfDocument and commits it after the last one.
 * The snapshot overloads first wrap a GridSnapshot in SnapshotRows, and each path measures text
 * through a TextShaper of its own.
 */
#include "platform/print/grid_printer.h"
#include "platform/print/pdf_document.h"
#include "platform/print/qt_page_painter.h"
#include "platform/print/text_shaper.h"
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

namespace print {

namespace {

// The device's paper in points, from its size in millimetres (A4 landscape is then exactly
// the PDF's paper).
QSizeF paperOf(const QPagedPaintDevice& device)
{
    const QPageLayout layout = device.pageLayout();
    // QPageSize gives the portrait size, and landscape swaps the sides, so A4 becomes 297 by 210
    // mm, about 841.9 by 595.3 points.
    QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    if (layout.orientation() == QPageLayout::Landscape)
        mm.transpose();
    return mm * (72.0 / 25.4);
}

}   // namespace

int printRows(RowSource& rows, const PageTitle& title, QPagedPaintDevice& device)
{
    TextShaper shaper;
    PageLayout layout(rows, title, shaper, paperOf(device));
    // the layout's points from the paper's corner; the painter's origin is where the device
    // begins to print
    const qreal scale = device.logicalDpiX() / 72.0;
    // The scale maps points to device pixels, then the translation subtracts the top-left of the
    // printable area, where the painter's origin lies. At 300 dpi, a 10 mm margin is about 118
    // pixels.
    const QPointF origin = device.pageLayout().paintRectPixels(device.logicalDpiX()).topLeft();
    const QTransform toDevice =
        QTransform::fromScale(scale, scale) * QTransform::fromTranslate(-origin.x(), -origin.y());
    QPainter p(&device);
    for (int i = 0; i < layout.pageCount(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(p, layout.page(i), toDevice);
    }
    p.end();
    return layout.pageCount();
}

int printSnapshot(const table::GridSnapshot& snap, const PageTitle& title, QPagedPaintDevice& device)
{
    SnapshotRows rows(snap);
    return printRows(rows, title, device);
}

void writePdf(RowSource& rows, const PageTitle& title, const QString& path)
{
    TextShaper shaper;
    const QSizeF paper = a4Landscape();
    PageLayout layout(rows, title, shaper, paper);
    PdfDocument pdf(path, title.caption, shaper, paper);
    for (int i = 0; i < layout.pageCount(); ++i)
        pdf.addPage(layout.page(i));
    pdf.commit();
}

void writePdf(const table::GridSnapshot& snap, const PageTitle& title, const QString& path)
{
    SnapshotRows rows(snap);
    writePdf(rows, title, path);
}

QString fileNameOf(const QString& caption)
{
    // Built once. It matches backslash, slash, colon, star, question mark, double quote, angle
    // brackets and bar, so "A/B:  C " gives "A-B- C".
    static const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|])"));
    return QString(caption).replace(unsafe, QStringLiteral("-")).simplified();
}

}   // namespace print
