// ค้นหาบุคคล: one person's open problems across the fault checks, from the ribbon and from a
// grid row's menu, and the check's window at the problem's row.
#include "history/sqlite_store.h"
#include "person/findperson_u.h"
#include "platform/grid/data_grid.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using testsupport::child;

// Listed by three fault checks: an identity number beginning with 0 (invalid-cid), a man's title
// on a woman (title-sex-person), and a death on record while still living in the area
// (deaths-living).
const QString PlantedCid = QStringLiteral("0123456789012");
const QString CleanCid = QStringLiteral("3100000000027");

class PersonWindow : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        quietAudit();
        clinic->exec(QStringLiteral(
            "INSERT INTO person (person_id, cid, patient_hn, pname, fname, lname, sex, nationality, "
            "person_discharge_id, house_regist_type_id, death) VALUES "
            "(7,'0123456789012','000077','นาย','สมหญิง','ปักหมุด','2','99',9,1,'N'),"
            "(8,'3100000000027','000088','นาง','สะอาด','ดีงาม','2','99',9,1,'N');"
            "INSERT INTO person_death (person_id, death_diag_1, death_date) VALUES (7,'I219','2017-03-01')"));
        startMain();
        w->setHistoryStore(std::make_unique<history::SqliteStore>(folder.filePath(QStringLiteral("h.sqlite"))));
    }

    Tfindperson_f* personWindow() const { return window<Tfindperson_f>(); }

    // The titles of the problems the window lists, in shown order.
    QStringList problemTitles() const
    {
        return testsupport::columnTexts(child<grid::DataGrid>(personWindow(), "problemGrid"), 0);
    }

    QString result() const { return child<QLabel>(personWindow(), "resultLabel")->text(); }

    // Types `text` into the window and presses Enter, as the user does.
    void search(const QString& text)
    {
        auto* typed = child<QLineEdit>(personWindow(), "personText");
        typed->clear();
        typed->setFocus();
        QTest::keyClicks(typed, text);
        QTest::keyClick(typed, Qt::Key_Return);
    }

    static QString titleOf(const char* check)
    {
        return catalog::builtIn().find(QString::fromLatin1(check))->report.title;
    }

    QTemporaryDir folder;
};

}   // namespace

// The ribbon button opens the window; the planted person's identity number finds a problem in
// each of the three checks; a double-click opens the check's window at the person's row.
TEST_F(PersonWindow, ListsThePersonsProblemsAndOpensTheCheckAtTheRow)
{
    testsupport::ModalWatcher watcher;
    press("findPersonButton");
    ASSERT_NE(personWindow(), nullptr);
    EXPECT_EQ(w->mdiArea()->activeSubWindow(), personWindow()->subWindow());
    search(PlantedCid);

    const QStringList titles = problemTitles();
    for (const char* check : {"invalid-cid", "title-sex-person", "deaths-living"})
        EXPECT_TRUE(titles.contains(titleOf(check))) << check << " in " << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(child<QLabel>(personWindow(), "personLabel")->text().contains(PlantedCid));
    EXPECT_TRUE(result().contains(QStringLiteral("พบปัญหา"))) << result().toStdString();

    // double-click the deaths-living problem: its window, in front, at the person's row
    auto* problems = child<grid::DataGrid>(personWindow(), "problemGrid");
    const int row = int(titles.indexOf(titleOf("deaths-living")));
    QTreeView* view = problems->view();
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, view->viewport()->mapTo(w, cell.center()));
    auto* front = qobject_cast<widgets::Form*>(w->mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(front, nullptr);
    EXPECT_TRUE(front->inherits(w->windows().windowOf(QStringLiteral("deaths-living"))->className.toLatin1()))
        << front->metaObject()->className();
    auto* sheet = child<grid::DataGrid>(front, "cxGrid1");
    const QModelIndex current = sheet->view()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_TRUE(testsupport::rowTexts(sheet->snapshot(), current.row()).contains(PlantedCid));
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

// Nothing to list: a sentence says why, and no empty grid stands in for it.
TEST_F(PersonWindow, SaysWhenThePersonIsCleanOrUnknown)
{
    testsupport::ModalWatcher watcher;
    press("findPersonButton");
    ASSERT_NE(personWindow(), nullptr);
    const struct {
        QString typed;
        QString says;
    } cases[] = {
        {CleanCid, QStringLiteral("ผ่านการตรวจทุกรายการ")},
        {QStringLiteral("000088"), QStringLiteral("ผ่านการตรวจทุกรายการ")},
        {QStringLiteral("9999999999999"), QStringLiteral("ไม่พบบุคคล")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        search(c.typed);
        EXPECT_TRUE(result().contains(c.says)) << result().toStdString();
        EXPECT_FALSE(child<grid::DataGrid>(personWindow(), "problemGrid")->isVisible());
    }
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

// A right-click on a row of a check's window offers ค้นหาบุคคล, which opens the person window
// with the row's identity number searched.
TEST_F(PersonWindow, AGridRowsMenuFindsItsPerson)
{
    testsupport::ModalWatcher watcher;
    const window_table::Binding* b = w->windows().windowOf(QStringLiteral("title-sex-person"));
    ASSERT_NE(b, nullptr);
    w->openWindow(b->className);
    auto* f = window<widgets::Form>(b->className.toLatin1());
    ASSERT_NE(f, nullptr);
    grid::DataGrid* sheet = nullptr;
    for (auto* g : f->findChildren<grid::DataGrid*>())
        if (g->isVisible() && g->shownRowCount() == 1)
            sheet = g;
    ASSERT_NE(sheet, nullptr);

    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            offered << a->text();
        if (auto* find = menu->findChild<QAction*>(QStringLiteral("findPersonOfRow"))) {
            menu->setActiveAction(find);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    QTreeView* view = sheet->view();
    const QPoint at = view->viewport()->mapTo(w, view->visualRect(view->model()->index(0, 1)).center());
    QTest::mousePress(w->windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseRelease(w->windowHandle(), Qt::RightButton, {}, at);
    EXPECT_TRUE(offered.contains(QStringLiteral("ค้นหาบุคคล"))) << offered.join(QLatin1Char('|')).toStdString();

    ASSERT_NE(personWindow(), nullptr);
    EXPECT_EQ(w->mdiArea()->activeSubWindow(), personWindow()->subWindow());
    EXPECT_EQ(child<QLineEdit>(personWindow(), "personText")->text(), PlantedCid);
    EXPECT_GE(problemTitles().size(), 3);
    EXPECT_TRUE(watcher.boxes().isEmpty());
}
