// The population, title/sex, monk status and provider windows on the real main window.
#include "checks/marry_person_u.h"
#include "checks/person_u.h"
#include "checks/personpname_u.h"
#include "checks/provider_u.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include "platform/widgets/page_control.h"
#include "shell/index_u.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include "support/qt_print.h"
#include "support/test_db.h"
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class PersonRegisterWindows : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        quietAudit();
        // Rows 1 to 3 have person_discharge_id 9 and house_regist_type_id 1 or 3, and they are the
        // three the population tab counts. Rows 1 and 6 begin with 0 and are the two invalid
        // numbers, even though row 6 is discharged. Rows 2 and 3 are the title/sex mismatches, and
        // rows 4 and 5 carry a monk's title.
        clinic->exec(QStringLiteral(
            "INSERT INTO person (person_id, cid, pname, fname, lname, sex, birthdate, marrystatus, nationality,"
            " person_discharge_id, house_regist_type_id) VALUES"
            " (1,'0100000000001','นาย','หนึ่ง','ก','1','2016-06-01','1','99',9,1),"   // zero cid, 9-month target
            " (2,'1100000000002','นางสาว','สอง','ข','1','1980-01-01','1','99',9,3),"   // Miss with male sex
            " (3,'1100000000003','นาย','สาม','ค','2','1970-01-01','2','99',9,1),"   // Mr with female sex
            " (4,'1100000000004','พระ','สี่','ง','1','1960-01-01','1','99',1,1),"   // monk, single, discharged
            " (5,'1100000000005','พระครู','ห้า','จ','7','1950-01-01','8','99',9,4),"   // monk, unknown codes
            " (6,'0100000000006','นาง','หก','ฉ','3','1990-01-01','6','99',2,2)"));   // zero cid, sex without a name
        // Only hn 1 pairs a man's title with sex 2, so the patient tab of the title/sex window
        // lists one row. hn 2 is a matching pair and must stay out.
        clinic->exec(
            QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, sex, addrpart, moopart, death) VALUES"
                           " ('1','3100000000001','นาย','เจ็ด','ช','2','9/1','5','N'), "
                           "('2','3100000000002','นาย','แปด','ซ','1','1','1','N')"));
        // Doctor 3 has active 'N' and is left out of the provider window. Doctor 2's sex '9' and
        // type '99' have no names, so those cells show empty. Doctor 1's leap-day birth date is
        // shown as it is stored.
        clinic->exec(QStringLiteral("INSERT INTO doctor (code, cid, pname, fname, lname, sex, birth_date, "
                                    "provider_type_code, start_date, active) VALUES"
                                    " ('1','3200000000001','นาง','เก้า','ฌ','2','1980-02-29','03','2005-06-01','Y'),"
                                    " ('2','3200000000002','นาย','สิบ','ญ','9','1975-01-01','99','2000-01-01','Y'),"
                                    " ('3','3200000000003','นาย','ออก','ฎ','1','1975-01-01','01','2000-01-01','N')"));
        // Started only after the inserts, so the windows that read on opening see these rows.
        startMain();
    }
};

// Each shown row as its cells' texts joined by '|', sorted (the statements have no order).
QStringList rows(const grid::DataGrid* g)
{
    QStringList out = testsupport::joinedRows(g);
    // Sorting puts the leading row number first in each string, so after sorting, an index says
    // nothing about which person sits in that row.
    out.sort();
    return out;
}

QStringList column(const grid::DataGrid* g, int c)
{
    // Not sorted, unlike rows(): the grid's own order is kept, so the row-number column can be
    // checked as 1, 2, 3.
    return testsupport::columnTexts(g, c);
}

using testsupport::child;
using testsupport::clickTab;

