// A fault check's window as a worklist: each row's status from run to run, the records set aside
// as right, the records gone since the run before, and a list check left as it was.
#include "checks/marry_person_u.h"
#include "checks/person_u.h"
#include "checks/personpname_u.h"
#include "db/history_stores.h"
#include "history/sqlite_store.h"
#include "panes/record_finder.h"
#include "platform/grid/data_grid.h"
#include "platform/gridtools/grid_menu.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::child;
using testsupport::clickAsUser;

const QString New = QStringLiteral("ใหม่");
const QString Waiting = QStringLiteral("ค้าง");

class WorklistWindow : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        quietAudit();
    }

    // The main window as the program starts it, with its store in the test's folder (or
    // `kept`, the store a parametrized test chose: a file or a database on the test server).
    void start(const QString& storeFile = {})
    {
        startMain();
        if (kept && storeFile.isEmpty()) {
            w->setHistoryStore(kept->open());
            return;
        }
        w->setHistoryStore(std::make_unique<history::SqliteStore>(
            storeFile.isEmpty() ? folder.filePath(QStringLiteral("history.sqlite")) : storeFile));
    }

    std::unique_ptr<historytest::TestStore> kept;

    void addMonks(const QList<int>& ids)
    {
        QStringList values;
        for (int id : ids)
            values
                << QStringLiteral("(%1,'31000000000%2','พระ','ภิกษุ%1','ก','1','1')").arg(id).arg(id, 2, 10, QChar('0'));
        clinic->exec(
            QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, marrystatus) VALUES ")
            + values.join(','));
    }

    // F5 in the window: its search runs again, as the user asks for it.
    static void searchAgain(grid::DataGrid* g)
    {
        QApplication::setActiveWindow(g->window());
        g->view()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    }

    // The status of each shown row by its first name, "fname=status".
    static QStringList statuses(const grid::DataGrid* g)
    {
        const int name = captionColumn(g, QStringLiteral("ชื่อ"));
        QStringList out;
        for (const table::ShownRow& r : g->snapshot().rows)
            if (!r.isGroup)
                out << r.values.value(name).toString() + '=' + r.values.value(0).toString();
        out.sort();
        return out;
    }

    static int captionColumn(const grid::DataGrid* g, const QString& caption)
    {
        const table::GridSnapshot s = g->snapshot();
        return int(s.captions.indexOf(caption));
    }

    // The shown row whose first name is `name`.
    static int rowOf(const grid::DataGrid* g, const QString& name)
    {
        const table::GridSnapshot s = g->snapshot();
        const int c = int(s.captions.indexOf(QStringLiteral("ชื่อ")));
        for (int r = 0; r < s.rows.size(); ++r)
            if (s.rows[r].values.value(c).toString() == name)
                return r;
        return -1;
    }

    // A right click on that row through the window, and the menu item `item` chosen as a user
    // does; what the menu offered comes back.
    static QStringList chooseFromMenu(grid::DataGrid* g, int row, const char* item)
    {
        QTreeView* view = g->view();
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QWidget* top = view->window();
        const QPoint at = view->viewport()->mapTo(top, cell.center());
        QStringList offered;
        bool released = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            poll.stop();
            // the right button comes up as the menu shows, before any other click
            QTest::mouseRelease(top->windowHandle(), Qt::RightButton, {}, at);
            released = true;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    offered << a->text() + (a->isEnabled() ? "" : " (off)");
            auto* chosen = menu->findChild<QAction*>(QString::fromLatin1(item));
            if (!chosen || !chosen->isEnabled()) {
                menu->close();
                return;
            }
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        });
        poll.start(10);
        QTest::mousePress(top->windowHandle(), Qt::RightButton, {}, at);
        if (!released)
            QTest::mouseRelease(top->windowHandle(), Qt::RightButton, {}, at);
        return offered;
    }

    QTemporaryDir folder;
};

// The records followed from search to search in the monk-status window, one set aside and taken
// back through the grid's menu, across a restart of the program.
// The same scenario whichever kind of store the program keeps its records in.
class WorklistWindowStores : public WorklistWindow, public ::testing::WithParamInterface<historytest::StoreKind> { };

