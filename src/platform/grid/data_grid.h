#pragma once
#include "platform/grid/column_def.h"
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QAbstractItemModel;
class QTreeView;

namespace grid {

// What an export or a copy takes: the grid as the user sees it, every group expanded.
struct ShownRow {
    bool isGroup = false;
    int level = 0;               // nesting depth of a group row (0 = outermost)
    QString groupText;           // "Caption : value (n)" for a group row
    QVariantList values;         // typed values of the shown columns (edits included)
};
struct GridSnapshot {
    QStringList captions;        // header texts of the shown columns, in shown order
    QList<ShownRow> rows;
};

// The data grid of every report window: declared columns over a source model
// (normally a db::Query), with row numbers, lookups, in-grid edits, sorting,
// filtering and grouping.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setColumns(const ColumnDefs& columns);
    const ColumnDefs& columns() const;
    // The model whose rows the grid shows. A reset of the source (query closed or run
    // again) drops edits, sorting keeps its columns, filters and grouping stay.
    void setSource(QAbstractItemModel* source);
    QAbstractItemModel* source() const;
    // A lookup's list source, by the name the columns give (LookupDef::listSource).
    // Key and shown fields are found by the model's horizontal header texts.
    void setLookupSource(const QString& name, QAbstractItemModel* model);

    // Shown rows (group rows count too), in shown order.
    int shownRowCount() const;
    GridSnapshot snapshot() const;
    QString copyText() const;   // the selection with captions, tab-separated (Ctrl+C)

    // Programmatic forms of what the user does with the mouse (also used by tests).
    void sortByColumn(int column, Qt::SortOrder order, bool addToSort = false);
    void clearSort();
    void groupByColumn(int column);    // adds a grouping level
    void ungroupColumn(int column);
    void setValueFilter(int column, const QVariantList& acceptedValues);
    void clearFilters();

    QTreeView* view() const;

private:
    struct Impl;
    Impl* d;
};

} // namespace grid
