#include "platform/grid/data_grid.h"
#include "platform/grid/grid_models.h"
#include "platform/settings/folders.h"
#include "platform/widgets/error_box.h"
#include "platform/xls/grid_export.h"
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <functional>

namespace grid {

namespace {

const char* const kColumnMime = "application/x-grid-column";
const int kDefaultWidth = 100;
const int kFilterButton = 14;     // width of the filter button inside a header section
const int kHandle = 4;            // half-width of a section's resize handle

QByteArray dragPayload(const DataGrid* grid, int column, bool fromGroupPanel)
{
    return QByteArray::number(quintptr(grid)) + ':' + QByteArray::number(column) + ':'
        + (fromGroupPanel ? "g" : "h");
}

// The column a drag carries, when it comes from this grid; -1 otherwise.
int draggedColumn(const QMimeData* mime, const DataGrid* grid, bool* fromGroupPanel)
{
    if (!mime || !mime->hasFormat(QLatin1String(kColumnMime)))
        return -1;
    const QList<QByteArray> parts = mime->data(QLatin1String(kColumnMime)).split(':');
    if (parts.size() != 3 || parts[0].toULongLong() != quintptr(grid))
        return -1;
    if (fromGroupPanel)
        *fromGroupPanel = parts[2] == "g";
    return parts[1].toInt();
}

// Header and group panel take only a column of their own grid.
void acceptColumnDrag(QDragMoveEvent* e, const DataGrid* grid)
{
    if (draggedColumn(e->mimeData(), grid, nullptr) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

QString cellText(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

void drawArrow(QPainter* p, const QRect& r, bool up, const QColor& color)
{
    const QPointF c = QRectF(r).center();
    QPainterPath path;
    if (up) {
        path.moveTo(c.x() - 4, c.y() + 2);
        path.lineTo(c.x() + 4, c.y() + 2);
        path.lineTo(c.x(), c.y() - 2);
    } else {
        path.moveTo(c.x() - 4, c.y() - 2);
        path.lineTo(c.x() + 4, c.y() - 2);
        path.lineTo(c.x(), c.y() + 2);
    }
    path.closeSubpath();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, color);
    p->restore();
}

} // namespace

// ---------------------------------------------------------------- parts of the widget

class GridView : public QTreeView {
public:
    explicit GridView(DataGrid* grid) : QTreeView(grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent* e) override;
    void drawRow(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    DataGrid* grid_;
};

class GridHeader : public QHeaderView {
public:
    explicit GridHeader(DataGrid* grid);

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool onHandle(const QPoint& pos) const;
    QRect filterRect(int logical) const;
    int dropPosition(int x) const;   // visual index a dropped column takes

    DataGrid* grid_;
    int pressed_ = -1;
    QPoint pressPos_;
    bool resizing_ = false;
};

class GroupPanel : public QWidget {
public:
    explicit GroupPanel(DataGrid* grid);
    QSize sizeHint() const override { return {200, 34}; }
    QSize minimumSizeHint() const override { return {50, 34}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    QList<QPair<int, QRect>> chips() const;
    int chipAt(const QPoint& pos) const;

    DataGrid* grid_;
    int pressed_ = -1;
    QPoint pressPos_;
};

class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(ColumnModel* columns, QObject* parent) : QStyledItemDelegate(parent), columns_(columns) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        if (!(index.flags() & Qt::ItemIsEditable))
            return nullptr;
        const int col = index.column();
        if (col < columns_->columns().size() && columns_->columns()[col].lookup) {
            auto* combo = new QComboBox(parent);
            combo->addItem(QString(), QVariant());
            for (const auto& row : columns_->lookupRows(col))
                combo->addItem(row.name, row.key);
            return combo;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = dynamic_cast<QComboBox*>(editor)) {
            const QString key = valueKey(index.data(CodeRole));
            for (int i = 0; i < combo->count(); ++i) {
                if (valueKey(combo->itemData(i)) == key) {
                    combo->setCurrentIndex(i);
                    return;
                }
            }
            combo->setCurrentIndex(0);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = dynamic_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentData(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    ColumnModel* columns_;
};

// ---------------------------------------------------------------- Impl

struct DataGrid::Impl {
    DataGrid* q = nullptr;
    ColumnModel* columns = nullptr;
    SortFilterModel* sorted = nullptr;
    GroupModel* groups = nullptr;
    GridView* view = nullptr;
    GridHeader* header = nullptr;
    GroupPanel* groupPanel = nullptr;
    QWidget* filterPanel = nullptr;
    QLabel* filterLabel = nullptr;

    SortFilterModel::SortKeys userSort;       // columns not grouped
    QList<int> groupCols;
    QHash<int, Qt::SortOrder> groupOrder;
    QStringList expanded;                      // group paths kept across resets

    bool validColumn(int c) const { return c >= 0 && c < columns->columns().size(); }
    QString caption(int c) const { return columns->columns()[c].headerText(); }

    SortFilterModel::SortKeys effectiveSort() const
    {
        SortFilterModel::SortKeys keys;
        for (int c : groupCols)
            keys.append({c, groupOrder.value(c, Qt::AscendingOrder)});
        for (const auto& s : userSort)
            if (!groupCols.contains(s.first))
                keys.append(s);
        return keys;
    }
    void applySort()
    {
        sorted->setSortKeys(effectiveSort());
        header->viewport()->update();
        groupPanel->update();
    }
    void applyGrouping()
    {
        groups->setGroupColumns(groupCols, [this] { sorted->setSortKeys(effectiveSort()); });
        updateShownColumns();
        groupPanel->update();
        header->viewport()->update();
    }
    void updateShownColumns()
    {
        const int n = columns->columns().size();
        for (int c = 0; c < n; ++c)
            view->setColumnHidden(c, groupCols.contains(c));
        view->setRootIsDecorated(!groupCols.isEmpty());
        updateTreePosition();
    }
    void updateTreePosition()
    {
        for (int v = 0; v < header->count(); ++v) {
            const int l = header->logicalIndex(v);
            if (!header->isSectionHidden(l)) {
                if (view->treePosition() != l)
                    view->setTreePosition(l);
                return;
            }
        }
    }
    QList<int> shownColumns() const
    {
        QList<int> out;
        for (int v = 0; v < header->count(); ++v) {
            const int l = header->logicalIndex(v);
            if (!header->isSectionHidden(l))
                out.append(l);
        }
        return out;
    }
    void updateFilterPanel()
    {
        const QString text = q->filterText();
        filterLabel->setText(text);
        filterLabel->setToolTip(text);
        filterPanel->setVisible(!text.isEmpty());
        header->viewport()->update();
    }
    void headerClicked(int col, Qt::KeyboardModifiers mods)
    {
        if (!validColumn(col))
            return;
        int at = -1;
        for (int i = 0; i < userSort.size(); ++i)
            if (userSort[i].first == col)
                at = i;
        if (mods & Qt::ControlModifier) {
            if (at >= 0)
                userSort.removeAt(at);
        } else if (mods & Qt::ShiftModifier) {
            if (at >= 0)
                userSort[at].second = userSort[at].second == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                 : Qt::AscendingOrder;
            else
                userSort.append({col, Qt::AscendingOrder});
        } else {
            const Qt::SortOrder order = at >= 0 && userSort[at].second == Qt::AscendingOrder
                ? Qt::DescendingOrder : Qt::AscendingOrder;
            userSort = {{col, order}};
        }
        applySort();
    }
    void toggleGroupOrder(int col)
    {
        groupOrder[col] = groupOrder.value(col, Qt::AscendingOrder) == Qt::AscendingOrder
            ? Qt::DescendingOrder : Qt::AscendingOrder;
        applySort();
    }
    void forEachGroup(const QModelIndex& parent, const std::function<void(const QModelIndex&)>& f) const
    {
        const int n = groups->rowCount(parent);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = groups->index(r, 0, parent);
            if (!groups->isGroup(i))
                return;
            f(i);
            forEachGroup(i, f);
        }
    }
    void saveExpanded()
    {
        expanded.clear();
        if (groupCols.isEmpty())
            return;
        forEachGroup({}, [this](const QModelIndex& i) {
            if (view->isExpanded(i))
                expanded.append(groups->groupPath(i));
        });
    }
    void restoreExpanded()
    {
        for (const QString& path : std::as_const(expanded)) {
            const QModelIndex i = groups->findGroup(path);
            if (i.isValid())
                view->setExpanded(i, true);
        }
        expanded.clear();
    }
    void openFilter(int col);
    void openCustomFilter(int col);
};

// ---------------------------------------------------------------- GridView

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
    p->fillRect(row, selected ? palette().color(QPalette::Highlight)
                              : palette().color(QPalette::Window));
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

void GridView::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    copy->setShortcut(QKeySequence::Copy);
    menu.addSeparator();
    QAction* toXls = menu.addAction(QStringLiteral("Export to Excel (.xls)..."));
    QAction* toCsv = menu.addAction(QStringLiteral("Export to CSV (.csv)..."));
    QAction* chosen = menu.exec(e->globalPos());
    if (chosen == copy) {
        grid_->copyToClipboard();
    } else if (chosen == toXls || chosen == toCsv) {
        const bool xlsFile = chosen == toXls;
        const QString suggested = settings::configFolder() + QLatin1Char('/') +
                                  (grid_->objectName().isEmpty() ? QStringLiteral("grid") : grid_->objectName()) +
                                  (xlsFile ? QStringLiteral(".xls") : QStringLiteral(".csv"));
        const QString path = QFileDialog::getSaveFileName(
            this, chosen->text().remove(QStringLiteral("...")), suggested,
            xlsFile ? QStringLiteral("Excel 97-2003 (*.xls)") : QStringLiteral("CSV (*.csv)"));
        if (!path.isEmpty()) widgets::guarded([&] { grid_->exportTo(path); }, this);
    }
    e->accept();
}

// ---------------------------------------------------------------- GridHeader

GridHeader::GridHeader(DataGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
{
    setSectionsMovable(false);          // moves go through our own drag, which can also group
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultSectionSize(kDefaultWidth);
    setMinimumSectionSize(16);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
}

QRect GridHeader::filterRect(int logical) const
{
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
    return pos.x() >= right - kHandle || (pos.x() < left + kHandle && visualIndex(l) > 0);
}

void GridHeader::paintSection(QPainter* p, const QRect& rect, int logical) const
{
    const auto* d = grid_->d;
    // The section without its label, then the label kept clear of the sort mark and the filter
    // button, elided at its end when the column is too narrow.
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    p->save();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, p, this);
    bool sortedHere = false;
    for (const auto& s : d->userSort) sortedHere = sortedHere || s.first == logical;
    const QRect label = rect.adjusted(4, 0, -(kHandle + kFilterButton + (sortedHere ? 18 : 4)), 0);
    const QString text = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
    p->setPen(palette().color(QPalette::ButtonText));
    p->drawText(label, Qt::AlignCenter, fontMetrics().elidedText(text, Qt::ElideRight, label.width()));
    p->restore();
    const QColor ink = palette().color(QPalette::ButtonText);
    // Sort marks: an arrow, with its place when several columns sort.
    const auto sort = d->userSort;
    for (int i = 0; i < sort.size(); ++i) {
        if (sort[i].first != logical)
            continue;
        QRect r(rect.right() - kHandle - kFilterButton - 14, rect.top(), 12, rect.height());
        drawArrow(p, r, sort[i].second == Qt::AscendingOrder, ink);
        if (sort.size() > 1) {
            QFont f = p->font();
            f.setPointSizeF(f.pointSizeF() * 0.7);
            p->save();
            p->setFont(f);
            p->setPen(ink);
            p->drawText(QRect(r.left() - 10, rect.top(), 10, rect.height()), Qt::AlignCenter,
                        QString::number(i + 1));
            p->restore();
        }
    }
    // Filter button.
    const QRect fr(rect.right() - kHandle - kFilterButton, rect.top() + 3, kFilterButton, rect.height() - 6);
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
    if (e->button() != Qt::LeftButton || l < 0) {
        QHeaderView::mousePressEvent(e);
        return;
    }
    if (onHandle(pos)) {
        resizing_ = true;
        QHeaderView::mousePressEvent(e);
        return;
    }
    if (filterRect(l).contains(pos)) {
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
    if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    const int col = pressed_;
    pressed_ = -1;
    if (!grid_->d->validColumn(col) || !grid_->d->columns->columns()[col].movable)
        return;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kColumnMime), dragPayload(grid_, col, false));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const QRect r(sectionViewportPosition(col), 0, sectionSize(col), height());
    drag->setPixmap(viewport()->grab(r));
    drag->setHotSpot(pos - r.topLeft());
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
    if (pressed_ >= 0 && l == pressed_)
        grid_->d->headerClicked(l, e->modifiers());
    pressed_ = -1;
}

void GridHeader::mouseDoubleClickEvent(QMouseEvent* e)
{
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
        grid_->ungroupColumn(col);
    } else {
        const QList<int> shown = grid_->d->shownColumns();
        const int from = int(shown.indexOf(col));
        if (from >= 0 && from < to)
            --to;
    }
    grid_->moveColumn(col, to);
}

// ---------------------------------------------------------------- GroupPanel

GroupPanel::GroupPanel(DataGrid* grid) : QWidget(grid), grid_(grid)
{
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Mid).lighter(150));
    setPalette(pal);
}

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
    if (list.isEmpty()) {
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Drag a column header here to group by that column"));
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        const auto& [col, r] = list[i];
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
        drawArrow(&p, QRect(r.right() - 16, r.top(), 12, r.height()),
                  grid_->d->groupOrder.value(col, Qt::AscendingOrder) == Qt::AscendingOrder,
                  palette().color(QPalette::ButtonText));
    }
}

