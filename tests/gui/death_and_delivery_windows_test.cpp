// The death registry, services-after-death and undelivered-status windows on the real main window.
#include "catalog/catalog.h"
#include "checks/death_u.h"
#include "checks/labornotmap_u.h"
#include "checks/servicedeath_u.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include "platform/widgets/date_edit.h"
#include "platform/widgets/page_control.h"
#include "shell/index_u.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include "support/qt_print.h"
#include "support/test_db.h"
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Seeds the clinic database with persons, deaths, pregnancies, patients and visits, then starts
// the main window on them; each test picks its expected rows from this data.
class DeathAndDeliveryWindows : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that SetUp, so this stops before
        // seeding a database or window that may not be usable.
        if (HasFatalFailure())
            return;
        quietAudit();
        // Persons 1 and 2 are the living residents the death window lists; person 3 has a
        // person_death row but is marked dead in death, so it is left out.
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, person_discharge_id, "
                                    "house_regist_type_id, death) VALUES"
                                    " (1,'1100000000001','นาย','หนึ่ง','ก',9,1,'N'),"
                                    " (2,'1100000000002','นาง','สอง','ข',9,3,'N'),"
                                    " (3,'1100000000003','นาง','สาม','ค',9,1,'Y'),"
                                    " (4,'1100000000004','นาง','สี่','ง',2,4,'N')"));
        // Person 2 gets two death rows, one all NULL, so it is listed twice, once with empty date
        // and diagnosis; deleting that NULL row later drops the count from 3 to 2.
        clinic->exec(
            QStringLiteral("INSERT INTO person_death (person_id, death_diag_1, death_date) VALUES"
                           " (1,'I219','2017-03-01'), (2,NULL,NULL), (2,'C349','2017-05-01'), (3,'R99','2017-06-01')"));
        // Persons 2 and 4 are not discharged and appear in the undelivered window; person 3's
        // record has discharge 'Y' and is left out.
        clinic->exec(QStringLiteral("INSERT INTO person_anc (person_id, labor_date, labor_status_id, current_preg_age, "
                                    "labour_hospcode, discharge) VALUES"
                                    " (2,'2017-08-01',1,39,'10669','N'), (4,'2017-09-01',1,38,'99999','N'), "
                                    "(3,'2017-08-02',1,39,'10669','Y')"));
        clinic->exec(QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, deathday) VALUES"
                                    " ('1','3100000000001','นาย','สมชาย','ใจดี','2017-03-10'), "
                                    "('2','3100000000002','นาง','มาลี','ทดสอบ','2016-06-01')"));
        // Patient 1 died on 2017-03-10: visit a falls on that day, b two days after, c on
        // 2017-07-01; patient 2 died 2016-06-01 and was seen on 2016-07-01 (d).
        clinic->exec(
            QStringLiteral("INSERT INTO vn_stat (vn, hn, cid, vstdate) VALUES ('a','1','3100000000001','2017-03-10'),"
                           " ('b','1','3100000000001','2017-03-12'), ('c','1','3100000000001','2017-07-01'), "
                           "('d','2','3100000000002','2016-07-01')"));
        // The main window starts only after the data is in, so every window opened below reads
        // these rows.
        startMain();
    }
};

using testsupport::captionsOf;
using testsupport::child;

// In shown order.
QStringList rows(const grid::DataGrid* g)
{
    // Cells are joined with '|', so an empty cell shows as two adjacent bars, as in "…|ข||".
    return testsupport::joinedRows(g);
}

}   // namespace

