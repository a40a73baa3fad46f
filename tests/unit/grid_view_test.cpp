// The grid widget driven as a user drives it: header clicks, editors, copy, the filter list,
// the panels; and the model contracts of every layer under it.
#include "grid_widget_fixture.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/grid_models.h"
#include "platform/grid/held_service.h"
#include "platform/gridtools/exported.h"
#include "platform/gridtools/grid_menu.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/folders.h"
#include "platform/widgets/status_line.h"
#include "support/modal_watcher.h"
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

using namespace gridtest;

TEST_F(GridWidgetTest, HeaderClicksSort)
{
    using SortList = QList<QPair<int, Qt::SortOrder>>;
    clickHeader(Fname);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Fname, Qt::AscendingOrder}}));
    clickHeader(Fname);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Fname, Qt::DescendingOrder}}));
    clickHeader(Age, Qt::ShiftModifier);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Fname, Qt::DescendingOrder}, {Age, Qt::AscendingOrder}}));
    clickHeader(Fname, Qt::ControlModifier);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Age, Qt::AscendingOrder}}));
    clickHeader(Cid);
    EXPECT_EQ(grid->sortColumns(), (SortList{{Cid, Qt::AscendingOrder}}));
}

TEST_F(GridWidgetTest, HeadersWidthsAndMoves)
{
    EXPECT_EQ(view->model()->headerData(Age, Qt::Horizontal).toString(), "age");
    // declared widths keep their proportions, widened for the font we render with
    EXPECT_GE(header->sectionSize(Cid), 105);
    EXPECT_NEAR(double(header->sectionSize(Fname)) / header->sectionSize(Cid), 136.0 / 105, 0.02);
    header->resizeSection(Fname, 10);
    EXPECT_EQ(header->sectionSize(Fname), 40);   // not below its minimum width

    grid->moveColumn(Sex, 0);   // may not be dragged elsewhere
    grid->moveColumn(Age, 1);
    EXPECT_EQ(grid->snapshot().captions,
              (QStringList{QStringLiteral("ลำดับ"), "age", QStringLiteral("เลขบัตร"), QStringLiteral("ชื่อ"),
                           QStringLiteral("เพศ")}));
    EXPECT_EQ(grid->snapshot().rows[0].values[1], QVariant(qlonglong(44)));
}

// A caption that fits beside the filter button but not beside the sort mark as well: hovered
// (the mouse moved over the window as the platform moves it), the header shows the whole
// caption while the mark cuts it, and nothing while it fits.
TEST_F(GridWidgetTest, HoveringACaptionTheSortMarkCutsShowsItWhole)
{
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    QWindow* window = grid->windowHandle();
    const auto inWindow = [&](int x) { return header->viewport()->mapTo(grid.get(), QPoint(x, header->height() / 2)); };
    const auto clickCid = [&](Qt::KeyboardModifiers mods) {
        QTest::mouseClick(window, Qt::LeftButton, mods, inWindow(header->sectionViewportPosition(Cid) + 8));
    };
    struct Asked : QObject {
        int times = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            times += e->type() == QEvent::ToolTip;
            return false;
        }
    } asked;
    header->viewport()->installEventFilter(&asked);
    int x = 6;   // a new place each time, so that each hover is a move
    const auto hoverCid = [&] {
        QToolTip::hideText();
        const int before = asked.times;
        QTest::mouseMove(window, inWindow(header->sectionViewportPosition(Cid) + ++x));
        if (!QTest::qWaitFor([&] { return asked.times > before; }, 60000))
            return std::string("<the header was never asked>");
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };

    // sorted from a narrow column (the click clear of its filter button), it widens until the
    // caption fits beside the mark
    header->resizeSection(Cid, 32);
    clickCid({});
    ASSERT_EQ(grid->sortColumns().value(0).first, Cid);
    const int fitting = header->sectionSize(Cid);
    EXPECT_EQ(hoverCid(), "");

    header->resizeSection(Cid, fitting - 1);
    EXPECT_EQ(hoverCid(), "เลขบัตร");

    clickCid(Qt::ControlModifier);   // no sort mark: the same width holds the caption again
    ASSERT_TRUE(grid->sortColumns().isEmpty());
    EXPECT_EQ(hoverCid(), "");
    QToolTip::hideText();
}