void GroupPanel::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton ? chipAt(e->position().toPoint()) : -1;
    pressPos_ = e->position().toPoint();
}

void GroupPanel::mouseMoveEvent(QMouseEvent* e)
{
    if (pressed_ < 0
        || (e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
        return;
    const int col = pressed_;
    pressed_ = -1;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kColumnMime), dragPayload(grid_, col, true));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    for (const auto& [c, r] : chips())
        if (c == col) {
            drag->setPixmap(grab(r));
            drag->setHotSpot(pressPos_ - r.topLeft());
        }
    // Dropped anywhere but a target of this grid: the column leaves the grouping.
    QPointer<DataGrid> grid = grid_;
    if (drag->exec(Qt::MoveAction) == Qt::IgnoreAction && grid)
        grid->ungroupColumn(col);
}

void GroupPanel::mouseReleaseEvent(QMouseEvent* e)
{
    if (pressed_ >= 0 && chipAt(e->position().toPoint()) == pressed_)
        grid_->d->toggleGroupOrder(pressed_);
    pressed_ = -1;
}

void GroupPanel::dragEnterEvent(QDragEnterEvent* e)
{
    acceptColumnDrag(e, grid_);
}

void GroupPanel::dragMoveEvent(QDragMoveEvent* e)
{
    acceptColumnDrag(e, grid_);
}

