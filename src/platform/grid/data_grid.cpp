/*
 * Builds the grid widget: a column model feeds a sort/filter model, which feeds a group model
 * shown in a tree view with its own header. A group-by panel sits above the view and a filter
 * summary panel below it. Public calls change sorting, grouping, filters and column order in the
 * Impl held by d, whose apply and update helpers push that state into the models. Header resize
 * and move signals, plus the column model's resets and data changes, keep user-sized columns,
 * minimum widths and fitted widths in step. Snapshots and copied text walk the group model with
 * every group expanded, so output follows the shown order.
 */
#include "platform/grid/data_grid_p.h"
#include <QClipboard>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace grid {

using namespace table;

using namespace detail;
using namespace table::detail;

namespace detail {

QByteArray dragPayload(const DataGrid* grid, int column, bool fromGroupPanel)
{
    // The payload is "address:column:g" from the group panel or ":h" from the header. A grid at
    // address 4096 dragging column 3 from its header gives "4096:3:h"; the address ties the drag
    // to this grid.
    return QByteArray::number(quintptr(grid)) + ':' + QByteArray::number(column) + ':' + (fromGroupPanel ? "g" : "h");
}

int draggedColumn(const QMimeData* mime, const DataGrid* grid, bool* fromGroupPanel)
{
    if (!mime || !mime->hasFormat(QLatin1String(kColumnMime)))
        return -1;
    const QList<QByteArray> parts = mime->data(QLatin1String(kColumnMime)).split(':');
    // A payload from another grid, or one without exactly three parts, gives -1.
    if (parts.size() != 3 || parts[0].toULongLong() != quintptr(grid))
        return -1;
    if (fromGroupPanel)
        *fromGroupPanel = parts[2] == "g";
    return parts[1].toInt();
}

void acceptColumnDrag(QDragMoveEvent* e, const DataGrid* grid)
{
    if (draggedColumn(e->mimeData(), grid, nullptr) >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void drawArrow(QPainter* p, const QRect& r, bool up, const QColor& color)
{
    // A triangle 8 px wide and 4 px high, centred in r, pointing up or down.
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
    // save and restore keep the antialiasing hint from leaking into the caller's painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path, color);
    p->restore();
}

}   // namespace detail

namespace {

QString cellText(QString s)
{
    // Tabs and line breaks become blanks so one cell cannot break the tab-separated lines that
    // copyText builds.
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

}   // namespace

DataGrid::DataGrid(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    // The view shows only the last model of the chain columns → sorted → groups, so sorting and
    // filtering happen beneath grouping.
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
    // The view's own header sorting stays off; sorting goes through sortByColumn and the models.
    d->view->setSortingEnabled(false);
    d->view->setItemDelegate(new CellDelegate(d->columns, d->view));

    d->filterPanel = new QWidget(this);
    d->filterPanel->setObjectName(QStringLiteral("filterPanel"));
    auto* fl = new QHBoxLayout(d->filterPanel);
    fl->setContentsMargins(4, 2, 4, 2);
    auto* clear = new QToolButton(d->filterPanel);
    clear->setObjectName(QStringLiteral("clearFilterButton"));
    clear->setText(QStringLiteral("\u2715"));
    clear->setToolTip(QStringLiteral("ล้างตัวกรอง"));
    clear->setAutoRaise(true);
    d->filterLabel = new QLabel(d->filterPanel);
    d->filterLabel->setObjectName(QStringLiteral("filterText"));
    d->filterLabel->setTextFormat(Qt::PlainText);
    fl->addWidget(clear);
    fl->addWidget(d->filterLabel, 1);
    d->filterPanel->hide();
    // The clear button removes every filter at once.
    connect(clear, &QToolButton::clicked, this, &DataGrid::clearFilters);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d->groupPanel);
    layout->addWidget(d->view, 1);
    layout->addWidget(d->filterPanel);

    // Expanded groups are saved before the group model resets and restored after it.
    connect(d->groups, &QAbstractItemModel::modelAboutToBeReset, this, [this] { d->saveExpanded(); });
    connect(d->groups, &QAbstractItemModel::modelReset, this, [this] { d->restoreExpanded(); });
    // A resize below the column's minimum width is pushed back up to it, unless the column is
    // hidden.
    connect(d->header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!d->validColumn(logical))
            return;
        const int min = d->columns->columns()[logical].minWidth;
        if (min > 0 && size < min && !d->header->isSectionHidden(logical))
            d->header->resizeSection(logical, min);
    });
    // When the header reports userResizing, the column joins userSized, and layoutColumns then
    // leaves its width alone.
    connect(d->header, &QHeaderView::sectionResized, this, [this](int logical) {
        if (d->header->userResizing())
            d->userSized.insert(logical);
    });
    connect(d->header, &QHeaderView::sectionMoved, this, [this] { d->updateTreePosition(); });
    // While fitting is set, a batch of resizes is under way, and geometries are refreshed once at
    // its end instead of once per column.
    connect(d->header, &QHeaderView::sectionResized, d->view, [this] {
        if (!d->fitting)
            d->view->refreshGeometries();
    });
    // A reset column model refits every column.
    connect(d->columns, &QAbstractItemModel::modelReset, this, [this] { d->fitColumns(); });
    // names a lookup finds once its list is read, or an edit: measured again once they settle
    connect(d->columns, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from) {
        // Only changes starting within the sampled rows matter. A burst of changes queues just one
        // refit, which runs once control returns to the event loop.
        if (d->refitQueued || from.row() >= kWidthSampleRows)
            return;
        d->refitQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                d->refitQueued = false;
                d->fitColumns();
            },
            Qt::QueuedConnection);
    });
}

