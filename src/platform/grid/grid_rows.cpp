// The grid's rows by the source's numbers: selection, bringing one into view, hidden columns and
// the bars above the grid.
#include "platform/grid/data_grid_p.h"
#include <QBoxLayout>
#include <QItemSelectionModel>

namespace grid {

// A view index is mapped back through the group model and then the sort model to a row of the
// column model; group rows and invalid indexes give -1.
int DataGrid::Impl::sourceRowOf(const QModelIndex& viewIndex) const
{
    if (!viewIndex.isValid() || groups->isGroup(viewIndex))
        return -1;
    const QModelIndex flat = sorted->mapToSource(groups->mapToSource(viewIndex));
    return flat.isValid() ? flat.row() : -1;
}

QList<int> DataGrid::selectedSourceRows() const
{
    QList<int> out;
    const QItemSelectionModel* sel = d->view->selectionModel();
    if (!sel)
        return out;
    // selectedRows returns, in the tree column, the rows whose cells are all selected.
    QModelIndexList rows = sel->selectedRows(d->view->treePosition() >= 0 ? d->view->treePosition() : 0);
    if (rows.isEmpty())   // a selection of cells, not whole rows
        for (const QModelIndex& i : sel->selectedIndexes())
            rows.append(i.siblingAtColumn(0));
    for (const QModelIndex& i : std::as_const(rows)) {
        const int r = d->sourceRowOf(i);
        if (r >= 0 && !out.contains(r))
            out.append(r);
    }
    // Each row is returned once, in the order the sort shows them and not by source number: source
    // rows 5 and 2 come out as 5, 2 when 5 is shown above 2.
    std::sort(out.begin(), out.end(), [this](int a, int b) {
        return d->sorted->mapFromSource(d->columns->index(a, 0)).row()
            < d->sorted->mapFromSource(d->columns->index(b, 0)).row();
    });
    return out;
}

bool DataGrid::showSourceRow(int sourceRow)
{
    // At least one column is needed, because a row is reached through its column-0 index.
    if (sourceRow < 0 || sourceRow >= d->columns->rowCount() || d->columns->columnCount() == 0)
        return false;
    QModelIndex flat = d->sorted->mapFromSource(d->columns->index(sourceRow, 0));
    if (!flat.isValid()) {   // a filter hides it
        // All filters are cleared, not only the one hiding this row.
        clearFilters();
        flat = d->sorted->mapFromSource(d->columns->index(sourceRow, 0));
        if (!flat.isValid())
            return false;
    }
    const QModelIndex at = d->groups->mapFromSource(flat);
    if (!at.isValid())
        return false;
    // Every enclosing group is expanded so the row can be scrolled to.
    for (QModelIndex p = at.parent(); p.isValid(); p = p.parent())
        d->view->expand(p);
    const int column = d->view->treePosition() >= 0 ? d->view->treePosition() : 0;
    const QModelIndex cell = at.siblingAtColumn(column);
    // The row becomes the current index and the only selection.
    d->view->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    d->view->scrollTo(cell, QAbstractItemView::PositionAtCenter);
    return true;
}

QVariant DataGrid::sourceValue(int sourceRow, int column) const
{
    if (!d->validColumn(column) || sourceRow < 0 || sourceRow >= d->columns->rowCount())
        return QVariant();
    return d->columns->value(sourceRow, column);
}

void DataGrid::setColumnHidden(int column, bool hidden)
{
    // Returns early when the column already has the wanted state, so hiddenCols holds each column
    // at most once.
    if (!d->validColumn(column) || d->hiddenCols.contains(column) == hidden)
        return;
    if (hidden)
        d->hiddenCols.append(column);
    else
        d->hiddenCols.removeAll(column);
    d->updateShownColumns();
    d->fitColumns();
}

void DataGrid::addBar(QWidget* bar)
{
    bar->setParent(this);
    // Index 0 puts each new bar above the grid and above bars added before it. The cast requires
    // the grid's layout to be a QBoxLayout.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, bar);
}

}   // namespace grid