void GroupPanel::dropEvent(QDropEvent* e)
{
    bool fromGroups = false;
    const int col = draggedColumn(e->mimeData(), grid_, &fromGroups);
    if (col < 0) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    if (!fromGroups)
        grid_->groupByColumn(col);
}

// ---------------------------------------------------------------- filter list and dialog

namespace {

class FilterPopup : public QFrame {
public:
    FilterPopup(DataGrid* grid, int column) : QFrame(nullptr, Qt::Popup), grid_(grid), column_(column)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        setObjectName(QStringLiteral("filterList"));
        list_ = new QListWidget(this);
        list_->setUniformItemSizes(true);
        layout->addWidget(list_);

        for (const char* s : {"(All)", "(Custom...)", "(Blanks)", "(NonBlanks)"})
            list_->addItem(QString::fromLatin1(s));
        const std::optional<ColumnFilter> current = grid->filter(column);
        const bool byValues = current && current->kind == ColumnFilter::Kind::Values;
        const QVariantList values = grid->filterValues(column);
        values_ = values;
        for (const QVariant& v : values) {
            auto* item = new QListWidgetItem(valueText(v), list_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(byValues && current->valueKeys.contains(valueKey(v)) ? Qt::Checked
                                                                                    : Qt::Unchecked);
        }
        QObject::connect(list_, &QListWidget::itemPressed, this,
                         [this](QListWidgetItem* item) { pressedState_ = item->checkState(); });
        QObject::connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { clicked(item); });
        QObject::connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { applyChecks(); });
    }