TEST_P(WorklistWindowStores, FollowsRecordsSetsOneAsideAndTakesItBack)
{
    kept = std::make_unique<historytest::TestStore>(GetParam());
    addMonks({1, 2, 3, 4});
    start();
    testsupport::ModalWatcher watcher;
    std::function<void(QDialog*)> onDialog = [](QDialog* d) { d->reject(); };
    watcher.setDialogAction("QDialog", [&](QDialog* d) { onDialog(d); });
    press("dxBarButton6");
    auto* f = window<Tmarry_person>();
    ASSERT_NE(f, nullptr);
    auto* g = child<grid::DataGrid>(f, "cxGrid1");
    const QStringList captions = g->snapshot().captions;
    ASSERT_GE(captions.size(), 3);
    EXPECT_EQ(captions.mid(0, 2), (QStringList{QStringLiteral("สถานะ"), QStringLiteral("พบครั้งแรก")}));
    EXPECT_FALSE(captions.contains(QStringLiteral("เหตุผลที่ยืนยัน"))) << "shown only with the rows set aside";
    EXPECT_EQ(statuses(g), (QStringList{"ภิกษุ1=" + New, "ภิกษุ2=" + New, "ภิกษุ3=" + New, "ภิกษุ4=" + New}));
    // first listed today, in the Thai calendar's years
    const QString today = QString::number(QDate::currentDate().year() + 543);
    EXPECT_TRUE(g->snapshot().rows.value(0).values.value(1).toString().startsWith(today));

    // a listed record's name changed: still the same record, its row kept as read last
    clinic->exec(QStringLiteral("UPDATE person SET lname = 'สองแก้' WHERE person_id = 2"));
    searchAgain(g);
    EXPECT_EQ(statuses(g), (QStringList{"ภิกษุ1=" + Waiting, "ภิกษุ2=" + Waiting, "ภิกษุ3=" + Waiting, "ภิกษุ4=" + Waiting}));

    // two corrected, one more broken
    clinic->exec(QStringLiteral("UPDATE person SET marrystatus = '6' WHERE person_id IN (1, 2)"));
    addMonks({5});
    searchAgain(g);
    EXPECT_EQ(statuses(g), (QStringList{"ภิกษุ3=" + Waiting, "ภิกษุ4=" + Waiting, "ภิกษุ5=" + New}));
    auto* resolved = child<QPushButton>(f, "resolvedButton");
    EXPECT_EQ(resolved->text(), QStringLiteral("แก้แล้ว 2 รายการ"));
    QStringList gone;
    onDialog = [&](QDialog* d) {
        auto* t = d->findChild<QTableWidget*>(QStringLiteral("resolvedTable"));
        for (int r = 0; t && r < t->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < t->columnCount(); ++c)
                cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
            gone << cells.join('|');
        }
        d->reject();
    };
    clickAsUser(resolved);
    ASSERT_TRUE(watcher.waitForDialogs(1));
    gone.sort();
    ASSERT_EQ(gone.size(), 2);
    EXPECT_TRUE(gone[0].startsWith("1|")) << gone[0].toStdString();
    EXPECT_TRUE(gone[1].startsWith("2|") && gone[1].contains(QStringLiteral("สองแก้"))) << gone[1].toStdString();

    // set aside through the grid's menu: OK waits for a reason
    const QString reason = QStringLiteral("บวชชั่วคราว ตรวจกับญาติแล้ว");
    bool okWhileBlank = true;
    onDialog = [&](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("reasonEdit"));
        QPushButton* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        okWhileBlank = ok->isEnabled();
        QTest::keyClicks(edit, QStringLiteral("   "));
        okWhileBlank = okWhileBlank || ok->isEnabled();
        // Thai as an input method hands it over: one key event carrying the text
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, reason, Qt::NoModifier);
        clickAsUser(ok);
    };
    const QStringList offered = chooseFromMenu(g, rowOf(g, QStringLiteral("ภิกษุ3")), "acceptRows");
    EXPECT_TRUE(offered.contains(QStringLiteral("ยืนยันว่าถูกต้อง..."))) << offered.join('|').toStdString();
    EXPECT_FALSE(offered.contains(QStringLiteral("ยกเลิกการยืนยัน")));
    ASSERT_TRUE(watcher.waitForDialogs(2));
    EXPECT_FALSE(okWhileBlank);
    EXPECT_EQ(statuses(g), (QStringList{"ภิกษุ4=" + Waiting, "ภิกษุ5=" + New}));
    EXPECT_TRUE(watcher.boxes().isEmpty());

    // the toggle shows it grey, with its reason
    auto* toggle = child<QCheckBox>(f, "showAcceptedBox");
    clickAsUser(toggle);
    ASSERT_TRUE(toggle->isChecked());
    ASSERT_EQ(g->shownRowCount(), 3);
    const int marked = rowOf(g, QStringLiteral("ภิกษุ3"));
    EXPECT_EQ(g->snapshot().rows[marked].values.value(captionColumn(g, QStringLiteral("เหตุผลที่ยืนยัน"))).toString(),
              reason);
    const QAbstractItemModel* source = g->source();
    int fname = -1;
    for (int c = 0; c < source->columnCount(); ++c)
        if (source->headerData(c, Qt::Horizontal).toString() == QLatin1String("fname"))
            fname = c;
    QStringList grey;
    for (int r = 0; r < source->rowCount(); ++r)
        if (source->index(r, 0).data(Qt::ForegroundRole).isValid())
            grey << source->index(r, fname).data().toString();
    EXPECT_EQ(grey, QStringList{QStringLiteral("ภิกษุ3")});

    // a restart of the program: still set aside
    delete w;
    w = nullptr;
    QTest::qWait(0);
    start();
    press("dxBarButton6");
    f = window<Tmarry_person>();
    ASSERT_NE(f, nullptr);
    g = child<grid::DataGrid>(f, "cxGrid1");
    EXPECT_EQ(statuses(g), (QStringList{"ภิกษุ4=" + Waiting, "ภิกษุ5=" + Waiting}));

    // taken back: open again
    clickAsUser(child<QCheckBox>(f, "showAcceptedBox"));
    const QStringList offeredOnMarked = chooseFromMenu(g, rowOf(g, QStringLiteral("ภิกษุ3")), "unacceptRows");
    EXPECT_TRUE(offeredOnMarked.contains(QStringLiteral("ยกเลิกการยืนยัน"))) << offeredOnMarked.join('|').toStdString();
    clickAsUser(child<QCheckBox>(f, "showAcceptedBox"));
    EXPECT_EQ(statuses(g), (QStringList{"ภิกษุ3=" + Waiting, "ภิกษุ4=" + Waiting, "ภิกษุ5=" + Waiting}));
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, WorklistWindowStores,
                         ::testing::Values(historytest::StoreKind::Sqlite, historytest::StoreKind::Server),
                         historytest::kindName);

