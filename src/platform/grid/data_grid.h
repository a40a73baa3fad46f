#pragma once
#include "platform/grid/filter_def.h"
#include "platform/table/column_def.h"
#include "platform/table/grid_snapshot.h"
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractItemModel;
class QMenu;
class QTreeView;

namespace grid {

// The data grid of every report window: declared columns over a source model
// (normally a db::Query), with row numbers, lookups, in-grid edits, sorting,
// filtering and grouping. A source row whose first column has a Qt::ForegroundRole is drawn
// in that colour.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setColumns(const table::ColumnDefs& columns);
    const table::ColumnDefs& columns() const;
    // The model whose rows the grid shows. A reset of the source (query closed or run
    // again) drops edits, sorting keeps its columns, filters and grouping stay.
    void setSource(QAbstractItemModel* source);
    QAbstractItemModel* source() const;
    // A lookup's list source, by the name the columns give (table::LookupDef::listSource).
    // Key and shown fields are found by the model's horizontal header texts.
    void setLookupSource(const QString& name, QAbstractItemModel* model);

    // Shown rows (group rows count too), in shown order.
    int shownRowCount() const;
    table::GridSnapshot snapshot() const;
    // The data as an export writes it: every data row (every group expanded), no group rows,
    // every column including those the grid is grouped by.
    table::GridSnapshot dataSnapshot() const;
    // The selection with captions, tab-separated (Ctrl+C); a group row chosen copies its data rows.
    QString copyText() const;

    // Programmatic forms of what the user does with the mouse (also used by tests).
    void sortByColumn(int column, Qt::SortOrder order, bool addToSort = false);
    void clearSort();
    void groupByColumn(int column);   // adds a grouping level
    void ungroupColumn(int column);
    void setValueFilter(int column, const QVariantList& acceptedValues);
    void clearFilters();

    // The other filters the header's filter list offers.
    void setBlanksFilter(int column, bool blanks);   // true: "(Blanks)", false: "(NonBlanks)"
    void setCustomFilter(int column, const FilterCondition& first,
                         const std::optional<FilterCondition>& second = std::nullopt, bool orJoin = false);
    void setFilter(int column, const ColumnFilter& filter);
    void clearFilter(int column);
    std::optional<ColumnFilter> filter(int column) const;
    QString filterText() const;   // what the filter panel shows; empty: no filter
    // The values a column's filter list offers: distinct, non-blank, in sort order, among the
    // rows that the other columns' filters let through.
    QVariantList filterValues(int column) const;

    QList<int> groupColumns() const;
    QList<QPair<int, Qt::SortOrder>> sortColumns() const;
    void moveColumn(int column, int toShownPosition);   // as dragging a header does
    void copyToClipboard() const;   // Ctrl+C; with nothing to copy, a note says so
    void showFilterList(int column);   // the header's filter button
    void showCustomFilter(int column);   // "(Custom...)": a modal dialog

    QTreeView* view() const;

    // Rows as the source model numbers them (the model given to setSource).
    // The source rows of the selected data rows, in shown order.
    QList<int> selectedSourceRows() const;
    // Selects that row alone and scrolls to it, opening its groups; a row a filter hides clears
    // the filters first. False when the source has no such row.
    bool showSourceRow(int sourceRow);
    // A column's value as the grid shows it (lookup name, edit), by source row.
    QVariant sourceValue(int sourceRow, int column) const;
    // A column kept in the model (filters, sorting) but out of sight and out of exports, until
    // shown again. setColumns shows every column.
    void setColumnHidden(int column, bool hidden);
    // A bar above the group-by panel: what a window adds about the rows (the grid takes it).
    void addBar(QWidget* bar);

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class GridHeader;
    friend class GroupPanel;
    friend class GridView;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Fills the right-click menu of a grid, just before it opens. Its commands (export, print)
// need layers above the grid: a grid takes the filler that the nearest widget around it holds
// (provide(window, filler), held_service.h); with none a right click shows no menu.
struct MenuFiller {
    std::function<void(DataGrid& grid, QMenu& menu)> fill;
};

// Commands about the grid's own rows, which the one that fills the grid holds on the grid
// itself (provide(grid, commands)); they follow the menu filler's items.
struct RowCommands {
    std::function<void(DataGrid& grid, QMenu& menu)> fill;
};

}   // namespace grid