private:
    void clicked(QListWidgetItem* item)
    {
        const int row = list_->row(item);
        QPointer<DataGrid> grid = grid_;
        const int col = column_;
        switch (row) {
        case 0: close(); grid->clearFilter(col); return;
        case 1:
            close();
            grid->showCustomFilter(col);
            return;
        case 2: close(); grid->setBlanksFilter(col, true); return;
        case 3: close(); grid->setBlanksFilter(col, false); return;
        default:
            // A click on the text toggles as a click on the box does.
            if (item->checkState() == pressedState_)
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
    }
    void applyChecks()
    {
        QVariantList accepted;
        for (int i = 4; i < list_->count(); ++i)
            if (list_->item(i)->checkState() == Qt::Checked)
                accepted.append(values_[i - 4]);
        if (accepted.isEmpty())
            grid_->clearFilter(column_);
        else
            grid_->setValueFilter(column_, accepted);
    }

    QPointer<DataGrid> grid_;
    int column_;
    QListWidget* list_;
    QVariantList values_;
    Qt::CheckState pressedState_ = Qt::Unchecked;
};

struct OpName {
    FilterOp op;
    const char* text;
};
const OpName kOps[] = {
    {FilterOp::Equals, "equals"},
    {FilterOp::NotEquals, "does not equal"},
    {FilterOp::Less, "is less than"},
    {FilterOp::Greater, "is greater than"},
    {FilterOp::Contains, "contains"},
    {FilterOp::BeginsWith, "begins with"},
};

} // namespace

