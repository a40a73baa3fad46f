#include "platform/print/grid_printer.h"
#include "platform/grid/data_grid.h"
#include "platform/print/pdf_document.h"
#include "platform/print/qt_page_painter.h"
#include "platform/print/text_shaper.h"
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabWidget>
#include <exception>

namespace print {

namespace {

QPageLayout landscapeA4()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// The device's paper in points, from its size in millimetres (A4 landscape is then exactly
// the PDF's paper).
QSizeF paperOf(const QPagedPaintDevice& device)
{
    const QPageLayout layout = device.pageLayout();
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

void printOrWrite(const table::GridSnapshot& snap, const PageTitle& title, QPrinter& printer)
{
    // the preview paints through an engine of its own, whatever the printer's format
    const bool toPdfFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
        && printer.paintEngine() && printer.paintEngine()->type() != QPaintEngine::Picture;
    if (toPdfFile)
        writePdf(snap, title, printer.outputFileName());
    else
        printSnapshot(snap, title, printer);
}

PageTitle titleOf(const QWidget* widget)
{
    PageTitle t;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<const QTabWidget*>(w); tabs && t.subtitle.isEmpty() && t.caption.isEmpty()) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(widget))
                    t.subtitle = tabs->tabText(i).remove(QLatin1Char('&'));
        }
        if (w != widget && !w->windowTitle().isEmpty()) {
            t.caption = w->windowTitle();
            break;
        }
        if (w->isWindow())
            break;
    }
    if (t.caption.isEmpty()) {
        t.caption = t.subtitle;
        t.subtitle.clear();
    }
    return t;
}

void previewGrid(const grid::DataGrid* grid, QWidget* parent)
{
    const table::GridSnapshot snap = grid->snapshot();
    const PageTitle title = titleOf(grid);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(landscapeA4());
    printer.setDocName(title.caption);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("ตัวอย่างก่อนพิมพ์"));
    // a failure waits until the dialog has closed: nothing may unwind through its signals
    std::exception_ptr failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        try {
            printOrWrite(snap, title, *target);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // a page of a list is read whole, not in a small box
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
    if (failure)
        std::rethrow_exception(failure);
}

}   // namespace print
