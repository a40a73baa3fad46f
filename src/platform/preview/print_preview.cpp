#include "platform/preview/print_preview.h"
#include "platform/grid/data_grid.h"
#include <QPageLayout>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabWidget>
#include <exception>

namespace preview {

using print::PageTitle;

namespace {

QPageLayout landscapeA4()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

}   // namespace

bool printOrWrite(const table::GridSnapshot& snap, const PageTitle& title, QPrinter& printer)
{
    // the preview paints through an engine of its own, whatever the printer's format
    const bool toPdfFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
        && printer.paintEngine() && printer.paintEngine()->type() != QPaintEngine::Picture;
    if (toPdfFile)
        writePdf(snap, title, printer.outputFileName());
    else
        printSnapshot(snap, title, printer);
    return toPdfFile;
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

QString previewGrid(const grid::DataGrid* grid, QWidget* parent)
{
    const table::GridSnapshot snap = grid->snapshot();
    const PageTitle title = titleOf(grid);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(landscapeA4());
    // the print dialog offers "<document name>.pdf" to print to a file
    printer.setDocName(print::fileNameOf(title.caption));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("ตัวอย่างก่อนพิมพ์"));
    // a failure waits until the dialog has closed: nothing may unwind through its signals
    std::exception_ptr failure;
    QString written;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        try {
            if (printOrWrite(snap, title, *target))
                written = target->outputFileName();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // a page of a list is read whole, not in a small box
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
    if (failure)
        std::rethrow_exception(failure);
    return written;
}

}   // namespace preview