// The window opens on the population with its count beside it; each tab's caption carries the
// rows that tab read, once it has read them.
TEST_F(PersonRegisterWindows, PopulationWindowOpensOnThePopulationAndEachTabCountsItsRows)
{
    press("dxBarButton1");
    auto* f = window<Tperson_f>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("ข้อมูลประชากร"));
    EXPECT_TRUE(f->subWindow()->isMaximized());
    auto* tabs = child<QTabWidget>(f, "PageControl1");
    auto* population = child<grid::DataGrid>(f, "cxGrid1");
    auto* invalidCids = child<grid::DataGrid>(f, "cxGrid2");
    auto* count = child<QLabel>(f, "numberrow");
    EXPECT_EQ(tabs->currentWidget(), child<QWidget>(f, "TabSheet1"));
    EXPECT_EQ(child<QLabel>(f, "Label1")->text(), QStringLiteral("ประชากรในเขตรับผิดชอบ ="));
    EXPECT_EQ(population->snapshot().captions,
              QStringList({"ลำดับ", "เลขบัตรประจำตัว", "คำนำหน้า", "ชื่อ", "สกุล", "อายุ", "เป้าหมายคัดกรอง Special 9 เดือน",
                           "เป้าหมายคัดกรอง Special 18 เดือน", "เป้าหมายคัดกรอง Special 30 เดือน",
                           "เป้าหมายคัดกรอง Special 42 เดือน"}));
    // Three of the six persons, the ones with discharge 9 and registration type 1 or 3.
    EXPECT_EQ(population->shownRowCount(), 3);
    EXPECT_EQ(column(population, 0), QStringList({"1", "2", "3"}));
    // the number is the statement's, so it is not pinned here; age 1, a 9-month target
    EXPECT_TRUE((rows(population).join('\n') + '\n').contains(QStringLiteral("|0100000000001|นาย|หนึ่ง|ก|1|ใช่|||\n")))
        << rows(population).join('\n').toStdString();
    EXPECT_EQ(count->text(), QStringLiteral("3"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("ประชากรในเขตรับผิดชอบ (3)"));
    // the other tab has read nothing yet, so it claims no count
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง"));
    // The second grid is empty until its tab is first shown, so nothing is read ahead of time.
    EXPECT_EQ(invalidCids->shownRowCount(), 0);

    clickTab(tabs, 1);
    EXPECT_EQ(invalidCids->snapshot().captions, QStringList({"เลขบัตรประจำตัว", "คำนำหน้า", "ชื่อ", "สกุล", "เพศ"}));
    // Person 6's sex code '3' has no name, so its last cell is empty. Person 1's '1' shows as ชาย.
    EXPECT_EQ(rows(invalidCids), QStringList({"0100000000001|นาย|หนึ่ง|ก|ชาย", "0100000000006|นาง|หก|ฉ|"}));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง (2)"));

    // every showing of a tab reads again; the count follows
    clinic->exec(
        QStringLiteral("INSERT INTO person (person_id, cid, person_discharge_id, house_regist_type_id, nationality)"
                       " VALUES (7,'0100000000007',9,3,'99')"));
    // Showing tab 0 again reads it again and picks up person 7: four rows, and the label and
    // caption both follow.
    clickTab(tabs, 0);
    EXPECT_EQ(column(population, 0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(count->text(), QStringLiteral("4"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("ประชากรในเขตรับผิดชอบ (4)"));
    clickTab(tabs, 1);
    // Persons 1, 6 and 7 all begin with 0.
    EXPECT_EQ(invalidCids->shownRowCount(), 3);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง (3)"));

    // the button only brings it forward
    press("dxBarButton1");
    // A second press finds the open window instead of building another.
    EXPECT_EQ(windowCount<Tperson_f>(), 1);

    QPointer<Tperson_f> gone = f;
    f->subWindow()->close();
    // One turn of the event loop lets the deferred delete run. Without it the pointer would still
    // be live.
    QTest::qWait(0);
    EXPECT_TRUE(gone.isNull());
}

TEST_F(PersonRegisterWindows, TitleSexWindowListsMismatchesWithSexNamesAndMinimisesOnClose)
{
    press("dxBarButton8");
    auto* f = window<Tpersonpname_f>();
    ASSERT_NE(f, nullptr);
    // The trailing space is part of the expected title.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("คำนำหน้าไม่ตรงเพศ "));
    EXPECT_EQ(child<widgets::CaptionBar>(f, "JvNavPanelHeader1")->caption(),
              QStringLiteral("ประชากรในเขตรับผิดชอบที่คำนำหน้าชื่อกับเพศข้อมูลขัดกัน"));
    auto* tabs = child<QTabWidget>(f, "PageControl1");
    auto* personGrid = child<grid::DataGrid>(f, "cxGrid1");
    auto* patientGrid = child<grid::DataGrid>(f, "cxGrid2");
    EXPECT_EQ(tabs->currentWidget(), child<QWidget>(f, "TabSheet1"));
    EXPECT_EQ(personGrid->snapshot().captions, QStringList({"ลำดับ", "เลขบัตรประจำตัว", "คำนำหน้า", "ชื่อ", "สกุล", "เพศ"}));
    const QStringList persons = rows(personGrid);
    ASSERT_EQ(persons.size(), 2);
    EXPECT_EQ(column(personGrid, 0), QStringList({"1", "2"}));
    // Both rows come from one statement with no order, so person 2 may be either of the two sorted
    // strings.
    EXPECT_TRUE(persons[0].endsWith(QStringLiteral("|1100000000002|นางสาว|สอง|ข|ชาย"))
                || persons[1].endsWith(QStringLiteral("|1100000000002|นางสาว|สอง|ข|ชาย")))
        << persons.join('\n').toStdString();
    EXPECT_TRUE(persons.join('\n').contains(QStringLiteral("|1100000000003|นาย|สาม|ค|หญิง")));

    clickTab(tabs, 1);
    EXPECT_EQ(patientGrid->snapshot().captions,
              QStringList({"ลำดับ", "เลขบัตรประจำตัว", "คำนำหน้าชื่อ", "ชื่อ", "สกุล", "เพศ", "บ้านเลขที่", "หมู่ที่"}));
    // hn 2, whose title and sex agree, is not listed.
    EXPECT_EQ(rows(patientGrid), QStringList({"1|3100000000001|นาย|เจ็ด|ช|หญิง|9/1|5"}));

    // closing minimises with the rows kept; the button restores without reading again
    closeChangeAndReopen(f, QStringLiteral("DELETE FROM patient"), [this] { press("dxBarButton8"); });
    // A fatal assertion inside the helper only returns from the helper, so the test has to stop
    // here itself.
    ASSERT_FALSE(HasFatalFailure());
    // The patient table is now empty, but the restored window still shows its one row, which
    // proves it did not read again.
    EXPECT_EQ(patientGrid->shownRowCount(), 1);
}

TEST_F(PersonRegisterWindows, MonkWindowShowsStatusAndSexNamesEmptyForUnknownCodes)
{
    press("dxBarButton6");
    auto* f = window<Tmarry_person>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("คำนำหน้าพระ แต่สถานะสภาพ ไม่ใช่ สมณะ"));
    auto* monks = child<grid::DataGrid>(f, "cxGrid1");
    EXPECT_EQ(monks->snapshot().captions, QStringList({"เลขบัตรประจำตัว", "คำนำหน้า", "ชื่อ", "สกุล", "เพศ", "สถานภาพ"}));
    // Person 5's sex '7' and marital code '8' have no names, so the last two cells are empty
    // rather than the row being dropped.
    EXPECT_EQ(rows(monks), QStringList({"1100000000004|พระ|สี่|ง|ชาย|โสด", "1100000000005|พระครู|ห้า|จ||"}));

    QPointer<Tmarry_person> gone = f;
    f->subWindow()->close();
    QTest::qWait(0);
    EXPECT_TRUE(gone.isNull());
    // Closed and deleted, so this press builds a fresh window, which reads both monks again.
    press("dxBarButton6");
    EXPECT_EQ(windowCount<Tmarry_person>(), 1);
    EXPECT_EQ(child<grid::DataGrid>(window<Tmarry_person>(), "cxGrid1")->shownRowCount(), 2);
}

TEST_F(PersonRegisterWindows, ProviderWindowShowsTypeNamesUnderAFieldNamedFirstHeader)
{
    press("dxBarButton3");
    auto* f = window<Tprovider_f>();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("ข้อมูลผู้ให้บริการ"));
    auto* providers = child<grid::DataGrid>(f, "cxGrid1");
    EXPECT_EQ(providers->snapshot().captions,
              QStringList({"cid", "คำนำหน้า", "ชื่อ", "สกุล", "เพศ", "ปีเดือนวันเกิด", "รหัสประเภทผู้ให้บริการ", "วันที่เริ่มปฏิบัติงาน"}));
    const QStringList got = rows(providers);
    // The inactive doctor 3 is not among the two rows.
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("3200000000001|นาง|เก้า|ฌ|หญิง|1980-02-29|พยาบาลวิชาชีพ|2005-06-01")))
        << got.join('\n').toStdString();
    // Sex '9' and type '99' find no name and leave their cells empty.
    EXPECT_TRUE(got[1].startsWith(QStringLiteral("3200000000002|นาย|สิบ|ญ||1975-01-01||2000-01-01")))
        << got.join('\n').toStdString();

    QPointer<Tprovider_f> gone = f;
    f->subWindow()->close();
    QTest::qWait(0);
    EXPECT_TRUE(gone.isNull());
}

