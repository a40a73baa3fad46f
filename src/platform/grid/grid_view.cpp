/*
 * Draws and handles input for the grid's tree view. paintEvent adds a message when the view has no
 * top-level rows. drawRow hands data rows to QTreeView, recoloured when the source gives the row a
 * foreground colour, and paints group rows itself across the full width from the model's group
 * roles. The copy shortcut is routed to the grid, and the context menu is filled by the MenuFiller
 * and RowCommands the grid provides.
 */
#include "platform/grid/data_grid_p.h"
#include "platform/grid/held_service.h"
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace grid {

using namespace table;

using namespace detail;
using namespace table::detail;

void GridView::paintEvent(QPaintEvent* e)
{
    QTreeView::paintEvent(e);
    // Drawn over the default paint, and only when the view's top level is empty. The text sits
    // centred in a band four lines tall at the top of the viewport.
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        const QRect r(0, 0, viewport()->width(), 4 * fontMetrics().height());
        p.drawText(r, Qt::AlignCenter, QStringLiteral("<No data to display>"));
    }
}

void GridView::drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Data rows read their colour from the source's column 0 for the row that sourceRowOf finds;
    // group rows skip to the custom painting below.
    if (!index.data(IsGroupRole).toBool()) {
        // a row the source colours as a whole (one set aside, say)
        const QAbstractItemModel* source = grid_->source();
        const int row = grid_->d->sourceRowOf(index);
        const QVariant colour = source && row >= 0 ? source->index(row, 0).data(Qt::ForegroundRole) : QVariant();
        if (colour.canConvert<QColor>() && colour.value<QColor>().isValid()) {
            QStyleOptionViewItem shaded = option;
            shaded.palette.setColor(QPalette::Text, colour.value<QColor>());
            // Selected text gets a lighter shade of the same colour.
            shaded.palette.setColor(QPalette::HighlightedText, colour.value<QColor>().lighter(160));
            QTreeView::drawRow(p, shaded, index);
            return;
        }
        QTreeView::drawRow(p, option, index);
        return;
    }
    const int level = index.data(LevelRole).toInt();
    // The rect spans the whole viewport width, so a group row covers every column as one band.
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    p->fillRect(row, selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window));
    p->save();
    p->setPen(palette().color(QPalette::Mid));
    p->drawLine(row.bottomLeft(), row.bottomRight());
    p->restore();
    const int tree = treePosition() >= 0 ? treePosition() : 0;
    const int x = columnViewportPosition(tree);
    // The branch area starts at the tree column and is one indentation wide per level, plus one;
    // the text begins 4 pixels past it.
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
    // The standard copy shortcut goes to the grid's copyToClipboard and not to the tree view's own
    // handling.
    if (e->matches(QKeySequence::Copy)) {
        grid_->copyToClipboard();
        e->accept();
        return;
    }
    QTreeView::keyPressEvent(e);
}

void GridView::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    // Both providers add to one menu, the filler first. The menu opens only if something was
    // added, and the event is accepted either way.
    if (const MenuFiller* filler = provided<MenuFiller>(grid_); filler && filler->fill)
        filler->fill(*grid_, menu);
    if (const RowCommands* rows = provided<RowCommands>(grid_); rows && rows->fill)
        rows->fill(*grid_, menu);
    if (!menu.isEmpty())
        menu.exec(e->globalPos());
    e->accept();
}

}   // namespace grid
