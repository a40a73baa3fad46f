// F5 in a report window: its show handlers run again, so a window left empty by a failure is
// filled without starting the program again, also after the server ended the session.
#include "checks/personpname_u.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/page_control.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include "support/test_db.h"
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RefreshWindows : public testsupport::MainWindowTest { };

TEST_F(RefreshWindows, F5FillsAWindowThatAFailureLeftEmpty)
{
    quietAudit();
    clinic->exec(
        QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, person_discharge_id, "
                       "house_regist_type_id) VALUES"
                       " (1,'1100000000001','นางสาว','หนึ่ง','ก','1',9,1), (2,'1100000000002','นาย','สอง','ข','2',9,1)"));
    clinic->exec(QStringLiteral("RENAME TABLE person TO person_away"));
    startMain();

    testsupport::ModalWatcher watcher;
    press("dxBarButton8");   // minimises on close: its button alone would never read again
    ASSERT_TRUE(watcher.waitForBoxes(1));
    auto* f = window<Tpersonpname_f>();
    ASSERT_NE(f, nullptr);
    auto* persons = testsupport::child<grid::DataGrid>(f, "cxGrid1");
    EXPECT_EQ(persons->shownRowCount(), 0);

    clinic->exec(QStringLiteral("RENAME TABLE person_away TO person"));
    // and the server ended the window's session meanwhile, as a restart does
    db::Query id(&w->connection());
    id.setSql(QStringLiteral("SELECT connection_id()"));
    id.open();
    clinic->exec(QStringLiteral("KILL %1").arg(id.value(0, 0).toLongLong()));

    QApplication::setActiveWindow(w);
    persons->setFocus();
    ASSERT_TRUE(f->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    EXPECT_EQ(watcher.boxes().size(), 1) << "no second error";
    EXPECT_EQ(persons->shownRowCount(), 2);
    EXPECT_EQ(testsupport::child<QTabWidget>(f, "PageControl1")->currentIndex(), 0);
}

}   // namespace