// A failing lookup shows the server's error; the list stays, the later lookup is not read.
TEST_F(PersonRegisterWindows, AFailingLookupShowsTheServersErrorAndKeepsTheList)
{
    // Dropping the sex lookup's table makes the provider window's lookup fail on the server.
    clinic->exec(QStringLiteral("DROP TABLE cancer_sex"));
    // The watcher is made before the press so that it catches the box raised while the window
    // opens.
    testsupport::ModalWatcher watcher;
    press("dxBarButton3");
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("cancer_sex")))
        << watcher.boxes()[0].text.toStdString();
    auto* f = window<Tprovider_f>();
    ASSERT_NE(f, nullptr);
    auto* providers = child<grid::DataGrid>(f, "cxGrid1");
    // The provider list itself was read before the failure and keeps both doctors.
    EXPECT_EQ(providers->shownRowCount(), 2);
    // After the failed lookup the type lookup is never opened.
    EXPECT_FALSE(child<db::Query>(f, "provider_type")->isOpen());
    // The type column, the seventh, is therefore empty for both rows.
    EXPECT_EQ(column(providers, 6), QStringList({"", ""}));
}

// A failing tab statement leaves the other tab's rows, and the population's count, in place; the
// failed tab's caption claims no count.
TEST_F(PersonRegisterWindows, AFailingTabStatementLeavesTheOtherTabsRows)
{
    press("dxBarButton1");
    auto* f = window<Tperson_f>();
    ASSERT_NE(f, nullptr);
    auto* tabs = child<QTabWidget>(f, "PageControl1");
    auto* population = child<grid::DataGrid>(f, "cxGrid1");
    auto* invalidCids = child<grid::DataGrid>(f, "cxGrid2");
    // A known state on both tabs before the column is dropped: three in the population, then two
    // invalid numbers.
    ASSERT_EQ(population->shownRowCount(), 3);
    clickTab(tabs, 1);
    ASSERT_EQ(invalidCids->shownRowCount(), 2);
    clickTab(tabs, 0);
    // a column only the invalid numbers' statement names
    clinic->exec(QStringLiteral("ALTER TABLE person DROP COLUMN nationality"));
    testsupport::ModalWatcher watcher;
    // Showing the tab reads its statement again, and this time it fails on the dropped column.
    clickTab(tabs, 1);
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("nationality")))
        << watcher.boxes()[0].text.toStdString();
    // The failed tab is emptied, not left holding its earlier two rows.
    EXPECT_EQ(invalidCids->shownRowCount(), 0);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง"));
    // Tab 0 is not shown again, so its grid, its label and its caption keep the earlier read.
    EXPECT_EQ(population->shownRowCount(), 3);
    EXPECT_EQ(child<QLabel>(f, "numberrow")->text(), QStringLiteral("3"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("ประชากรในเขตรับผิดชอบ (3)"));
}

}   // namespace