TEST_F(GridWidgetTest, EditorsFollowTheColumnKind)
{
    EXPECT_EQ(openEditor(0, Seq), nullptr);
    EXPECT_EQ(openEditor(0, Cid), nullptr);

    QWidget* text = openEditor(0, Fname);
    ASSERT_NE(qobject_cast<QLineEdit*>(text), nullptr);
    view->itemDelegate()->setModelData(text, view->model(), view->model()->index(0, Fname));

    auto* combo = qobject_cast<QComboBox*>(openEditor(1, Sex));
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QString(), QStringLiteral("ชาย"), QStringLiteral("หญิง")}));
    EXPECT_EQ(combo->currentText(), QStringLiteral("หญิง"));
    combo->setCurrentIndex(1);
    view->itemDelegate()->setModelData(combo, view->model(), view->model()->index(1, Sex));
    EXPECT_EQ(view->model()->index(1, Sex).data().toString(), QStringLiteral("ชาย"));
    EXPECT_EQ(view->model()->index(1, Sex).data(CodeRole), QVariant(qlonglong(1)));
    EXPECT_EQ(grid->snapshot().rows[1].values[Sex], QVariant(QStringLiteral("ชาย")));
}

TEST_F(GridWidgetTest, CopyTakesSelectedRowsWithCaptions)
{
    EXPECT_EQ(grid->copyText(), QString());
    auto* sel = view->selectionModel();
    sel->select(view->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(view->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QString expected = QStringLiteral("ลำดับ\tเลขบัตร\tชื่อ\tเพศ\tage\n"
                                            "1\t3100\tสมชาย\tชาย\t44\n"
                                            "3\t3102\tกา\tชาย\t\n");
    EXPECT_EQ(grid->copyText(), expected);
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

// A group row clicked and copied gives the data rows beneath it (with the column the grid is
// grouped by), collapsed or not, at every level; with no row chosen the clipboard keeps what it
// held and the grid says why.
TEST_F(GridWidgetTest, CopyOfGroupedRows)
{
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    const auto clickRow = [&](const QModelIndex& at) {
        const QPoint inView = view->visualRect(at).center();
        QTest::mouseClick(grid->windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(grid.get(), inView));
    };
    const auto copied = [&] {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(grid->windowHandle(), Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    };
    const QString captions = QStringLiteral("ลำดับ\tเลขบัตร\tชื่อ\tเพศ\tage\n");
    const QString men = QStringLiteral("1\t3100\tสมชาย\tชาย\t44\n3\t3102\tกา\tชาย\t\n");

    QToolTip::hideText();
    EXPECT_EQ(copied(), QStringLiteral("before"));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().startsWith(QStringLiteral("ไม่ได้คัดลอก"))) << QToolTip::text().toStdString();
    QToolTip::hideText();

    grid->groupByColumn(Sex);
    QApplication::processEvents();
    const QModelIndex group = view->model()->index(0, 0);   // ชาย (2)
    ASSERT_FALSE(view->isExpanded(group));
    clickRow(group);
    EXPECT_EQ(copied(), captions + men);

    // a row of its own chosen with the group is not copied twice
    view->expand(group);
    view->selectionModel()->select(view->model()->index(0, 0, group),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(copied(), captions + men);

    // one row alone, and the outer group of two levels
    clickRow(view->model()->index(1, 0, group));
    EXPECT_EQ(copied(), captions + QStringLiteral("3\t3102\tกา\tชาย\t\n"));
    grid->groupByColumn(Age);
    QApplication::processEvents();
    clickRow(view->model()->index(0, 0));
    EXPECT_EQ(copied(),
              QStringLiteral("ลำดับ\tเลขบัตร\tชื่อ\tเพศ\tage\n") + QStringLiteral("3\t3102\tกา\tชาย\t\n")
                  + QStringLiteral("1\t3100\tสมชาย\tชาย\t44\n"));
}

TEST_F(GridWidgetTest, EmptyGridShowsTheNoDataText)
{
    auto inkInTopBand = [this] {
        const QImage img = view->viewport()->grab().toImage();
        const QRgb bg = img.pixel(img.width() - 2, img.height() - 2);
        int ink = 0;
        const int band = 4 * view->fontMetrics().height();
        for (int y = 0; y < band && y < img.height(); ++y)
            for (int x = img.width() / 4; x < 3 * img.width() / 4; ++x)
                if (img.pixel(x, y) != bg)
                    ++ink;
        return ink;
    };
    person.close();
    EXPECT_GT(inkInTopBand(), 0);
    person.setRows(rows());
    grid->setCustomFilter(Age, {FilterOp::Greater, "1000"});
    EXPECT_EQ(grid->shownRowCount(), 0);
    EXPECT_GT(inkInTopBand(), 0);
}

TEST_F(GridWidgetTest, FilterPanelShowsTheFilterAndClearsIt)
{
    auto* panel = grid->findChild<QWidget*>("filterPanel");
    auto* label = grid->findChild<QLabel*>("filterText");
    auto* clear = grid->findChild<QToolButton*>("clearFilterButton");
    ASSERT_TRUE(panel && label && clear);
    EXPECT_FALSE(panel->isVisible());
    grid->setBlanksFilter(Age, false);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("[age] ไม่ใช่ค่าว่าง"));
    EXPECT_EQ(grid->shownRowCount(), 2);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(grid->shownRowCount(), 3);
}

TEST_F(GridWidgetTest, FilterList)
{
    auto openList = [this](int column) -> QListWidget* {
        grid->showFilterList(column);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "filterList" && w->isVisible())
                return w->findChild<QListWidget*>();
        return nullptr;
    };
    auto click = [](QListWidget* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    QListWidget* list = openList(Sex);
    ASSERT_NE(list, nullptr);
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("(ทั้งหมด)"), QStringLiteral("(กำหนดเอง...)"), QStringLiteral("(ค่าว่าง)"),
                           QStringLiteral("(ไม่ใช่ค่าว่าง)"), QStringLiteral("ชาย"), QStringLiteral("หญิง")}));
    click(list, 5);   // check หญิง
    EXPECT_EQ(grid->filterText(), QStringLiteral("[เพศ] = 'หญิง'"));
    click(list, 4);   // and ชาย
    EXPECT_EQ(grid->shownRowCount(), 3);
    click(list, 5);
    click(list, 4);   // none checked: no filter
    EXPECT_EQ(grid->filterText(), QString());
    list->window()->close();

    list = openList(Age);
    click(list, 2);   // (Blanks) applies and closes
    EXPECT_EQ(grid->filterText(), QStringLiteral("[age] เป็นค่าว่าง"));
    EXPECT_EQ(grid->shownRowCount(), 1);
    list = openList(Age);
    click(list, 0);   // (All)
    EXPECT_EQ(grid->filterText(), QString());
    EXPECT_EQ(grid->shownRowCount(), 3);
}

