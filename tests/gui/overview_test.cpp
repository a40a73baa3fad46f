// The overview window on the real main window: every check in one table.
#include "catalog/catalog.h"
#include "checks/servicedeath_u.h"
#include "overview/overview_u.h"
#include "overview_columns.h"
#include "platform/db/connection.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_edit.h"
#include "platform/widgets/ribbon.h"
#include "support/cancel_hand.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using namespace overview_columns;

class Overview : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        quietAudit();
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
                                    "(1,'0123456789012','นาย','สมชาย','ใจดี','1','99'),"
                                    "(2,'0999999999999','นาง','มาลี','มีสุข','1','99')"));
        // services after death: one inside the fiscal year of the pinned date (2017-11-15, so from
        // 2017-10-01) and two in earlier fiscal years, 2017-02-01 being one that a range started a
        // year early would count
        clinic->exec(QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, deathday) VALUES"
                                    " ('1','3100000000001','นาย','สมชาย','ใจดี','2016-09-01'),"
                                    " ('2','3100000000002','นาง','มาลี','ทดสอบ','2016-01-01')"));
        clinic->exec(QStringLiteral("INSERT INTO vn_stat (vn, hn, cid, vstdate) VALUES "
                                    "('a','1','3100000000001','2016-09-20'), ('b','1','3100000000001','2017-10-20'), "
                                    "('c','2','3100000000002','2017-02-01')"));
        startMain();
    }

    static int rowOf(const QStandardItemModel* t, const QString& title)
    {
        for (int i = 0; i < t->rowCount(); ++i)
            if (t->item(i, Title)->text() == title)
                return i;
        return -1;
    }
};

}   // namespace

// The sixth tab opens one overview, maximised, that lists each check with its ribbon place,
// its count (services after death over the fiscal year to the server's date) and when it ran;
// the audit sheets, with no sample drawn, show the server's error while the rest still run.
TEST_F(Overview, ListsEveryCheckWithItsPlaceAndCount)
{
    testsupport::ModalWatcher watcher;
    EXPECT_EQ(testsupport::ribbonTab(w), QStringLiteral("สุ่มเวชระเบียบ"));
    press("dxBarLargeButton7");
    auto* f = window<Toverview_f>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("ภาพรวมคุณภาพข้อมูล"));
    EXPECT_TRUE(f->subWindow()->isMaximized());
    EXPECT_TRUE(watcher.boxes().isEmpty());

    const QList<report::ReportDef> reports = catalog::builtIn().reports();
    QStandardItemModel* t = overview_columns::table(f);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rowCount(), reports.size());
    for (int i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(reports[i].cliName.toStdString());
        EXPECT_EQ(t->item(i, Title)->text(), reports[i].title);
        EXPECT_FALSE(t->item(i, Tab)->text().isEmpty());
        EXPECT_FALSE(t->item(i, Button)->text().isEmpty());
        EXPECT_FALSE(t->item(i, Time)->text().isEmpty());
        EXPECT_FALSE(t->item(i, Ran)->text().isEmpty());
        const bool audit = reports[i].cliName.startsWith(QLatin1String("audit-"));
        EXPECT_EQ(t->item(i, Rows)->text().isEmpty(), audit);
        EXPECT_EQ(t->item(i, Error)->text().isEmpty(), !audit) << t->item(i, Error)->text().toStdString();
    }
    const int invalid = rowOf(t, QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง"));
    ASSERT_GE(invalid, 0);
    EXPECT_EQ(t->item(invalid, Tab)->text(), QStringLiteral("ข้อมูลพื้นฐาน"));
    EXPECT_EQ(t->item(invalid, Button)->text(), QStringLiteral("ข้อมูลประชากร"));
    EXPECT_EQ(t->item(invalid, Rows)->text(), QStringLiteral("2"));
    const int afterDeath = rowOf(t, QStringLiteral("ให้บริการคนตาย"));
    EXPECT_EQ(t->item(afterDeath, Rows)->text(), QStringLiteral("1"));
    const int dental = rowOf(t, QStringLiteral("การให้บริการทันตกรรม กลุ่มอายุ 0-2 ปี"));
    EXPECT_EQ(t->item(dental, Tab)->text(), QStringLiteral("งานทันตกรรม"));
    EXPECT_EQ(t->item(dental, Button)->text(), QStringLiteral("0-2 ปี"));
    EXPECT_TRUE(f->findChild<QLabel*>(QStringLiteral("statusLabel"))->text().contains(QStringLiteral("ไม่สำเร็จ 2")));

    // one per class: the button again brings the same window; closing minimises it
    press("dxBarLargeButton7");
    EXPECT_EQ(windowCount<Toverview_f>(), 1);
    f->subWindow()->close();
    EXPECT_EQ(window<Toverview_f>(), f);
    EXPECT_TRUE(f->subWindow()->isMinimized());
    press("dxBarLargeButton7");
    EXPECT_FALSE(f->subWindow()->isMinimized());

    // a double click opens the check's window through the opener
    const QPoint at = overview_columns::cellIn(f, afterDeath, Title, w);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, at);
    auto* opened = window<Tservicedeath_f>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(w->mdiArea()->activeSubWindow(), opened->subWindow());
    // showing exactly what the row counted: the same days, the same rows
    EXPECT_EQ(opened->findChild<widgets::DateEdit*>(QStringLiteral("startdate"))->date(), QDate(2017, 10, 1));
    EXPECT_EQ(opened->findChild<widgets::DateEdit*>(QStringLiteral("enddate"))->date(), QDate(2017, 11, 15));
    EXPECT_EQ(opened->findChild<grid::DataGrid*>(QStringLiteral("cxGrid1"))->shownRowCount(), 1);
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