DataGrid::~DataGrid()
{
    // The view, its header and the group panel read d while they are hidden and deleted, and
    // the models' last signals reach slots that use it: all of them go while d still stands.
    while (!children().isEmpty())
        delete children().constLast();
}

void DataGrid::setColumns(const ColumnDefs& columns)
{
    // All per-column state is dropped first, because its indices refer to the old column set.
    d->userSort.clear();
    d->groupCols.clear();
    d->hiddenCols.clear();
    d->groupOrder.clear();
    d->userSized.clear();
    d->sorted->clearFilters();
    d->groups->setGroupColumns({}, [this] { d->sorted->setSortKeys({}); });
    d->columns->setColumns(columns);
    // Puts every section back at its own logical position, undoing moves made under the old
    // columns. If column 0 is shown third, it is moved back to visual position 0.
    for (int v = 0; v < d->header->count(); ++v)
        if (d->header->logicalIndex(v) != v)
            d->header->moveSection(d->header->visualIndex(v), v);
    // Declared widths are multiplied by this scale: width 100 at scale 1.2 becomes 120.
    const double scale = d->widthScale();
    {
        // every resize would lay the view out again, and with it ask the header's height over
        // all columns: the fit below does that once
        const QScopedValueRollback<bool> sizing(d->fitting, true);
        for (int c = 0; c < columns.size(); ++c) {
            const ColumnDef& def = columns[c];
            // Every new column starts shown and at its declared width, raised to its minimum;
            // fitColumns then measures and lays them out.
            d->view->setColumnHidden(c, false);
            int w = def.width > 0 ? def.width : kDefaultWidth;
            if (def.minWidth > 0)
                w = std::max(w, def.minWidth);
            d->header->resizeSection(c, int(std::lround(w * scale)));
        }
    }
    d->updateShownColumns();
    d->fitColumns();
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
void walk(const QAbstractItemModel* m, const QModelIndex& parent, const std::function<void(const QModelIndex&)>& f)
{
    const int n = m->rowCount(parent);
    for (int r = 0; r < n; ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        f(i);
        if (i.data(IsGroupRole).toBool())
            walk(m, i, f);
    }
}

}   // namespace

int DataGrid::shownRowCount() const
{
    // Without grouping, the top-level row count is every row. With grouping, the walk also counts
    // group rows.
    if (d->groupCols.isEmpty())
        return d->groups->rowCount();
    int n = 0;
    walk(d->groups, {}, [&n](const QModelIndex&) { ++n; });
    return n;
}

namespace {

// The rows of `m` in shown order (every group expanded) over `columns`; group rows only when
// `withGroups`.
GridSnapshot snapshotOf(const QAbstractItemModel* m, const QList<int>& columns, QStringList captions, bool withGroups)
{
    GridSnapshot s;
    s.captions = std::move(captions);
    // Data rows keep ValueRole values rather than display text. Group rows carry only their level
    // and text, and are skipped when withGroups is false.
    walk(m, {}, [&](const QModelIndex& i) {
        ShownRow row;
        if (i.data(IsGroupRole).toBool()) {
            if (!withGroups)
                return;
            row.isGroup = true;
            row.level = i.data(LevelRole).toInt();
            row.groupText = i.data(GroupTextRole).toString();
        } else {
            row.values.reserve(columns.size());
            for (int c : columns)
                row.values.append(m->index(i.row(), c, i.parent()).data(ValueRole));
        }
        s.rows.append(std::move(row));
    });
    return s;
}

}   // namespace

GridSnapshot DataGrid::snapshot() const
{
    const QList<int> shown = d->shownColumns();
    QStringList captions;
    for (int c : shown)
        captions.append(d->caption(c));
    // snapshot covers the shown columns with group rows; dataSnapshot below covers dataColumns and
    // skips group rows.
    return snapshotOf(d->groups, shown, captions, true);
}