void DataGrid::Impl::openFilter(int col)
{
    if (!validColumn(col))
        return;
    auto* popup = new FilterPopup(q, col);
    const int x = header->sectionViewportPosition(col);
    QPoint at = header->viewport()->mapToGlobal(QPoint(x, header->height()));
    popup->resize(std::max(header->sectionSize(col), 220), 300);
    if (QScreen* s = q->screen()) {
        const QRect avail = s->availableGeometry();
        at.setX(std::min(at.x(), avail.right() - popup->width()));
        at.setY(std::min(at.y(), avail.bottom() - popup->height()));
    }
    popup->move(at);
    popup->show();
}

void DataGrid::Impl::openCustomFilter(int col)
{
    QDialog dlg(q);
    dlg.setWindowTitle(QStringLiteral("Custom Filter"));
    auto* layout = new QGridLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Show rows where: ") + caption(col), &dlg), 0, 0, 1, 2);
    const QVariantList values = q->filterValues(col);
    const ColumnFilter current = sorted->filters().value(col);
    const bool hasCustom = sorted->filters().contains(col) && current.kind == ColumnFilter::Kind::Custom;

    auto makeRow = [&](int row, bool optional, const std::optional<FilterCondition>& cond) {
        auto* op = new QComboBox(&dlg);
        if (optional)
            op->addItem(QString(), -1);
        for (const auto& o : kOps)
            op->addItem(QString::fromLatin1(o.text), int(o.op));
        auto* value = new QComboBox(&dlg);
        value->setEditable(true);
        for (int i = 0; i < values.size() && i < 2000; ++i)
            value->addItem(valueText(values[i]));
        value->setCurrentText(QString());
        if (cond) {
            op->setCurrentIndex(op->findData(int(cond->op)));
            value->setCurrentText(valueText(cond->value));
        }
        layout->addWidget(op, row, 0);
        layout->addWidget(value, row, 1);
        return std::make_pair(op, value);
    };
    const auto first = makeRow(1, false, hasCustom ? std::optional<FilterCondition>(current.first) : std::nullopt);
    auto* andButton = new QRadioButton(QStringLiteral("And"), &dlg);
    auto* orButton = new QRadioButton(QStringLiteral("Or"), &dlg);
    (hasCustom && current.orJoin ? orButton : andButton)->setChecked(true);
    auto* joins = new QHBoxLayout;
    joins->addWidget(andButton);
    joins->addWidget(orButton);
    joins->addStretch();
    layout->addLayout(joins, 2, 0, 1, 2);
    const auto second = makeRow(3, true, hasCustom ? current.second : std::nullopt);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons, 4, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const FilterCondition a{FilterOp(first.first->currentData().toInt()), first.second->currentText()};
    std::optional<FilterCondition> b;
    if (second.first->currentData().toInt() >= 0)
        b = FilterCondition{FilterOp(second.first->currentData().toInt()), second.second->currentText()};
    q->setCustomFilter(col, a, b, orButton->isChecked());
}