TEST_F(DeathAndDeliveryWindows, DeathWindowListsLivingResidentsNumberedAndIsFreedOnClose)
{
    press("dxBarButton4");
    auto* f = window<Tdeath_f>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("ทะเบียนผู้เสียชีวิต"));
    EXPECT_TRUE(f->subWindow()->isMaximized());
    auto* tabs = child<QTabWidget>(f, "PageControl1");
    auto* deaths = child<grid::DataGrid>(f, "cxGrid1");
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("บัญชี 1 ยังไม่ตาย"));
    // on a short screen the page control keeps within the window, its last rows in reach
    w->resize(1366, 600);
    // Lets the layout pass queued by the resize run before the geometry is read.
    QTest::qWait(0);
    EXPECT_LE(tabs->geometry().bottom(), f->height());
    w->resize(1920, 1080);
    QTest::qWait(0);
    EXPECT_EQ(tabs->height(), 697);
    EXPECT_EQ(deaths->snapshot().captions,
              QStringList({"ลำดับ", "เลขบัตรประจำตัว", "คำนำหน้า", "ชื่อ", "สกุล", "วันที่เสียชีวิต", "วินิจฉัยสาเหตุการตาย"}));
    // The window's columns must match the built-in report deaths-living, so the window and the
    // catalog name the same captions.
    EXPECT_EQ(captionsOf(catalog::builtInReport(QStringLiteral("deaths-living"))), deaths->snapshot().captions);
    // The first column numbers rows 1 to 3 in shown order; the NULL-date row for person 2 comes
    // last.
    EXPECT_EQ(rows(deaths),
              QStringList({"1|1100000000002|นาง|สอง|ข|2017-05-01|C349", "2|1100000000001|นาย|หนึ่ง|ก|2017-03-01|I219",
                           "3|1100000000002|นาง|สอง|ข||"}));

    // the button only brings it forward
    press("dxBarButton4");
    EXPECT_EQ(windowCount<Tdeath_f>(), 1);

    // The QPointer turns null once the form is deleted, showing that closing the sub-window
    // destroys the form rather than hiding it.
    QPointer<Tdeath_f> gone = f;
    f->subWindow()->close();
    // QTest::qWait runs deferred deletions, so a deleteLater on the form takes effect before the
    // check.
    QTest::qWait(0);
    EXPECT_TRUE(gone.isNull());
    // a new window reads again
    clinic->exec(QStringLiteral("DELETE FROM person_death WHERE death_date IS NULL"));
    press("dxBarButton4");
    ASSERT_NE(window<Tdeath_f>(), nullptr);
    // Two rows means the new window read the table afresh instead of reusing the three rows from
    // before.
    EXPECT_EQ(child<grid::DataGrid>(window<Tdeath_f>(), "cxGrid1")->shownRowCount(), 2);
}

TEST_F(DeathAndDeliveryWindows, DeathWindowShowsTheServersErrorAndStaysOpenEmpty)
{
    clinic->exec(QStringLiteral("DROP TABLE person_death"));
    testsupport::ModalWatcher watcher;
    press("dxBarButton4");
    // The error appears while the window opens, so the box is counted first and the window checked
    // after.
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("person_death")))
        << watcher.boxes()[0].text.toStdString();
    // The form is still created and shown despite the failed read, with an empty grid.
    auto* f = window<Tdeath_f>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(child<grid::DataGrid>(f, "cxGrid1")->shownRowCount(), 0);
}

TEST_F(DeathAndDeliveryWindows, ServiceDeathWindowSearchesTheEnteredRange)
{
    press("dxBarButton5");
    auto* f = window<Tservicedeath_f>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("ให้บริการคนตาย"));
    EXPECT_TRUE(f->subWindow()->isMaximized());
    auto* startDate = child<widgets::DateEdit>(f, "startdate");
    auto* endDate = child<widgets::DateEdit>(f, "enddate");
    auto* search = child<QPushButton>(f, "Button1");
    auto* services = child<grid::DataGrid>(f, "cxGrid1");
    EXPECT_EQ(child<QLabel>(f, "Label1")->text(), QStringLiteral("วันเริ่มต้น"));
    EXPECT_EQ(child<QLabel>(f, "Label2")->text(), QStringLiteral("วันสิ้นสุด"));
    EXPECT_EQ(search->text(), QStringLiteral("ค้นหา"));
    EXPECT_EQ(startDate->text(), QString());
    EXPECT_EQ(endDate->text(), QString());
    // nothing runs before the first search
    EXPECT_FALSE(child<db::Query>(f, "ovst_death")->isOpen());
    EXPECT_EQ(services->snapshot().captions,
              QStringList({"เลขที่ผู้ป่วยนอก", "เลขบัตรประจำตัว", "ชื่อ - สกุล", "วันที่ให้บริการ", "วันที่เสียชีวิต"}));

    startDate->setDate(QDate(2017, 1, 1));
    endDate->setDate(QDate(2017, 6, 30));
    QTest::mouseClick(search, Qt::LeftButton);
    // Only visit b qualifies: a is on the death day itself and c lies past 30 June 2017.
    EXPECT_EQ(rows(services), QStringList({"1|3100000000001|นายสมชาย ใจดี|2017-03-12|2017-03-10"}));

    // an empty start editor sets no lower limit; an empty end editor finds nothing
    startDate->clear();
    QTest::mouseClick(search, Qt::LeftButton);
    // With no start limit, patient 2's visit d of 2016-07-01 joins visit b.
    EXPECT_EQ(rows(services),
              QStringList({"1|3100000000001|นายสมชาย ใจดี|2017-03-12|2017-03-10",
                           "2|3100000000002|นางมาลี ทดสอบ|2016-07-01|2016-06-01"}));
    endDate->clear();
    QTest::mouseClick(search, Qt::LeftButton);
    EXPECT_EQ(services->shownRowCount(), 0);

    // the button brings the window forward with its dates and rows as they are
    endDate->setDate(QDate(2017, 6, 30));
    QTest::mouseClick(search, Qt::LeftButton);
    press("dxBarButton5");
    EXPECT_EQ(windowCount<Tservicedeath_f>(), 1);
    // 2017 is shown in the Buddhist era, 2017 + 543 = 2560, and the value set before pressing the
    // button survives it.
    EXPECT_EQ(endDate->text(), QStringLiteral("30/06/2560"));
    // Start is still empty, so the search gives b and d, as in the unbounded case above.
    EXPECT_EQ(services->shownRowCount(), 2);

    QPointer<Tservicedeath_f> gone = f;
    f->subWindow()->close();
    QTest::qWait(0);
    EXPECT_TRUE(gone.isNull());
    press("dxBarButton5");
    ASSERT_NE(window<Tservicedeath_f>(), nullptr);
    // A reopened window starts with empty dates and no rows; nothing carries over from the one
    // closed.
    EXPECT_EQ(child<widgets::DateEdit>(window<Tservicedeath_f>(), "enddate")->text(), QString());
    EXPECT_EQ(child<grid::DataGrid>(window<Tservicedeath_f>(), "cxGrid1")->shownRowCount(), 0);
}