TEST_F(GridWidgetTest, GroupExpansionSurvivesFilterSortAndRerun)
{
    grid->groupByColumn(Sex);
    auto* m = view->model();
    ASSERT_EQ(m->rowCount(), 2);
    view->expand(m->index(1, 0));   // หญิง
    grid->sortByColumn(Fname, Qt::DescendingOrder);
    EXPECT_TRUE(view->isExpanded(m->index(1, 0)));
    EXPECT_FALSE(view->isExpanded(m->index(0, 0)));
    grid->setCustomFilter(Fname, {FilterOp::Contains, QStringLiteral("า")});
    EXPECT_TRUE(view->isExpanded(m->index(1, 0)));
    EXPECT_EQ(m->index(1, 0).data(GroupTextRole).toString(), QStringLiteral("เพศ : หญิง (1)"));
    person.setRows(rows());   // the statement runs again
    EXPECT_TRUE(view->isExpanded(m->index(1, 0)));
    EXPECT_FALSE(view->isExpanded(m->index(0, 0)));
    EXPECT_TRUE(view->isColumnHidden(Sex));
    grid->ungroupColumn(Sex);
    EXPECT_FALSE(view->isColumnHidden(Sex));
}

TEST_F(GridWidgetTest, ModelContractsHoldThroughEveryChange)
{
    auto* groups = qobject_cast<QAbstractProxyModel*>(view->model());
    ASSERT_NE(groups, nullptr);
    auto* sorted = qobject_cast<QAbstractProxyModel*>(groups->sourceModel());
    ASSERT_NE(sorted, nullptr);
    using Mode = QAbstractItemModelTester::FailureReportingMode;
    QAbstractItemModelTester t1(sorted->sourceModel(), Mode::Fatal);
    QAbstractItemModelTester t2(sorted, Mode::Fatal);
    QAbstractItemModelTester t3(groups, Mode::Fatal);

    grid->sortByColumn(Fname, Qt::AscendingOrder);
    grid->sortByColumn(Age, Qt::DescendingOrder, true);
    grid->setValueFilter(Sex, {QStringLiteral("ชาย")});
    grid->clearFilters();
    grid->groupByColumn(Sex);
    view->expandAll();
    grid->groupByColumn(Age);
    view->expandAll();
    grid->sortByColumn(Fname, Qt::DescendingOrder);
    grid->sortByColumn(Sex, Qt::DescendingOrder);
    view->model()->setData(view->model()->index(0, Fname, view->model()->index(0, 0, view->model()->index(0, 0))),
                           QStringLiteral("ข"));
    sexes.setRows({{qlonglong(2), QStringLiteral("ชาย")}});
    grid->setBlanksFilter(Cid, false);
    person.close();
    person.setRows(rows());
    grid->ungroupColumn(Sex);
    grid->ungroupColumn(Age);
    grid->setSource(nullptr);
    EXPECT_EQ(grid->shownRowCount(), 0);
}