// ---------------------------------------------------------------- DataGrid

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), d(new Impl)
{
    d->q = this;
    d->columns = new ColumnModel(this);
    d->sorted = new SortFilterModel(this);
    d->sorted->setSourceModel(d->columns);
    d->groups = new GroupModel(this);
    d->groups->setSourceModel(d->sorted);

    d->groupPanel = new GroupPanel(this);
    d->groupPanel->setObjectName(QStringLiteral("groupByPanel"));
    d->view = new GridView(this);
    d->header = new GridHeader(this);
    d->view->setHeader(d->header);
    d->view->setModel(d->groups);
    d->view->setUniformRowHeights(true);
    d->view->setRootIsDecorated(false);
    d->view->setAlternatingRowColors(true);
    d->view->setAllColumnsShowFocus(true);
    d->view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    d->view->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    d->view->setSortingEnabled(false);
    d->view->setItemDelegate(new CellDelegate(d->columns, d->view));

    d->filterPanel = new QWidget(this);
    d->filterPanel->setObjectName(QStringLiteral("filterPanel"));
    auto* fl = new QHBoxLayout(d->filterPanel);
    fl->setContentsMargins(4, 2, 4, 2);
    auto* clear = new QToolButton(d->filterPanel);
    clear->setObjectName(QStringLiteral("clearFilterButton"));
    clear->setText(QStringLiteral("\u2715"));
    clear->setToolTip(QStringLiteral("Clear filter"));
    clear->setAutoRaise(true);
    d->filterLabel = new QLabel(d->filterPanel);
    d->filterLabel->setObjectName(QStringLiteral("filterText"));
    d->filterLabel->setTextFormat(Qt::PlainText);
    fl->addWidget(clear);
    fl->addWidget(d->filterLabel, 1);
    d->filterPanel->hide();
    connect(clear, &QToolButton::clicked, this, &DataGrid::clearFilters);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->groupPanel);
    layout->addWidget(d->view, 1);
    layout->addWidget(d->filterPanel);

    connect(d->groups, &QAbstractItemModel::modelAboutToBeReset, this, [this] { d->saveExpanded(); });
    connect(d->groups, &QAbstractItemModel::modelReset, this, [this] { d->restoreExpanded(); });
    connect(d->header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!d->validColumn(logical))
            return;
        const int min = d->columns->columns()[logical].minWidth;
        if (min > 0 && size < min && !d->header->isSectionHidden(logical))
            d->header->resizeSection(logical, min);
    });
    connect(d->header, &QHeaderView::sectionMoved, this, [this] { d->updateTreePosition(); });
}

DataGrid::~DataGrid()
{
    delete d;
}

void DataGrid::setColumns(const ColumnDefs& columns)
{
    d->userSort.clear();
    d->groupCols.clear();
    d->groupOrder.clear();
    d->sorted->clearFilters();
    d->groups->setGroupColumns({}, [this] { d->sorted->setSortKeys({}); });
    d->columns->setColumns(columns);
    for (int v = 0; v < d->header->count(); ++v)
        if (d->header->logicalIndex(v) != v)
            d->header->moveSection(d->header->visualIndex(v), v);
    for (int c = 0; c < columns.size(); ++c) {
        const ColumnDef& def = columns[c];
        d->view->setColumnHidden(c, false);
        int w = def.width > 0 ? def.width : kDefaultWidth;
        if (def.minWidth > 0)
            w = std::max(w, def.minWidth);
        d->header->resizeSection(c, w);
    }
    d->updateShownColumns();
    d->updateFilterPanel();
    d->groupPanel->update();
}