TEST_F(DeathAndDeliveryWindows, ServiceDeathSearchThatFailsShowsTheErrorAndEmptiesTheGrid)
{
    press("dxBarButton5");
    auto* f = window<Tservicedeath_f>();
    ASSERT_NE(f, nullptr);
    auto* search = child<QPushButton>(f, "Button1");
    auto* services = child<grid::DataGrid>(f, "cxGrid1");
    child<widgets::DateEdit>(f, "startdate")->setDate(QDate(2017, 1, 1));
    child<widgets::DateEdit>(f, "enddate")->setDate(QDate(2017, 6, 30));
    QTest::mouseClick(search, Qt::LeftButton);
    // A one-row baseline, so the later zero shows that the failed search cleared the grid instead
    // of leaving stale rows.
    ASSERT_EQ(services->shownRowCount(), 1);

    clinic->exec(QStringLiteral("DROP TABLE vn_stat"));
    testsupport::ModalWatcher watcher;
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("vn_stat"))) << watcher.boxes()[0].text.toStdString();
    EXPECT_EQ(services->shownRowCount(), 0);
    // The failure leaves the window open.
    EXPECT_NE(window<Tservicedeath_f>(), nullptr);
}

// What the user types is the range searched; text that is no date stops the search with a word.
TEST_F(DeathAndDeliveryWindows, ServiceDeathTypedDatesAndDatesThatAreNot)
{
    press("dxBarButton5");
    auto* f = window<Tservicedeath_f>();
    ASSERT_NE(f, nullptr);
    // Selecting all makes the typed text replace the old one; Tab takes focus away, after which
    // the box shows its reformatted text, as the checks below read it.
    auto type = [](widgets::DateEdit* e, const QString& text) {
        e->lineEdit()->setFocus();
        e->lineEdit()->selectAll();
        QTest::keyClicks(e->lineEdit(), text);
        QTest::keyClick(e->lineEdit(), Qt::Key_Tab);
    };
    auto* startDate = child<widgets::DateEdit>(f, "startdate");
    auto* endDate = child<widgets::DateEdit>(f, "enddate");
    auto* search = child<QPushButton>(f, "Button1");
    auto* services = child<grid::DataGrid>(f, "cxGrid1");
    type(startDate, QStringLiteral("2560-1-1"));   // Buddhist era, one-digit month and day
    type(endDate, QStringLiteral("2017-6-30"));
    // The typed layout is kept with month and day padded to two digits, and the Buddhist year
    // stays 2560 in the text.
    EXPECT_EQ(startDate->text(), QStringLiteral("2560-01-01"));
    EXPECT_EQ(endDate->text(), QStringLiteral("2017-06-30"));
    QTest::mouseClick(search, Qt::LeftButton);
    // 2560-01-01 is read as 1 January 2017, so this finds the same single visit b as the 2017
    // search above.
    EXPECT_EQ(rows(services), QStringList({"1|3100000000001|นายสมชาย ใจดี|2017-03-12|2017-03-10"}));

    type(endDate, QStringLiteral("2025-02-30"));
    EXPECT_EQ(endDate->text(), QStringLiteral("2025-02-30"));   // kept as typed, marked
    // The badDate property on the inner line edit marks text that is no valid date.
    EXPECT_TRUE(endDate->lineEdit()->property("badDate").toBool());
    testsupport::ModalWatcher watcher;
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_TRUE(watcher.boxes()[0].text.startsWith(QStringLiteral("วันสิ้นสุด"))) << watcher.boxes()[0].text.toStdString();
    EXPECT_EQ(services->shownRowCount(), 1) << "the search did not run";

    // a range that ends before it begins: the Thai word names both dates, and nothing runs
    type(endDate, QStringLiteral("2016-12-31"));
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(watcher.waitForBoxes(2));
    // 2560-01-01 is 1 January 2017, which lies after 31 December 2016, so the message quotes both
    // texts as typed.
    EXPECT_EQ(watcher.boxes()[1].text,
              QStringLiteral("วันเริ่มต้น 2560-01-01 อยู่หลังวันสิ้นสุด 2016-12-31 กรุณาแก้ให้วันเริ่มต้นไม่เกินวันสิ้นสุด."));
    // The mark stays while the range is reversed, though 2016-12-31 is itself a real date.
    EXPECT_TRUE(endDate->lineEdit()->property("badDate").toBool());
    EXPECT_EQ(services->shownRowCount(), 1) << "the search did not run";
}