TEST_F(GridWidgetTest, CustomFilterDialogShowsTheFilterSetInTheGridsFont)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(17);
    grid->setFont(f);
    grid->setValueFilter(Fname, {QStringLiteral("มาลี")});
    QStringList shown;
    int pixels = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        for (QComboBox* c : dlg->findChildren<QComboBox*>())
            shown << c->currentText();
        pixels = dlg->font().pixelSize();
        dlg->reject();
    });
    grid->showCustomFilter(Fname);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("เท่ากับ"), QStringLiteral("มาลี"), "", ""}));
    EXPECT_EQ(pixels, 17);
}

// A column sorted by its header keeps its caption whole beside the sort mark.
TEST_F(GridWidgetTest, ASortedCaptionKeepsItsText)
{
    const int word = header->fontMetrics().horizontalAdvance(QStringLiteral("age"));
    // as narrow as an unsorted caption allows: the word, the margins, the handle and the button
    header->resizeSection(Age, word + 4 + 4 + 4 + 14 + 4);
    const int before = header->sectionSize(Age);
    clickHeader(Age);
    ASSERT_EQ(grid->sortColumns(), (QList<QPair<int, Qt::SortOrder>>{{Age, Qt::AscendingOrder}}));
    EXPECT_GE(header->sectionSize(Age), before);
    // the label: the section less its margin (4), the handle (4), the filter button (14) and its
    // gap (4), and the sort arrow (12) and its gap (2)
    EXPECT_GE(header->sectionSize(Age) - 40, word) << header->sectionSize(Age);
}

// What the user types is what filters: a value the list would complete it to is only offered.
TEST_F(GridWidgetTest, CustomFilterTakesWhatWasTyped)
{
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        const QList<QComboBox*> combos = dlg->findChildren<QComboBox*>();
        ASSERT_EQ(combos.size(), 4);
        combos[0]->setCurrentIndex(combos[0]->findText(QStringLiteral("มีคำว่า")));
        dlg->activateWindow();
        combos[1]->lineEdit()->setFocus();
        // typed as a keyboard does (QTest's key helpers know ASCII only); มาลี is in the list
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ม"));
        QApplication::sendEvent(combos[1]->lineEdit(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ม"));
        QApplication::sendEvent(combos[1]->lineEdit(), &release);
        EXPECT_EQ(combos[1]->currentText(), QStringLiteral("ม"));
        dlg->accept();
    });
    grid->showCustomFilter(Fname);
    EXPECT_EQ(grid->shownRowCount(), 2);   // สมชาย and มาลี
    EXPECT_EQ(grid->filterText(), QStringLiteral("[ชื่อ] มีคำว่า 'ม'")) << grid->filterText().toStdString();
}

TEST_F(GridWidgetTest, CustomFilterDialog)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        const QList<QComboBox*> combos = dlg->findChildren<QComboBox*>();
        ASSERT_EQ(combos.size(), 4);   // operator and value, twice
        // every word the dialog says is Thai; only the column's caption is as the check names it
        QStringList shown{dlg->windowTitle()};
        for (const QLabel* l : dlg->findChildren<QLabel*>())
            shown << l->text().remove(QStringLiteral("age"));
        for (const QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
            shown << b->text();
        for (int i = 0; i < combos[0]->count(); ++i)
            shown << combos[0]->itemText(i);
        static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString& text : std::as_const(shown))
            EXPECT_FALSE(latinWord.match(text).hasMatch()) << text.toStdString();
        combos[0]->setCurrentText(QStringLiteral("น้อยกว่า"));
        combos[1]->setCurrentText("5");
        combos[2]->setCurrentText(QStringLiteral("มากกว่า"));
        combos[3]->setCurrentText("40");
        for (QRadioButton* b : dlg->findChildren<QRadioButton*>())
            if (b->text() == QStringLiteral("หรือ"))
                b->setChecked(true);
        dlg->accept();
    });
    grid->showCustomFilter(Age);
    EXPECT_TRUE(seen);
    EXPECT_EQ(grid->filterText(), QStringLiteral("([age] < '5' หรือ [age] > '40')"));
    EXPECT_EQ(grid->shownRowCount(), 1);   // 44; the NULL age is neither
}
