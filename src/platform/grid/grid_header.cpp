/*
 * Draws and handles the grid's horizontal header. Each section paints its caption, wrapped or
 * elided, inside labelRect, which reserves room at the right for a filter button and, on sorted
 * columns, an arrow plus a rank digit when several columns sort. The rank is the column's place in
 * the grid's userSort list. A left press becomes one of four things: a resize on a handle, a click
 * on the filter button that opens the filter pop-up, a click passed to headerClicked on release,
 * or a drag past the drag distance that starts a column drag with its own MIME payload. Drops move
 * the column to a shown position, ungrouping it first when it came from the group area. sizeHint
 * caches line counts per section, so only captions or widths that changed are measured again.
 */
#include "platform/grid/data_grid_p.h"
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QToolTip>

namespace grid {

using namespace table;

using namespace detail;
using namespace table::detail;

GridHeader::GridHeader(DataGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsMovable(false);   // moves go through our own drag, which can also group
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultSectionSize(kDefaultWidth);
    setMinimumSectionSize(16);
    setAcceptDrops(true);
    // Drops arrive at the viewport, so it must accept them as well as the header.
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
}

QRect GridHeader::filterRect(int logical) const
{
    // The button sits just left of the resize handle at the section's right edge. For a section at
    // 100 with size 80, right is 180 - kHandle - 1.
    const int right = sectionViewportPosition(logical) + sectionSize(logical) - kHandle - 1;
    return QRect(right - kFilterButton, 2, kFilterButton, height() - 4);
}

bool GridHeader::onHandle(const QPoint& pos) const
{
    const int l = logicalIndexAt(pos);
    if (l < 0)
        return false;
    const int left = sectionViewportPosition(l);
    const int right = left + sectionSize(l);
    // A handle is the right strip of any section, or the left strip of any section except the
    // first visual one, which grabs the border shared with the section to its left.
    return pos.x() >= right - kHandle || (pos.x() < left + kHandle && visualIndex(l) > 0);
}

namespace {

// The small digit giving a column's place when several columns sort.
QFont rankFont(QFont f)
{
    // Scaled to three quarters, but never below 8 pixels or 6 points; a font with neither size set
    // is returned unchanged.
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(8, f.pixelSize() * 3 / 4));
    else if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(6.0, f.pointSizeF() * 0.75));
    return f;
}

constexpr int kArrow = 12;   // width of the sort arrow

}   // namespace

QString GridHeader::captionOf(int logical) const
{
    return model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
}

QRect GridHeader::labelRect(const QRect& section, int logical) const
{
    // The caption keeps clear of the filter button, the sort arrow and its rank.
    const auto& sort = grid_->d->userSort;
    // The base reserve covers the handle, the filter button and a 4-pixel gap. A sorted column
    // adds the arrow and, when more than one column sorts, the width of its rank digit.
    int right = kHandle + kFilterButton + 4;
    for (int i = 0; i < sort.size(); ++i)
        if (sort[i].first == logical) {
            right += kArrow + 2;
            if (sort.size() > 1)
                right += QFontMetrics(rankFont(font())).horizontalAdvance(QString::number(i + 1)) + 2;
        }
    // A further 4 pixels at the left and 2 at the top and bottom stay free.
    return section.adjusted(4, 2, -right, -2);
}

// Widens each sorted section until its longest single word fits beside the sort marks, so adding
// sort marks never forces a word to be cut.
void GridHeader::keepSortedCaptionsWhole()
{
    const QFontMetrics fm = fontMetrics();
    for (const auto& [logical, order] : grid_->d->userSort) {
        Q_UNUSED(order);
        int word = 0;
        for (const QString& w : captionOf(logical).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, fm.horizontalAdvance(w));
        // The 1000-pixel height only feeds labelRect; just the resulting width is used.
        const int lacking = word - labelRect(QRect(0, 0, sectionSize(logical), 1000), logical).width();
        if (lacking > 0)
            resizeSection(logical, sectionSize(logical) + lacking);
    }
}

