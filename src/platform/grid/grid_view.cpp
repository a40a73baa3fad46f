#include "platform/grid/data_grid_p.h"
#include "platform/print/grid_printer.h"
#include "platform/settings/folders.h"
#include "platform/widgets/error_box.h"
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>

namespace grid {

using namespace detail;

void GridView::paintEvent(QPaintEvent* e)
{
    QTreeView::paintEvent(e);
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        const QRect r(0, 0, viewport()->width(), 4 * fontMetrics().height());
        p.drawText(r, Qt::AlignCenter, QStringLiteral("<No data to display>"));
    }
}

void GridView::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.data(IsGroupRole).toBool()) {
        QTreeView::drawRow(p, option, index);
        return;
    }
    const int level = index.data(LevelRole).toInt();
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    p->fillRect(row, selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window));
    p->save();
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(row.bottomLeft(), row.bottomRight());
    p->restore();
    const int tree = treePosition() >= 0 ? treePosition() : 0;
    const int x = columnViewportPosition(tree);
    const QRect branch(x, row.y(), indentation() * (level + 1), row.height());
    drawBranches(p, branch, index);
    QRect text = row;
    text.setLeft(branch.right() + 4);
    p->save();
    QFont f = p->font();
    f.setBold(true);
    p->setFont(f);
    p->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::WindowText));
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(f).elidedText(index.data(GroupTextRole).toString(), Qt::ElideRight, text.width()));
    p->restore();
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        grid_->copyToClipboard();
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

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

}   // namespace

void GridView::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("คัดลอก"));
    copy->setShortcut(QKeySequence::Copy);
    menu.addSeparator();
    QAction* toXls = menu.addAction(QStringLiteral("ส่งออกเป็น Excel (.xls)..."));
    QAction* toCsv = menu.addAction(QStringLiteral("ส่งออกเป็น CSV (.csv)..."));
    menu.addSeparator();
    QAction* toPrinter = menu.addAction(QStringLiteral("พิมพ์..."));
    toPrinter->setObjectName(QStringLiteral("printGrid"));
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == toPrinter) {
        widgets::guarded([&] { print::previewGrid(grid_, this); }, this);
    } else if (chosen == copy) {
        grid_->copyToClipboard();
    } else if (chosen == toXls || chosen == toCsv) {
        const bool xlsFile = chosen == toXls;
        const QString path = xlsFile
            ? askSavePath(this, QStringLiteral("ส่งออกเป็น Excel"), QStringLiteral("xls"),
                          QStringLiteral("Excel 97-2003 (*.xls)"))
            : askSavePath(this, QStringLiteral("ส่งออกเป็น CSV"), QStringLiteral("csv"), QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty())
            widgets::guarded([&] { grid_->exportTo(path); }, this);
    }
    e->accept();
}

}   // namespace grid