// The status columns are the grid's own: filtered, sorted, grouped and exported like any other.
TEST_F(WorklistWindow, StatusColumnsFilterSortGroupAndExport)
{
    addMonks({1, 2});
    start();
    press("dxBarButton6");
    auto* g = child<grid::DataGrid>(window<Tmarry_person>(), "cxGrid1");
    addMonks({3});
    searchAgain(g);
    ASSERT_EQ(g->shownRowCount(), 3);

    g->setValueFilter(0, {New});
    EXPECT_EQ(statuses(g), (QStringList{"ภิกษุ3=" + New}));
    g->clearFilters();

    g->sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(testsupport::columnTexts(g, 0), (QStringList{New, Waiting, Waiting}));
    g->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(testsupport::columnTexts(g, 0), (QStringList{Waiting, Waiting, New}));

    g->groupByColumn(0);
    QStringList groups;
    for (const table::ShownRow& r : g->snapshot().rows)
        if (r.isGroup)
            groups << r.groupText;
    EXPECT_EQ(groups, (QStringList{QStringLiteral("สถานะ : ค้าง (2)"), QStringLiteral("สถานะ : ใหม่ (1)")}));

    const QString csv = folder.filePath(QStringLiteral("monks.csv"));
    gridtools::exportTo(*g, csv);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("สถานะ,พบครั้งแรก,"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[3].startsWith(New + ',')) << lines[3].toStdString();
}

// A list has no status; a store that cannot be written leaves every row and says why; a record
// asked for from elsewhere is brought into view on its sheet once the sheet is read.
TEST_F(WorklistWindow, ListsStayPlainAFailingStoreLosesNoRowAndARecordIsShown)
{
    clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality, "
                                "person_discharge_id, house_regist_type_id) VALUES "
                                "(1,'0123456789012','นาย','สมชาย','ใจดี','1','99',9,1),"
                                "(2,'0999999999999','นาง','มาลี','มีสุข','2','99',9,1)"));
    clinic->exec(
        QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, sex, death) VALUES "
                       "('1','3100000000001','นาย','หญิง','ก','2','N'), ('2','3100000000002','นาง','ชาย','ข','1','N')"));
    start(folder.filePath(QStringLiteral("no such folder/history.sqlite")));
    press("dxBarButton1");
    auto* f = window<Tperson_f>();
    ASSERT_NE(f, nullptr);
    testsupport::clickTab(child<QTabWidget>(f, "PageControl1"), 1);
    auto* invalid = child<grid::DataGrid>(f, "cxGrid2");
    EXPECT_EQ(invalid->shownRowCount(), 2);
    auto* problem = child<QLabel>(f, "storeProblem");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().startsWith(QStringLiteral("บันทึก"))) << problem->text().toStdString();
    EXPECT_EQ(invalid->snapshot().captions.value(0), QStringLiteral("สถานะ"));
    testsupport::clickTab(child<QTabWidget>(f, "PageControl1"), 0);
    auto* population = child<grid::DataGrid>(f, "cxGrid1");
    ASSERT_EQ(population->shownRowCount(), 2);
    EXPECT_FALSE(population->snapshot().captions.contains(QStringLiteral("สถานะ")));

    press("dxBarButton8");
    auto* titles = window<Tpersonpname_f>();
    ASSERT_NE(titles, nullptr);
    EXPECT_FALSE(panes::showRecord(*titles, QStringLiteral("monk-status"), QStringLiteral("1")));
    ASSERT_TRUE(panes::showRecord(*titles, QStringLiteral("title-sex-patient"), QStringLiteral("3100000000002")));
    EXPECT_EQ(child<QTabWidget>(titles, "PageControl1")->currentIndex(), 1);
    auto* patients = child<grid::DataGrid>(titles, "cxGrid2");
    ASSERT_EQ(patients->selectedSourceRows().size(), 1);
    const table::GridSnapshot s = patients->snapshot();
    const int row = patients->view()->currentIndex().row();
    EXPECT_TRUE(testsupport::rowTexts(s, row).contains(QStringLiteral("3100000000002")));
}

}   // namespace