const ColumnDefs& DataGrid::columns() const
{
    return d->columns->columns();
}

void DataGrid::setSource(QAbstractItemModel* source)
{
    d->columns->setSource(source);
}

QAbstractItemModel* DataGrid::source() const
{
    return d->columns->source();
}

void DataGrid::setLookupSource(const QString& name, QAbstractItemModel* model)
{
    d->columns->setLookupSource(name, model);
}

namespace {

// Every row of the tree, groups expanded, in shown order.
void walk(const QAbstractItemModel* m, const QModelIndex& parent,
          const std::function<void(const QModelIndex&)>& f)
{
    const int n = m->rowCount(parent);
    for (int r = 0; r < n; ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        f(i);
        if (i.data(IsGroupRole).toBool())
            walk(m, i, f);
    }
}

} // namespace

int DataGrid::shownRowCount() const
{
    if (d->groupCols.isEmpty())
        return d->groups->rowCount();
    int n = 0;
    walk(d->groups, {}, [&n](const QModelIndex&) { ++n; });
    return n;
}

GridSnapshot DataGrid::snapshot() const
{
    GridSnapshot s;
    const QList<int> shown = d->shownColumns();
    for (int c : shown)
        s.captions.append(d->caption(c));
    const QAbstractItemModel* m = d->groups;
    walk(m, {}, [&](const QModelIndex& i) {
        ShownRow row;
        if (i.data(IsGroupRole).toBool()) {
            row.isGroup = true;
            row.level = i.data(LevelRole).toInt();
            row.groupText = i.data(GroupTextRole).toString();
        } else {
            row.values.reserve(shown.size());
            for (int c : shown)
                row.values.append(m->index(i.row(), c, i.parent()).data(ValueRole));
        }
        s.rows.append(std::move(row));
    });
    return s;
}