// A check that waits for a table another session holds: ยกเลิก on the working note stops the
// run there, the rows not run say so, no error box comes; ตรวจใหม่ runs them all once the
// table is free.
TEST_F(Overview, CancelStopsTheRunAndTheNextRunCompletes)
{
    auto holder = clinic->adminConnection();   // another program that locks the tables
    holder->execute(QStringLiteral("LOCK TABLES person WRITE"));
    testsupport::ModalWatcher watcher;
    {
        testsupport::CancelHand hand;
        press("dxBarLargeButton7");
        EXPECT_TRUE(hand.clicked);
        // the first run: the window already maximised, its ยกเลิก in sight
        EXPECT_TRUE(hand.inSight);
        EXPECT_TRUE(hand.hostMaximized);
    }
    auto* f = window<Toverview_f>();
    ASSERT_NE(f, nullptr);
    QStandardItemModel* t = overview_columns::table(f);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(watcher.boxes().isEmpty());
    EXPECT_TRUE(f->findChild<QLabel*>(QStringLiteral("statusLabel"))->text().startsWith(QStringLiteral("ยกเลิกแล้ว")))
        << f->findChild<QLabel*>(QStringLiteral("statusLabel"))->text().toStdString();
    ASSERT_GT(t->rowCount(), 0);
    // the population check reads the held table first of all
    for (int i = 0; i < t->rowCount(); ++i) {
        EXPECT_TRUE(t->item(i, Rows)->text().isEmpty());
        EXPECT_EQ(t->item(i, Error)->text(), QStringLiteral("ไม่ได้ตรวจ (ยกเลิก)"));
    }

    holder->execute(QStringLiteral("UNLOCK TABLES"));
    QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("runButton")), Qt::LeftButton);
    EXPECT_TRUE(watcher.boxes().isEmpty());
    EXPECT_EQ(t->item(1, Rows)->text(), QStringLiteral("2"));
    EXPECT_TRUE(f->findChild<QLabel*>(QStringLiteral("statusLabel"))->text().startsWith(QStringLiteral("ตรวจครบ")));
}

// The overview is a grid like the others: its right-click menu copies, exports and prints, Ctrl+C
// copies the chosen rows with their captions, and a run leaves it at its first row however far
// down the run went.
TEST_F(Overview, IsAGridThatCopiesExportsAndPrintsAndShowsItsFirstRowAfterARun)
{
    testsupport::ModalWatcher watcher;
    w->resize(900, 420);   // a short window: the run has to scroll
    QTest::qWait(0);
    press("dxBarLargeButton7");
    auto* f = window<Toverview_f>();
    ASSERT_NE(f, nullptr);
    grid::DataGrid* g = overview_columns::grid(f);
    QStandardItemModel* t = overview_columns::table(f);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(t, nullptr);
    QTreeView* view = g->view();
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0) << "the rows fit: nothing to scroll back";
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(g->selectedSourceRows(), QList<int>{0});
    testsupport::clickAsUser(f->findChild<QPushButton*>(QStringLiteral("runButton")));
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);

    // the right button on a row, through the window
    QStringList items;
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    items << a->text();
            menu->close();
        }
    });
    const int invalid = rowOf(t, QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง"));
    ASSERT_GE(invalid, 0);
    const QPoint at = overview_columns::cellIn(f, invalid, Title, w);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !items.isEmpty(); }, 60000)) << "no menu";
    const QString all = items.join(QLatin1Char('|'));
    EXPECT_TRUE(items.contains(QStringLiteral("คัดลอก"))) << all.toStdString();
    for (const char* kind : {".csv", ".xls", ".pdf"})
        EXPECT_TRUE(all.contains(QLatin1String(kind))) << kind << " " << all.toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("พิมพ์..."))) << all.toStdString();

    QApplication::clipboard()->clear();
    QTest::keyClick(w->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("แถบเมนู\tปุ่ม\tรายการตรวจ\tจำนวนแถว"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ข้อมูลพื้นฐาน\tข้อมูลประชากร\tเลขบัตรประจำตัวไม่ถูกต้อง\t2\t")))
        << lines[1].toStdString();
    EXPECT_TRUE(watcher.boxes().isEmpty());
}
