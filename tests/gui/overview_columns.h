#pragma once
#include "platform/grid/data_grid.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

namespace overview_columns {

// The overview's columns, in order.
enum Column {
    Tab,
    Button,
    Title,
    Rows,
    Open,
    Fresh,
    Resolved,
    Accepted,
    Previous,
    Change,
    Trend,
    Time,
    Ran,
    Error,
    Explanation
};

inline grid::DataGrid* grid(const QWidget* overview)
{
    return overview ? overview->findChild<grid::DataGrid*>(QStringLiteral("overviewGrid")) : nullptr;
}

// What the overview's grid shows, a row per check in run order, whatever the grid's sorting.
inline QStandardItemModel* table(const QWidget* overview)
{
    const grid::DataGrid* g = grid(overview);
    return g ? qobject_cast<QStandardItemModel*>(g->source()) : nullptr;
}

// Where a row's cell is drawn, brought into sight first, in `window`'s coordinates (to click it
// through the window as the platform does).
inline QPoint cellIn(const QWidget* overview, int row, int column, const QWidget* window)
{
    grid::DataGrid* g = grid(overview);
    g->showSourceRow(row);
    QTreeView* v = g->view();
    v->horizontalScrollBar()->setValue(v->header()->sectionPosition(column));
    const QRect cell = v->visualRect(v->currentIndex().siblingAtColumn(column));
    return v->viewport()->mapTo(window, cell.center());
}

}   // namespace overview_columns