TEST_F(DeathAndDeliveryWindows, UndeliveredWindowListsRecordsAndKeepsThemWhenMinimised)
{
    press("dxBarButton9");
    auto* f = window<Tlabornotmap_f>();
    ASSERT_NE(f, nullptr);
    const QString caption = QStringLiteral("หญิงตั้งครรภ์ในเขตรับผิดชอบที่คลอดแล้วแต่สถานะยังไม่คลอด");
    EXPECT_EQ(f->windowTitle(), caption);
    // The caption bar holds the same caption followed by one space.
    EXPECT_EQ(child<widgets::CaptionBar>(f, "JvNavPanelHeader1")->caption(), caption + QLatin1Char(' '));
    EXPECT_TRUE(f->subWindow()->isMaximized());
    auto* undelivered = child<grid::DataGrid>(f, "cxGrid1");
    EXPECT_EQ(undelivered->snapshot().captions,
              QStringList({"ลำดับ", "เลขบัตรประจำตัว", "คำนำหน้า", "ชื่อ", "สกุล", "สถานะการคลอด", "วันที่คลอด", "อายุครรภ์",
                           "สถานบริการที่คลอด"}));
    QStringList got = rows(undelivered);
    // Persons 2 and 4 only; person 3's discharged record is not listed.
    ASSERT_EQ(got.size(), 2);
    // no order in the statement: numbers follow whatever order the server gave
    EXPECT_TRUE(got[0].startsWith("1|") && got[1].startsWith("2|")) << got.join('\n').toStdString();
    // Drops the row number and its bar; mid(2) fits only one-digit numbers, which holds for two
    // rows.
    for (QString& r : got)
        r = r.mid(2);
    // Sorting removes the server's order, so the comparison checks content only.
    got.sort();
    // Hospital code 10669 resolves to a name; 99999 has none and shows as an empty last cell.
    EXPECT_EQ(got,
              QStringList({"1100000000002|นาง|สอง|ข|ยังไม่คลอด|2017-08-01|39|โรงพยาบาลชุมชนตัวอย่าง",
                           "1100000000004|นาง|สี่|ง|ยังไม่คลอด|2017-09-01|38|"}));

    // closing minimises with the rows kept; the button restores without reading again
    closeChangeAndReopen(f, QStringLiteral("DELETE FROM person_anc"), [this] { press("dxBarButton9"); });
    // A failed ASSERT inside the helper returns only from the helper, so the test checks for a
    // fatal failure before going on.
    ASSERT_FALSE(HasFatalFailure());
    // Two rows remain though person_anc was emptied, showing the restored window did not read
    // again.
    EXPECT_EQ(undelivered->shownRowCount(), 2);
}