QSize GridHeader::sizeHint() const
{
    // Tall enough for the longest caption wrapped in its column, up to a few lines.
    QSize hint = QHeaderView::sizeHint();
    const QFontMetrics fm = fontMetrics();
    // Cached line counts depend on the font, so a font change drops them all.
    if (linesFont_ != font()) {
        linesFont_ = font();
        captionLines_.clear();
    }
    captionLines_.resize(count());
    int lines = 1;
    for (int l = 0; l < count(); ++l) {
        if (isSectionHidden(l))
            continue;
        const int width = std::max(1, labelRect(QRect(0, 0, sectionSize(l), 1000), l).width());
        const QString caption = captionOf(l);
        CaptionLines& known = captionLines_[l];
        // A section is measured again only when its label width or caption changed.
        if (known.width != width || known.caption != caption) {
            const QRect need = fm.boundingRect(QRect(0, 0, width, 1000), Qt::AlignCenter | Qt::TextWordWrap, caption);
            // The line count is the wrapped height divided by the line spacing, rounded and capped
            // at kHeaderLines.
            known = {width, caption, std::min(kHeaderLines, qRound(double(need.height()) / fm.lineSpacing()))};
        }
        lines = std::max(lines, known.lines);
    }
    // Adds 8 pixels of padding and never goes below the base class's hint.
    hint.setHeight(std::max(hint.height(), lines * fm.lineSpacing() + 8));
    return hint;
}

bool GridHeader::viewportEvent(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(e);
    // A caption that does not fit on one line shows whole when hovered.
    auto* help = static_cast<QHelpEvent*>(e);
    const int l = logicalIndexAt(help->pos());
    const QString text = l >= 0 ? captionOf(l) : QString();
    const QRect section(sectionViewportPosition(l), 0, sectionSize(l), height());
    const QString note =
        l >= 0 && model() ? model()->headerData(l, Qt::Horizontal, Qt::ToolTipRole).toString() : QString();
    if (!note.isEmpty())   // what the column counts, with its caption
        QToolTip::showText(help->globalPos(), plainTip(text + QLatin1Char('\n') + note), viewport(), section);
    else if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > labelRect(section, l).width())
        QToolTip::showText(help->globalPos(), plainTip(text), viewport(), section);   // a file names it
    else
        QToolTip::hideText();
    // Tooltip events are always consumed here, so the base class never shows a tooltip of its own.
    return true;
}

void GridHeader::paintSection(QPainter* p, const QRect& rect, int logical) const
{
    const auto* d = grid_->d.get();
    // The section without its label, then the label kept clear of the sort mark and the filter
    // button, wrapped onto more lines when the column is too narrow for it.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    p->save();
    // Only the section background is drawn by the style; the caption is drawn separately below so
    // it can avoid the marks.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
    const QRect label = labelRect(rect, logical);
    const QString text = captionOf(logical);
    const QFontMetrics fm = fontMetrics();
    p->setPen(palette().color(QPalette::ButtonText));
    // Clipping to the label keeps wrapped or long text from running under the sort marks or filter
    // button.
    p->setClipRect(label);
    // One line when it fits; otherwise word-wrapped if the wrapped text fits the label height;
    // otherwise one line elided at the right.
    if (fm.horizontalAdvance(text) <= label.width())
        p->drawText(label, Qt::AlignCenter, text);
    else if (fm.boundingRect(label, Qt::AlignCenter | Qt::TextWordWrap, text).height() <= label.height())
        p->drawText(label, Qt::AlignCenter | Qt::TextWordWrap, text);
    else
        p->drawText(label, Qt::AlignCenter, fm.elidedText(text, Qt::ElideRight, label.width()));
    p->restore();
    const QColor ink = palette().color(QPalette::ButtonText);
    // Sort marks: an arrow beside the filter button, and left of it its place when several
    // columns sort.
    const auto& sort = d->userSort;
    for (int i = 0; i < sort.size(); ++i) {
        if (sort[i].first != logical)
            continue;
        // Uses the same offsets that labelRect reserves, placing the arrow just left of the filter
        // button.
        const QRect r(rect.right() - kHandle - kFilterButton - 2 - kArrow, rect.top(), kArrow, rect.height());
        drawArrow(p, r, sort[i].second == Qt::AscendingOrder, ink);
        if (sort.size() > 1) {
            const QFont f = rankFont(p->font());
            const QString rank = QString::number(i + 1);
            const int w = QFontMetrics(f).horizontalAdvance(rank);
            p->save();
            p->setFont(f);
            p->setPen(ink);
            // The rank digit goes just left of the arrow, one pixel apart.
            p->drawText(QRect(r.left() - w - 1, rect.top(), w, rect.height()), Qt::AlignCenter, rank);
            p->restore();
        }
    }
    // Filter button.
    const QRect fr(rect.right() - kHandle - kFilterButton, rect.top() + 3, kFilterButton, rect.height() - 6);
    // A filtered column gets a lighter highlight fill and a highlighted arrow.
    const bool filtered = d->sorted->filters().contains(logical);
    p->save();
    if (filtered)
        p->fillRect(fr, palette().color(QPalette::Highlight).lighter(160));
    p->setPen(palette().color(QPalette::Mid));
    p->drawRect(fr.adjusted(0, 0, -1, -1));
    p->restore();
    drawArrow(p, fr, false, filtered ? palette().color(QPalette::Highlight) : ink);
}

