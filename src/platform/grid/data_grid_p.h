#pragma once
// The parts of a DataGrid: shared by its own files only.
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_models.h"
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

class QDragMoveEvent;
class QMimeData;

namespace grid {

// A tooltip of a value from the server: Qt shows one that looks like markup as rich text, so
// such a value goes escaped and shows as written.
inline QString plainTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

namespace detail {

inline constexpr const char* kColumnMime = "application/x-grid-column";
inline constexpr int kDefaultWidth = 100;
inline constexpr int kFilterButton = 14;   // width of the filter button inside a header section
inline constexpr int kHandle = 4;   // half-width of a section's resize handle
inline constexpr int kWidthSampleRows = 500;   // rows read to find what a column must show whole
inline constexpr int kHeaderLines = 3;   // a long caption wraps onto at most this many lines
// What Ctrl+C says when no row was chosen.
inline constexpr const char* kNothingCopied = "ไม่ได้คัดลอก: ยังไม่ได้เลือกแถว คลิกแถวที่ต้องการก่อนกด Ctrl+C";

QByteArray dragPayload(const DataGrid* grid, int column, bool fromGroupPanel);
// The column a drag carries, when it comes from this grid; -1 otherwise.
int draggedColumn(const QMimeData* mime, const DataGrid* grid, bool* fromGroupPanel);
// Header and group panel take only a column of their own grid.
void acceptColumnDrag(QDragMoveEvent* e, const DataGrid* grid);
void drawArrow(QPainter* p, const QRect& r, bool up, const QColor& color);

}   // namespace detail

class GridView : public QTreeView {
public:
    explicit GridView(DataGrid* grid) : QTreeView(grid), grid_(grid) { }
    void refreshGeometries() { updateGeometries(); }   // the header's height follows its captions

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
    QSize sizeHint() const override;
    bool userResizing() const { return resizing_; }   // a section's edge being dragged
    // Widens a sorted column whose caption the sort mark would cut, by what it lacks.
    void keepSortedCaptionsWhole();

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override;
    bool viewportEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool onHandle(const QPoint& pos) const;
    QRect labelRect(const QRect& section, int logical) const;
    QString captionOf(int logical) const;
    QRect filterRect(int logical) const;
    int dropPosition(int x) const;   // visual index a dropped column takes

    DataGrid* grid_;
    int pressed_ = -1;
    QPoint pressPos_;
    bool resizing_ = false;
    // How many lines each caption wraps to at its label's width: the view asks the height after
    // every resize, and wrapping Thai text is the costly part, so a section is measured again
    // only when its width, caption or the font changed.
    struct CaptionLines {
        int width = -1;
        QString caption;
        int lines = 1;
    };
    mutable QList<CaptionLines> captionLines_;
    mutable QFont linesFont_;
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
    CellDelegate(table::ColumnModel* columns, QObject* parent) : QStyledItemDelegate(parent), columns_(columns) { }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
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
            const QString key = table::valueKey(index.data(table::CodeRole));
            for (int i = 0; i < combo->count(); ++i) {
                if (table::valueKey(combo->itemData(i)) == key) {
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

    // A cell too narrow for its text shows the whole text when hovered.
    bool helpEvent(QHelpEvent* e, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (e->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(e, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const int room = option.rect.width() - 8;
        if (const QString note = index.data(Qt::ToolTipRole).toString(); !note.isEmpty())
            QToolTip::showText(e->globalPos(), note, view->viewport(), option.rect);
        else if (!text.isEmpty() && view->fontMetrics().horizontalAdvance(text) > room)
            QToolTip::showText(e->globalPos(), plainTip(text), view->viewport(), option.rect);
        else
            QToolTip::hideText();
        return true;
    }

private:
    table::ColumnModel* columns_;
};

struct DataGrid::Impl {
    Impl();
    ~Impl();
    DataGrid* q = nullptr;
    table::ColumnModel* columns = nullptr;
    SortFilterModel* sorted = nullptr;
    GroupModel* groups = nullptr;
    GridView* view = nullptr;
    GridHeader* header = nullptr;
    GroupPanel* groupPanel = nullptr;
    QWidget* filterPanel = nullptr;
    QLabel* filterLabel = nullptr;

    SortFilterModel::SortKeys userSort;   // columns not grouped
    QList<int> groupCols;
    QList<int> hiddenCols;   // out of sight whether grouped or not
    QHash<int, Qt::SortOrder> groupOrder;
    QStringList expanded;   // group paths kept across resets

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
        header->keepSortedCaptionsWhole();
        header->viewport()->update();
        groupPanel->update();
    }
    void applyGrouping()
    {
        groups->setGroupColumns(groupCols, [this] { sorted->setSortKeys(effectiveSort()); });
        updateShownColumns();
        fitColumns();
        groupPanel->update();
        header->viewport()->update();
    }
    void updateShownColumns()
    {
        const int n = int(columns->columns().size());
        for (int c = 0; c < n; ++c)
            view->setColumnHidden(c, groupCols.contains(c) || hiddenCols.contains(c));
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
    // The columns whose cells a copy or an export takes: the shown ones and those the grid is
    // grouped by (which leave the headers), in header order.
    QList<int> dataColumns() const
    {
        QList<int> out;
        for (int v = 0; v < header->count(); ++v) {
            const int l = header->logicalIndex(v);
            if ((!header->isSectionHidden(l) || groupCols.contains(l)) && !hiddenCols.contains(l))
                out.append(l);
        }
        return out;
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
        filterLabel->setToolTip(plainTip(text));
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
                userSort[at].second =
                    userSort[at].second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            else
                userSort.append({col, Qt::AscendingOrder});
        } else {
            const Qt::SortOrder order =
                at >= 0 && userSort[at].second == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
            userSort = {{col, order}};
        }
        applySort();
    }
    void toggleGroupOrder(int col)
    {
        groupOrder[col] =
            groupOrder.value(col, Qt::AscendingOrder) == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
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
    // The source row of a view index; -1 for a group row.
    int sourceRowOf(const QModelIndex& viewIndex) const;

    double widthScale() const;
    int cellPadding() const;
    bool fitting = false;   // columns being widened: the view's geometry follows once, after
    class TextWidths;
    mutable std::unique_ptr<TextWidths> widths;   // in the view's font; made again when it changes
    TextWidths& textWidths() const;
    struct SampleWidths {
        int firstWords = 0;   // the widest first word among the first rows
        int whole = 0;   // the widest whole text
    };
    SampleWidths sampleWidths(int c) const;
    int contentWidth(int c, int firstWords) const;
    // What a column's texts ask for, measured when the grid is filled.
    struct ColumnWidths {
        int least = 0;   // its caption's words, a row number, a title or an identity number
        int whole = 0;   // its first rows' texts whole
        int declared = 0;   // its declared width in this font, at least `whole`
    };
    std::vector<ColumnWidths> measured;   // by column
    QSet<int> userSized;   // columns the user sized by dragging: left as they are
    int laidOutWidth = -1;   // the view's width the columns were last laid out for
    bool refitQueued = false;
    void measureColumns();
    // Shares the view's width among the shown columns by what they measured.
    void layoutColumns();
    void fitColumns();   // measure, then lay out
};

}   // namespace grid