QString DataGrid::copyText() const
{
    const QItemSelectionModel* sel = d->view->selectionModel();
    if (!sel || !sel->hasSelection())
        return QString();
    const QList<int> shown = d->shownColumns();
    const QAbstractItemModel* m = d->groups;
    QList<QPair<QModelIndex, QList<int>>> rows;
    QSet<int> used;
    walk(m, {}, [&](const QModelIndex& i) {
        QList<int> cols;
        for (int c : shown)
            if (sel->isSelected(m->index(i.row(), c, i.parent())))
                cols.append(c);
        if (i.data(IsGroupRole).toBool() && sel->isSelected(i))
            cols.append(-1);
        if (!cols.isEmpty()) {
            for (int c : cols)
                used.insert(c);
            rows.append({i, cols});
        }
    });
    if (rows.isEmpty())
        return QString();
    QList<int> columns;
    for (int c : shown)
        if (used.contains(c))
            columns.append(c);
    QStringList lines;
    QStringList captions;
    for (int c : columns)
        captions.append(cellText(d->caption(c)));
    lines.append(captions.join(QLatin1Char('\t')));
    for (const auto& [i, cols] : rows) {
        if (i.data(IsGroupRole).toBool()) {
            lines.append(cellText(i.data(GroupTextRole).toString()));
            continue;
        }
        QStringList cells;
        for (int c : columns)
            cells.append(cols.contains(c)
                             ? cellText(m->index(i.row(), c, i.parent()).data(Qt::DisplayRole).toString())
                             : QString());
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DataGrid::exportTo(const QString& path) const
{
    xls::writeSnapshot(snapshot(), path, xls::formatOfPath(path));
}

void DataGrid::copyToClipboard() const
{
    const QString text = copyText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void DataGrid::sortByColumn(int column, Qt::SortOrder order, bool addToSort)
{
    if (!d->validColumn(column))
        return;
    if (d->groupCols.contains(column)) {
        d->groupOrder[column] = order;
        d->applySort();
        return;
    }
    if (addToSort) {
        bool found = false;
        for (auto& s : d->userSort)
            if (s.first == column) {
                s.second = order;
                found = true;
            }
        if (!found)
            d->userSort.append({column, order});
    } else {
        d->userSort = {{column, order}};
    }
    d->applySort();
}

void DataGrid::clearSort()
{
    d->userSort.clear();
    d->applySort();
}

QList<QPair<int, Qt::SortOrder>> DataGrid::sortColumns() const
{
    return d->userSort;
}

void DataGrid::groupByColumn(int column)
{
    if (!d->validColumn(column) || d->groupCols.contains(column))
        return;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (int i = 0; i < d->userSort.size(); ++i)
        if (d->userSort[i].first == column) {
            order = d->userSort[i].second;
            d->userSort.removeAt(i);
            break;
        }
    d->groupOrder[column] = order;
    d->groupCols.append(column);
    d->applyGrouping();
}

void DataGrid::ungroupColumn(int column)
{
    if (!d->groupCols.contains(column))
        return;
    d->groupCols.removeAll(column);
    d->groupOrder.remove(column);
    d->applyGrouping();
}

QList<int> DataGrid::groupColumns() const
{
    return d->groupCols;
}

void DataGrid::setFilter(int column, const ColumnFilter& filter)
{
    if (!d->validColumn(column))
        return;
    d->sorted->setFilter(column, filter);
    d->updateFilterPanel();
}

void DataGrid::setValueFilter(int column, const QVariantList& acceptedValues)
{
    ColumnFilter f;
    f.kind = ColumnFilter::Kind::Values;
    f.values = acceptedValues;
    setFilter(column, f);
}

void DataGrid::setBlanksFilter(int column, bool blanks)
{
    ColumnFilter f;
    f.kind = blanks ? ColumnFilter::Kind::Blanks : ColumnFilter::Kind::NonBlanks;
    setFilter(column, f);
}

void DataGrid::setCustomFilter(int column, const FilterCondition& first,
                               const std::optional<FilterCondition>& second, bool orJoin)
{
    ColumnFilter f;
    f.kind = ColumnFilter::Kind::Custom;
    f.first = first;
    f.second = second;
    f.orJoin = orJoin;
    setFilter(column, f);
}

void DataGrid::clearFilter(int column)
{
    d->sorted->clearFilter(column);
    d->updateFilterPanel();
}

void DataGrid::clearFilters()
{
    d->sorted->clearFilters();
    d->updateFilterPanel();
}

QString DataGrid::filterText() const
{
    const auto& filters = d->sorted->filters();
    QList<int> cols = filters.keys();
    std::sort(cols.begin(), cols.end());
    QStringList parts;
    for (int c : cols)
        if (d->validColumn(c))
            parts.append(filters.value(c).describe(d->caption(c)));
    return parts.join(QLatin1String(" and "));
}

std::optional<ColumnFilter> DataGrid::filter(int column) const
{
    const auto& filters = d->sorted->filters();
    auto it = filters.constFind(column);
    if (it == filters.constEnd())
        return std::nullopt;
    return *it;
}

void DataGrid::showFilterList(int column)
{
    d->openFilter(column);
}

void DataGrid::showCustomFilter(int column)
{
    if (d->validColumn(column))
        d->openCustomFilter(column);
}

QVariantList DataGrid::filterValues(int column) const
{
    return d->sorted->distinctValues(column);
}

void DataGrid::moveColumn(int column, int toShownPosition)
{
    if (!d->validColumn(column) || !d->columns->columns()[column].movable)
        return;
    const QList<int> shown = d->shownColumns();
    const int from = d->header->visualIndex(column);
    int to;
    if (shown.isEmpty() || toShownPosition >= shown.size() - (shown.contains(column) ? 1 : 0)) {
        to = d->header->count() - 1;
    } else {
        QList<int> others = shown;
        others.removeAll(column);
        const int target = others[std::max(0, toShownPosition)];
        to = d->header->visualIndex(target);
        if (from < to)
            --to;
    }
    if (from != to)
        d->header->moveSection(from, to);
    d->updateTreePosition();
}

QTreeView* DataGrid::view() const
{
    return d->view;
}

} // namespace grid
