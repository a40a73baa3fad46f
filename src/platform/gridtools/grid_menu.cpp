#include "platform/gridtools/grid_menu.h"
#include "platform/grid/data_grid.h"
#include "platform/preview/print_preview.h"
#include "platform/widgets/error_box.h"
#include "platform/xls/grid_export.h"
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTreeView>

namespace gridtools {

namespace {

// The caption of the window the grid sits in, fit for a file name.
QString windowCaption(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (!w->windowTitle().trimmed().isEmpty()) {
            QString t = w->windowTitle().trimmed();
            static const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|])"));
            return t.replace(unsafe, QStringLiteral("-"));
        }
    return QStringLiteral("ตาราง");
}

// Asks where to save, in Thai, offering the window's caption and today's date in Documents.
QString askSavePath(QWidget* parent, const QString& title, const QString& suffix, const QString& filter)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))   // a new account may have none yet
        folder = QDir::homePath();
    const QString name = windowCaption(parent) + QLatin1Char(' ') + QDate::currentDate().toString(Qt::ISODate)
        + QLatin1Char('.') + suffix;
    QFileDialog dialog(parent, title, QDir(folder).filePath(name), filter);
    dialog.setObjectName(QStringLiteral("gridSaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);   // its labels can be given in Thai
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("บันทึกใน:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ชื่อไฟล์:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ชนิดไฟล์:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("บันทึก"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("ยกเลิก"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

enum class FileKind { Xls, Csv, Pdf };

void exportAsked(const QPointer<grid::DataGrid>& grid, FileKind kind)
{
    QWidget* view = grid->view();
    QString path;
    switch (kind) {
    case FileKind::Xls:
        path = askSavePath(view, QStringLiteral("ส่งออกเป็น Excel"), QStringLiteral("xls"),
                           QStringLiteral("Excel 97-2003 (*.xls)"));
        break;
    case FileKind::Csv:
        path = askSavePath(view, QStringLiteral("ส่งออกเป็น CSV"), QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"));
        break;
    case FileKind::Pdf:
        path = askSavePath(view, QStringLiteral("ส่งออกเป็น PDF"), QStringLiteral("pdf"), QStringLiteral("PDF (*.pdf)"));
        break;
    }
    if (!path.isEmpty() && grid)   // the dialog's event loop may have closed the window
        widgets::guarded([&] { exportTo(*grid, path); }, view);
}

void fillMenu(grid::DataGrid& grid, QMenu& menu)
{
    const QPointer<grid::DataGrid> g(&grid);
    QAction* copy = menu.addAction(QStringLiteral("คัดลอก"));
    copy->setShortcut(QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, &grid, [g] { g->copyToClipboard(); });
    menu.addSeparator();
    QAction* toXls = menu.addAction(QStringLiteral("ส่งออกเป็น Excel (.xls)..."));
    QObject::connect(toXls, &QAction::triggered, &grid, [g] { exportAsked(g, FileKind::Xls); });
    QAction* toCsv = menu.addAction(QStringLiteral("ส่งออกเป็น CSV (.csv)..."));
    QObject::connect(toCsv, &QAction::triggered, &grid, [g] { exportAsked(g, FileKind::Csv); });
    QAction* toPdf = menu.addAction(QStringLiteral("ส่งออกเป็น PDF (.pdf)..."));
    toPdf->setObjectName(QStringLiteral("exportPdf"));
    QObject::connect(toPdf, &QAction::triggered, &grid, [g] { exportAsked(g, FileKind::Pdf); });
    menu.addSeparator();
    QAction* toPrinter = menu.addAction(QStringLiteral("พิมพ์..."));
    toPrinter->setObjectName(QStringLiteral("printGrid"));
    QObject::connect(toPrinter, &QAction::triggered, &grid,
                     [g] { widgets::guarded([g] { print::previewGrid(g, g->view()); }, g->view()); });
}

}   // namespace

void installGridMenu()
{
    grid::setMenuFiller(fillMenu);
}

void exportTo(const grid::DataGrid& grid, const QString& path)
{
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        // the printed pages: the rows as shown, groups and all
        print::writePdf(grid.snapshot(), print::titleOf(&grid), path);
        return;
    }
    xls::writeSnapshot(grid.dataSnapshot(), path, xls::formatOfPath(path));
}

}   // namespace gridtools
