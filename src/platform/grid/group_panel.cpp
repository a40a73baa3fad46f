/*
 * Shows the grid's grouping columns as a row of chips and handles drag and drop and clicks on
 * them. chips() lays out one rectangle per entry of the grid's groupCols, and painting,
 * hit-testing and the drag pixmap all use it, so they agree on where each chip is. A press records
 * the chip and the position. A move past the drag distance starts a column drag, while a release
 * on the same chip toggles that column's order. A column dropped from outside the grouping is
 * grouped, and a chip drag that no target accepts ungroups its column.
 */
#include "platform/grid/data_grid_p.h"
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace grid {

using namespace table;

using namespace detail;
using namespace table::detail;

// Parented to the grid; with autoFillBackground set, the background is the palette's mid colour
// lightened to 150 %.
GroupPanel::GroupPanel(DataGrid* grid) : QWidget(grid), grid_(grid)
{
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Mid).lighter(150));
    setPalette(pal);
}

// Chips run left to right from x = 6 with 10 pixels between them, 6 pixels inside the top and
// bottom edges, each as wide as its caption plus 30 to leave room for the text margins and the
// arrow drawn in paintEvent. Example: captions 40 and 60 wide give rects at x 6 width 70 and x 86
// width 90.
QList<QPair<int, QRect>> GroupPanel::chips() const
{
    QList<QPair<int, QRect>> out;
    int x = 6;
    const QFontMetrics fm = fontMetrics();
    const auto& cols = grid_->d->groupCols;
    for (int i = 0; i < cols.size(); ++i) {
        const int w = fm.horizontalAdvance(grid_->d->caption(cols[i])) + 30;
        out.append({cols[i], QRect(x, 6, w, height() - 12)});
        x += w + 10;
    }
    return out;
}

// Returns the column of the chip under pos, or -1 in the gaps, past the last chip or on an empty
// panel.
int GroupPanel::chipAt(const QPoint& pos) const
{
    for (const auto& [col, r] : chips())
        if (r.contains(pos))
            return col;
    return -1;
}

void GroupPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto list = chips();
    // With no grouping, the panel shows only a hint in the disabled text colour.
    if (list.isEmpty()) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Drag a column header here to group by that column"));
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        const auto& [col, r] = list[i];
        // Each chip after the first is joined to the previous one by a line at mid height across
        // the 10-pixel gap.
        if (i > 0) {
            p.setPen(palette().color(QPalette::Dark));
            const QRect prev = list[i - 1].second;
            p.drawLine(prev.right() + 1, r.center().y(), r.left() - 1, r.center().y());
        }
        p.fillRect(r, palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(r.adjusted(6, 0, -18, 0), Qt::AlignVCenter | Qt::AlignLeft, grid_->d->caption(col));
        // A column with no entry in groupOrder is drawn as ascending.
        drawArrow(&p, QRect(r.right() - 16, r.top(), 12, r.height()),
                  grid_->d->groupOrder.value(col, Qt::AscendingOrder) == Qt::AscendingOrder,
                  palette().color(QPalette::ButtonText));
    }
}

void GroupPanel::mousePressEvent(QMouseEvent* e)
{
    // Only a left press on a chip arms a drag or a click; the position is kept for every press so
    // the drag distance is measured from it.
    pressed_ = e->button() == Qt::LeftButton ? chipAt(e->position().toPoint()) : -1;
    pressPos_ = e->position().toPoint();
}

void GroupPanel::mouseMoveEvent(QMouseEvent* e)
{
    if (pressed_ < 0 || (e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    const int col = pressed_;
    // Cleared before the drag starts so that a later release cannot count as a click that toggles
    // the order.
    pressed_ = -1;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kColumnMime), dragPayload(grid_, col, true));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    for (const auto& [c, r] : chips())
        if (c == col) {
            // The pixmap is the chip's own image, and the hot spot keeps the cursor at the point
            // where the chip was pressed.
            drag->setPixmap(grab(r));
            drag->setHotSpot(pressPos_ - r.topLeft());
        }
    // Dropped anywhere but a target of this grid: the column leaves the grouping.
    QPointer<DataGrid> grid = grid_;
    // exec runs its own event loop, during which the grid can be deleted, so it is checked through
    // the QPointer before ungrouping.
    if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction && grid)
        grid->ungroupColumn(col);
}

void GroupPanel::mouseReleaseEvent(QMouseEvent* e)
{
    // A press and release on the same chip without a drag toggles that column's group order.
    if (pressed_ >= 0 && chipAt(e->position().toPoint()) == pressed_)
        grid_->d->toggleGroupOrder(pressed_);
    pressed_ = -1;
}

void GroupPanel::dragEnterEvent(QDragEnterEvent* e)
{
    // Whether a drag is accepted is decided by acceptColumnDrag, both on entry and on each move.
    acceptColumnDrag(e, grid_);
}

void GroupPanel::dragMoveEvent(QDragMoveEvent* e)
{
    acceptColumnDrag(e, grid_);
}

void GroupPanel::dropEvent(QDropEvent* e)
{
    bool fromGroups = false;
    // A negative column means the data names no column of this grid, and the drop is refused.
    const int col = draggedColumn(e->mimeData(), grid_, &fromGroups);
    if (col < 0) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // A drag reported as coming from the groups is accepted but changes nothing, so a chip dropped
    // back on the panel stays as it was.
    if (!fromGroups)
        grid_->groupByColumn(col);
}

}   // namespace grid