void GridHeader::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    const int l = logicalIndexAt(pos);
    // Other buttons, and presses outside any section, go to the base class.
    if (e->button() != Qt::LeftButton || l < 0) {
        QHeaderView::mousePressEvent(e);
        return;
    }
    // resizing_ sends the following moves and the release to the base class as well.
    if (onHandle(pos)) {
        resizing_ = true;
        QHeaderView::mousePressEvent(e);
        return;
    }
    if (filterRect(l).contains(pos)) {
        // No press is recorded, so the matching release does not count as a header click.
        grid_->d->openFilter(l);
        return;
    }
    pressed_ = l;
    pressPos_ = pos;
}

void GridHeader::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (resizing_ || pressed_ < 0) {
        QHeaderView::mouseMoveEvent(e);
        return;
    }
    // Below the drag distance nothing happens, and the press stays pending as a click.
    if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    const int col = pressed_;
    // Once a drag starts the press is cleared, so the release is not also taken as a click.
    pressed_ = -1;
    // Columns whose definition is not movable never start a drag.
    if (!grid_->d->validColumn(col) || !grid_->d->columns->columns()[col].movable)
        return;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kColumnMime), dragPayload(grid_, col, false));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect r(sectionViewportPosition(col), 0, sectionSize(col), height());
    drag->setPixmap(viewport()->grab(r));
    drag->setHotSpot(pos - r.topLeft());
    // exec blocks until the drag is dropped or cancelled.
    drag->exec(Qt::MoveAction);
}

void GridHeader::mouseReleaseEvent(QMouseEvent* e)
{
    if (resizing_) {
        resizing_ = false;
        QHeaderView::mouseReleaseEvent(e);
        return;
    }
    const int l = logicalIndexAt(e->position().toPoint());
    // A click counts only when it is released over the same section it was pressed on.
    if (pressed_ >= 0 && l == pressed_)
        grid_->d->headerClicked(l, e->modifiers());
    pressed_ = -1;
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Double-clicks reach the base class only over a handle; anywhere else they are swallowed.
    if (onHandle(e->position().toPoint()))
        QHeaderView::mouseDoubleClickEvent(e);
}

void GridHeader::dragEnterEvent(QDragEnterEvent* e)
{
    acceptColumnDrag(e, grid_);
}

void GridHeader::dragMoveEvent(QDragMoveEvent* e)
{
    acceptColumnDrag(e, grid_);
}

// Worked example: with shown sections at 0-100 and 100-200, x = 40 gives 0, x = 60 gives 1 and x =
// 260 gives 2.
int GridHeader::dropPosition(int x) const
{
    // Shown position (hidden sections skipped) before which the column goes.
    const QList<int> shown = grid_->d->shownColumns();
    for (int i = 0; i < shown.size(); ++i) {
        const int l = shown[i];
        if (x < sectionViewportPosition(l) + sectionSize(l) / 2)
            return i;
    }
    return int(shown.size());
}

void GridHeader::dropEvent(QDropEvent* e)
{
    bool fromGroups = false;
    const int col = draggedColumn(e->mimeData(), grid_, &fromGroups);
    if (col < 0) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    int to = dropPosition(e->position().toPoint().x());
    if (fromGroups) {
        // A column dragged from the group area is ungrouped before it is moved.
        grid_->ungroupColumn(col);
    } else {
        const QList<int> shown = grid_->d->shownColumns();
        const int from = int(shown.indexOf(col));
        // Taking the column out of its old place shifts later positions down by one: dragging
        // shown column 1 to before position 3 moves it to 2.
        if (from >= 0 && from < to)
            --to;
    }
    grid_->moveColumn(col, to);
}

}   // namespace grid
