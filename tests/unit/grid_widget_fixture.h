/*
 * Builds the grid that each test gets: a four-field person table whose sex codes are looked up in
 * a second table, set on a DataGrid that is shown at 700x400. Col numbers the grid's five columns
 * with the row-number column first, so each grid column sits one place after its person field. The
 * helpers click a header or open a cell editor as a user would.
 */
#pragma once
// The grid the widget tests share: a small person table with a looked-up sex, shown at 700x400.
#include "grid_test_model.h"
#include "platform/grid/data_grid.h"
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace gridtest {

using namespace grid;
using namespace table;

// Cid is grid column 1 but field 0 of person, because Seq has no field.
enum Col { Seq, Cid, Fname, Sex, Age };

inline ColumnDefs columns()
{
    ColumnDef seq = makeColumn(QStringLiteral("ลำดับ"), "");
    seq.rowNumber = true;
    seq.readOnly = true;
    ColumnDef cid = makeColumn(QStringLiteral("เลขบัตร"), "cid", 105, -1, true);
    ColumnDef fname = makeColumn(QStringLiteral("ชื่อ"), "fname", 136, 40);
    ColumnDef sex = makeColumn(QStringLiteral("เพศ"), "sex", 90);
    // The lookup source name must match the one registered by setLookupSource in SetUp.
    sex.lookup = LookupDef{"c_sex", "cancer_sex_id", "cancer_sex_name"};
    sex.movable = false;
    // With no caption, the header shows the field name, age.
    ColumnDef age = makeColumn(QString(), "age");
    return {seq, cid, fname, sex, age};
}

inline QList<QVariantList> rows()
{
    // The third row's age is NULL, so a blanks filter keeps one row and a not-blank filter keeps
    // two.
    return {
        {"3100", QStringLiteral("สมชาย"), qlonglong(1), qlonglong(44)},
        {"3101", QStringLiteral("มาลี"), qlonglong(2), qlonglong(10)},
        {"3102", QStringLiteral("กา"), qlonglong(1), QVariant()},
    };
}

struct GridWidgetTest : ::testing::Test {
    TestTable person{{"cid", "fname", "sex", "age"}, rows()};
    TestTable sexes{{"cancer_sex_id", "cancer_sex_name"},
                    {{qlonglong(1), QStringLiteral("ชาย")}, {qlonglong(2), QStringLiteral("หญิง")}}};
    std::unique_ptr<DataGrid> grid = std::make_unique<DataGrid>();
    QTreeView* view = nullptr;
    QHeaderView* header = nullptr;

    void SetUp() override
    {
        grid->setColumns(columns());
        grid->setSource(&person);
        grid->setLookupSource("c_sex", &sexes);
        grid->resize(700, 400);
        grid->show();
        // The view and header pointers are read only after the grid is built and shown.
        view = grid->view();
        header = view->header();
        // Lets layout and column widths settle before any test measures them.
        QApplication::processEvents();
    }
    void clickHeader(int column, Qt::KeyboardModifiers mods = {})
    {
        const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods, at);
    }
    QWidget* openEditor(int row, int column)
    {
        const QModelIndex idx = view->model()->index(row, column);
        view->setCurrentIndex(idx);
        view->edit(idx);
        // Returns the first visible line edit or combo box under the viewport, or null when
        // editing opened none, as for read-only columns.
        for (QWidget* w : view->viewport()->findChildren<QWidget*>())
            if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)))
                return w;
        return nullptr;
    }
};

}   // namespace gridtest