GridSnapshot DataGrid::dataSnapshot() const
{
    const QList<int> columns = d->dataColumns();
    QStringList captions;
    for (int c : columns)
        captions.append(d->caption(c));
    return snapshotOf(d->groups, columns, captions, false);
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
    // A row counts as selected when any of its shown cells is selected.
    const auto rowSelected = [&](const QModelIndex& i) {
        return std::any_of(shown.begin(), shown.end(),
                           [&](int c) { return sel->isSelected(m->index(i.row(), c, i.parent())); });
    };
    walk(m, {}, [&](const QModelIndex& i) {
        if (i.data(IsGroupRole).toBool())
            return;
        QList<int> cols;
        // a chosen group row stands for every data row beneath it, whole
        bool inChosenGroup = false;
        // Every ancestor is checked, so selecting an outer group copies the data rows of all
        // groups beneath it.
        for (QModelIndex p = i.parent(); p.isValid() && !inChosenGroup; p = p.parent())
            inChosenGroup = rowSelected(p);
        for (int c : shown)
            if (inChosenGroup || sel->isSelected(m->index(i.row(), c, i.parent())))
                cols.append(c);
        // Grouped columns join only rows that already copy a cell, because cols is still empty
        // when nothing was selected.
        for (int c : d->groupCols)
            if (!cols.isEmpty())
                cols.append(c);
        if (!cols.isEmpty()) {
            for (int c : cols)
                used.insert(c);
            rows.append({i, cols});
        }
    });
    if (rows.isEmpty())
        return QString();
    // the columns the grid is grouped by go with every copied row: a group row is not data
    QList<int> columns;
    // Columns follow dataColumns order, not selection order. A column that any row uses appears on
    // every line, empty where that row did not select it. If row A selects columns 1 and 2 and row
    // B selects 2, both lines have two cells and B's first is empty.
    for (int c : d->dataColumns())
        if (used.contains(c) || d->groupCols.contains(c))
            columns.append(c);
    QStringList lines;
    QStringList captions;
    for (int c : columns)
        captions.append(cellText(d->caption(c)));
    lines.append(captions.join(QLatin1Char('\t')));
    for (const auto& [i, cols] : rows) {
        QStringList cells;
        for (int c : columns)
            cells.append(cols.contains(c) ? cellText(m->index(i.row(), c, i.parent()).data(Qt::DisplayRole).toString())
                                          : QString());
        lines.append(cells.join(QLatin1Char('\t')));
    }
    // The caption line comes first; every line, the last included, ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void DataGrid::copyToClipboard() const
{
    const QString text = copyText();
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
        return;
    }
    // the clipboard keeps what it held; say why, where the user is looking
    const QModelIndex at = d->view->currentIndex();
    const QRect cell = at.isValid() ? d->view->visualRect(at) : QRect();
    const QPoint where = cell.isValid() && d->view->viewport()->rect().contains(cell.center())
        ? cell.bottomLeft()
        : d->view->viewport()->rect().topLeft() + QPoint(8, 8);
    QToolTip::showText(d->view->viewport()->mapToGlobal(where), QString::fromUtf8(kNothingCopied), d->view->viewport());
}

void DataGrid::sortByColumn(int column, Qt::SortOrder order, bool addToSort)
{
    if (!d->validColumn(column))
        return;
    // A grouped column sets the direction of its groups instead of joining userSort.
    if (d->groupCols.contains(column)) {
        d->groupOrder[column] = order;
        d->applySort();
        return;
    }
    // addToSort updates or appends this column's key and keeps the others. Without it, the column
    // becomes the only key.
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
    // A column that was a sort key leaves userSort and keeps its direction as its group order;
    // otherwise its groups ascend.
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

void DataGrid::setCustomFilter(int column, const FilterCondition& first, const std::optional<FilterCondition>& second,
                               bool orJoin)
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
    // Filters are described in column order and joined with a fixed separator. Filters on columns
    // that no longer exist are skipped.
    QList<int> cols = filters.keys();
    std::sort(cols.begin(), cols.end());
    QStringList parts;
    for (int c : cols)
        if (d->validColumn(c))
            parts.append(filters.value(c).describe(d->caption(c)));
    return parts.join(QStringLiteral(" และ "));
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
    // Columns marked not movable, and invalid indices, are ignored.
    if (!d->validColumn(column) || !d->columns->columns()[column].movable)
        return;
    const QList<int> shown = d->shownColumns();
    const int from = d->header->visualIndex(column);
    int to;
    // toShownPosition counts among the other shown columns; a position at or past their end moves
    // the column to the last visual place. With shown [A,B,C], moving A to 1: others are [B,C],
    // the target is C at visual 2, and from < to lowers that to 1, so A lands between B and C.
    if (shown.isEmpty() || toShownPosition >= shown.size() - (shown.contains(column) ? 1 : 0)) {
        to = d->header->count() - 1;
    } else {
        QList<int> others = shown;
        others.removeAll(column);
        // A negative position clamps to the front.
        const int target = others[std::max(0, toShownPosition)];
        to = d->header->visualIndex(target);
        if (from < to)
            --to;
    }
    if (from != to)
        d->header->moveSection(from, to);
    d->updateTreePosition();
}

void DataGrid::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // A new font changes every text's width, so all columns are measured again.
    if (e->type() == QEvent::FontChange)
        d->fitColumns();
}

void DataGrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // a wider window (a larger screen) shares out more room, once the view has its size
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Runs queued, so the viewport already has its new width. Columns are laid out again
            // only when that width differs from the width of the last layout, so repeated events
            // at one width cost nothing.
            if (d->view->viewport()->width() != d->laidOutWidth)
                d->layoutColumns();
        },
        Qt::QueuedConnection);
}

void DataGrid::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    d->fitColumns();   // the font it is shown in is settled now
}

QTreeView* DataGrid::view() const
{
    return d->view;
}

}   // namespace grid
