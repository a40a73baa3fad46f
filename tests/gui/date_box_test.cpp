// The date boxes of the windows as a Thai user meets them: dates typed the Thai way, Enter in a
// box searches, F5 reads again with what the boxes hold, and a window opened from the overview
// on the days it counted reads its statement once.
#include "catalog/check_files.h"
#include "checks/servicedeath_u.h"
#include "overview/overview_u.h"
#include "overview_columns.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_edit.h"
#include "support/files.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using overview_columns::Title;
using testsupport::child;

class DateBoxes : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        quietAudit();
        // a death on 10 March 2017 and visits after it; the pinned day is 15 November 2017
        clinic->exec(
            QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, deathday) VALUES"
                           " ('1','3100000000001','นาย','สมชาย','ใจดี','2017-03-10');"
                           "INSERT INTO vn_stat (vn, hn, cid, vstdate) VALUES ('b','1','3100000000001','2017-03-12');"
                           "INSERT INTO ovst (vn, hn, vstdate) VALUES ('600930001','0001','2017-09-30'),"
                           " ('601001001','0001','2017-10-01'), ('601115001','0002','2017-11-15')"));
        ASSERT_TRUE(folder.isValid());
        testsupport::writeFile(folder.filePath(QStringLiteral("visits.sql")),
                               "-- title: การมารับบริการ\n"
                               "-- key: vn\n"
                               "SELECT vn, hn, vstdate FROM ovst\n"
                               "WHERE vstdate BETWEEN :startdate AND :enddate ORDER BY vn\n");
        startMain(testsupport::kPinnedNow, catalog::withCheckFiles(catalog::builtIn(), {folder.path()}));
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    // Clicks into the box, selects what it holds and types `text` key by key through the main
    // window, as the keyboard delivers it.
    void typeInto(widgets::DateEdit* box, const QString& text) const
    {
        // the main window active again once a message box closed, as a window manager makes it
        if (!w->isActiveWindow()) {
            QApplication::setActiveWindow(w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        }
        testsupport::clickAsUser(box->lineEdit());
        ASSERT_EQ(QApplication::focusWidget(), box->lineEdit());
        QTest::keyClick(w->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(w->windowHandle(), char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, w->windowHandle(), Qt::Key_unknown, QString(c), {});
        }
    }
    void key(Qt::Key k) const { QTest::keyClick(w->windowHandle(), k); }

    widgets::Form* visitsWindow() const
    {
        for (widgets::Form* f : testsupport::mdiForms<widgets::Form>(*w, "Tcheck_f"))
            if (f->objectName() == QLatin1String("check_visits_f"))
                return f;
        return nullptr;
    }

    // SELECT statements the program's session has run so far (the server's count)
    qlonglong selectsRun() const
    {
        db::Query q(&w->connection());
        q.setSql(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_select'"));
        q.open();
        return q.value(0, 1).toLongLong();
    }

    QTemporaryDir folder;
};

TEST_F(DateBoxes, DatesTypedTheThaiWayAndEnterSearches)
{
    press("dxBarButton5");
    auto* f = window<Tservicedeath_f>();
    ASSERT_NE(f, nullptr);
    auto* start = child<widgets::DateEdit>(f, "startdate");
    auto* end = child<widgets::DateEdit>(f, "enddate");
    auto* services = child<grid::DataGrid>(f, "cxGrid1");

    typeInto(start, QStringLiteral("1/1/2560"));
    key(Qt::Key_Tab);
    EXPECT_EQ(start->text(), QStringLiteral("01/01/2560"));
    EXPECT_EQ(QApplication::focusWidget(), end->lineEdit());
    typeInto(end, QStringLiteral("๓๐/๖/๒๕๖๐"));   // Thai digits
    key(Qt::Key_Return);
    EXPECT_EQ(end->text(), QStringLiteral("30/06/2560"));
    EXPECT_EQ(testsupport::joinedRows(services), QStringList({"1|3100000000001|นายสมชาย ใจดี|2017-03-12|2017-03-10"}));

    // the messages quote the dates as the boxes show them, and bad text as it was typed
    testsupport::ModalWatcher watcher;
    typeInto(end, QStringLiteral("31/12/2016"));
    key(Qt::Key_Enter);   // the keypad's
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_EQ(watcher.boxes()[0].text,
              QStringLiteral("วันเริ่มต้น 01/01/2560 อยู่หลังวันสิ้นสุด 31/12/2016 กรุณาแก้ให้วันเริ่มต้นไม่เกินวันสิ้นสุด."));
    typeInto(start, QStringLiteral("31/02/2560"));
    key(Qt::Key_Return);
    ASSERT_TRUE(watcher.waitForBoxes(2));
    EXPECT_TRUE(watcher.boxes()[1].text.startsWith(QStringLiteral("วันเริ่มต้น: \"31/02/2560\" ไม่ใช่วันที่")))
        << watcher.boxes()[1].text.toStdString();
    EXPECT_EQ(services->shownRowCount(), 1) << "neither search ran";
}

TEST_F(DateBoxes, F5ReadsWithWhatTheBoxesHold)
{
    // before any search: the dates typed, not a search pressed
    press("dxBarButton5");
    auto* deaths = window<Tservicedeath_f>();
    ASSERT_NE(deaths, nullptr);
    typeInto(child<widgets::DateEdit>(deaths, "startdate"), QStringLiteral("1/3/2560"));
    typeInto(child<widgets::DateEdit>(deaths, "enddate"), QStringLiteral("31/3/2560"));
    key(Qt::Key_F5);
    EXPECT_EQ(child<grid::DataGrid>(deaths, "cxGrid1")->shownRowCount(), 1);

    // a window that opened on the fiscal year so far reads the days typed since, which stay
    testsupport::pressRibbonButton(w, "checkButton_visits");
    widgets::Form* visits = visitsWindow();
    ASSERT_NE(visits, nullptr);
    auto* grid = child<grid::DataGrid>(visits, "cxGrid1");
    EXPECT_EQ(testsupport::columnTexts(grid, 0), QStringList({"601001001", "601115001"}));
    typeInto(child<widgets::DateEdit>(visits, "startdate"), QStringLiteral("1/9/2560"));
    typeInto(child<widgets::DateEdit>(visits, "enddate"), QStringLiteral("2017-10-31"));
    key(Qt::Key_F5);
    EXPECT_EQ(testsupport::columnTexts(grid, 0), QStringList({"600930001", "601001001"}));
    EXPECT_EQ(child<widgets::DateEdit>(visits, "startdate")->text(), QStringLiteral("01/09/2560"));
    EXPECT_EQ(child<widgets::DateEdit>(visits, "enddate")->text(), QStringLiteral("2017-10-31"));
}

// The overview's row opens the window on the days it counted: the window reads them in its
// first reading, and asks the server nothing else.
TEST_F(DateBoxes, AWindowOpenedFromTheOverviewReadsItsDaysOnce)
{
    testsupport::ModalWatcher watcher;
    press("dxBarLargeButton7");
    auto* overview = window<Toverview_f>();
    ASSERT_NE(overview, nullptr);
    QStandardItemModel* t = overview_columns::table(overview);
    ASSERT_NE(t, nullptr);
    int row = -1;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, Title) && t->item(r, Title)->text() == QStringLiteral("การมารับบริการ"))
            row = r;
    ASSERT_GE(row, 0);
    watcher.clear();

    const qlonglong before = selectsRun();
    const QPoint at = overview_columns::cellIn(overview, row, Title, w);
    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(selectsRun() - before, 1);

    widgets::Form* visits = visitsWindow();
    ASSERT_NE(visits, nullptr);
    EXPECT_EQ(child<widgets::DateEdit>(visits, "startdate")->text(), QStringLiteral("01/10/2560"));
    EXPECT_EQ(child<widgets::DateEdit>(visits, "enddate")->text(), QStringLiteral("15/11/2560"));
    EXPECT_EQ(testsupport::columnTexts(child<grid::DataGrid>(visits, "cxGrid1"), 0),
              QStringList({"601001001", "601115001"}));
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

}   // namespace
