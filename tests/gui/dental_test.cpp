// The dental coverage windows, opened from their ribbon buttons on the real main window.
#include "dental/dental02age_u.h"
#include "dental/dentalage35_u.h"
#include "dental/dentalage612_u.h"
#include "dental/dentalagep1_u.h"
#include "platform/db/connection.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/caption_bar.h"
#include "shell/index_u.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include "support/qt_print.h"
#include "support/test_db.h"
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The clock the main window is started with in SetUp, once the rows below are in place.
const QString kNow = QStringLiteral("2017-11-15 10:00:00");
// Text a service cell carries when the child had that service; the test counts it in the three
// service columns, from index 6 on.
const QString kGot = QStringLiteral("ได้รับ");

// Expected look and content of one coverage window, one entry per ribbon button; the test walks
// them in the order members() gives.
struct Member {
    const char* button;   // the ribbon button that opens it
    // Class name the window is looked up by through window().
    const char* className;
    // caption is the expected window title and header the text of the caption bar
    // JvNavPanelHeader1; both are compared exactly, spacing included.
    QString caption, header;
    // All nine grid column captions, compared as one list, so their order matters.
    QStringList captions;
    QString cid;   // the one child of the fixture it lists
    // First name expected in column 3; it must still show after the database row is renamed,
    // because a reopen does not read again.
    QString name;
    QString font;   // family; 11 pixels high in every member
};

QList<Member> members()
{
    // Captions of the three service columns shared by every window, the last three of each caption
    // list.
    const QStringList services{QStringLiteral("ตรวจช่องปาก 2330011"), QStringLiteral("ฝึกแปรงฟันแบบลงมือปฏิบัติ"),
                               QStringLiteral("เคลือบ/ทา ฟลูออไรด์เฉพาะที่")};
    // Five fixed captions, then the group's age caption, then the services: nine in all, matching
    // the nine cells asserted per row. The age captions differ between windows only in spacing, so
    // each member passes its own.
    auto captions = [&](const QString& age) {
        return QStringList{QStringLiteral("ลำดับ"), QStringLiteral("เลขบัตรประจำตัว"), QStringLiteral("คำนำหน้า"),
                           QStringLiteral("ชื่อ"),   QStringLiteral("สกุล"),           age}
        + services;
    };
    // Fields in declaration order: button, className, caption, header, captions, cid, name, font;
    // cid and name match the person rows SetUp inserts.
    return {
        {"dxBarLargeButton2", "Tdental02age_f", QStringLiteral("การให้บริการทันตกรรม กลุ่มอายุ 0-2 ปี"),
         QStringLiteral("ประชากรกลุ่มอายุ 0-2 ปี ในช่วงปีงบประมาณ "), captions(QStringLiteral("อายุ( เริ่มจากปีงบประมาณ)")),
         QStringLiteral("1000000000002"), QStringLiteral("ก"), QStringLiteral("Tahoma")},
        {"dxBarLargeButton3", "Tdentalage35_f", QStringLiteral("การให้บริการทันตกรรม กลุ่มอายุ 3-5 ปี"),
         QStringLiteral("ประชากรกลุ่มอายุ 3-5 ปี ในช่วงปีงบประมาณ "), captions(QStringLiteral("อายุ (เริ่มจากปีงบประมาณ)")),
         QStringLiteral("1000000000035"), QStringLiteral("ข"), QStringLiteral("MS Sans Serif")},
        {"dxBarLargeButton4", "Tdentalage612_f", QStringLiteral("การให้บริการทันตกรรม กลุ่มอายุ 6-12 ปี"),
         QStringLiteral("ประชากรกลุ่มอายุ 6-12 ปี ในช่วงปีงบประมาณ "), captions(QStringLiteral("อายุ (เริ่มจากปีงบประมาณ)")),
         QStringLiteral("1000000000612"), QStringLiteral("ค"), QStringLiteral("Tahoma")},
        {"dxBarLargeButton6", "Tdentalagep1_f", QStringLiteral("การให้บริการทันตกรรม นักเรียน  ป.1"),
         QStringLiteral("เด็กนักเรียน ป.1 "), captions(QStringLiteral("อายุ")), QStringLiteral("1000000000001"),
         QStringLiteral("ง"), QStringLiteral("Tahoma")},
    };
}

class DentalWindows : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // An ASSERT in the base SetUp only leaves that function, so stop here rather than insert
        // into a half-built fixture.
        if (HasFatalFailure())
            return;
        quietAudit();
        // one resident child per age group, a first grader of another house registration,
        // each with the one service that names it; the first grader also had an oral examination
        clinic->exec(QStringLiteral(
            "INSERT INTO person (person_id, patient_hn, cid, pname, fname, lname, birthdate, house_regist_type_id, "
            "person_discharge_id) VALUES "
            "(1,'H1','1000000000002','ด.ช.','ก','หนึ่ง','2015-04-01',1,9),"
            "(2,'H2','1000000000035','ด.ญ.','ข','สอง','2012-04-01',3,9),"
            "(3,'H3','1000000000612','ด.ช.','ค','สาม','2008-04-01',1,9),"
            "(4,'H4','1000000000001','ด.ญ.','ง','สี่','2010-10-02',4,9);"
            "INSERT INTO village_student (person_id, village_school_class_id, discharge) VALUES (4,4,'N');"
            "INSERT INTO ovst (vn, hn, vstdate) VALUES ('v1','H1','2017-01-05'),('v2','H2','2017-01-05'),"
            "('v3','H3','2017-01-05'),('v4','H4','2016-06-01');"
            "INSERT INTO dtmain (vn, hn, icd9) VALUES ('v1','H1','2330011'),('v2','H2','2338610'),"
            "('v3','H3','2377021'),('v4','H4','2330011'),('v4','H4','2377020')"));
        // Started only after the inserts, so each window finds its rows when its button is first
        // pressed.
        startMain(kNow);
    }

    // Looks a window up by its class name and returns it as the DentalAgeForm type the four
    // windows share.
    dental::DentalAgeForm* window(const char* className) const
    {
        return MainWindowTest::window<dental::DentalAgeForm>(className);
    }
};

using testsupport::child;
using testsupport::rowTexts;

TEST_F(DentalWindows, EachOpensFromItsButtonShowsItsRowsAndMinimisesOnClose)
{
    const QStringList allGot{kGot, kGot, kGot};
    for (const Member& m : members()) {
        // Tags each failure with the window's class name, since all four windows run in this one
        // test.
        SCOPED_TRACE(m.className);
        press(m.button);
        dental::DentalAgeForm* f = window(m.className);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), m.caption);
        EXPECT_TRUE(f->subWindow()->isMaximized());
        EXPECT_EQ(child<widgets::CaptionBar>(f, "JvNavPanelHeader1")->caption(), m.header);
        EXPECT_EQ(f->font().family(), m.font);
        EXPECT_EQ(f->font().pixelSize(), 11);

        auto* coverage = child<grid::DataGrid>(f, "cxGrid1");
        const table::GridSnapshot s = coverage->snapshot();
        EXPECT_EQ(s.captions, m.captions);
        // Each window lists exactly the one child of its group.
        ASSERT_EQ(s.rows.size(), 1);
        const QStringList row = rowTexts(s, 0);
        // Six person columns plus three service columns.
        ASSERT_EQ(row.size(), 9);
        EXPECT_EQ(row.at(0), QStringLiteral("1"));
        EXPECT_EQ(row.at(1), m.cid);
        EXPECT_EQ(row.at(3), m.name);
        // Counts service cells marked as received: the first grader has two dtmain rows on v4, so
        // 2; every other child has one row, so 1.
        EXPECT_EQ(row.mid(6).count(kGot), m.cid == QLatin1String("1000000000001") ? 2 : 1)
            << row.join('|').toStdString();
        // Every column must refuse editing.
        for (const table::ColumnDef& c : coverage->columns())
            EXPECT_TRUE(c.readOnly) << c.headerText().toStdString();

        // closing minimises and keeps the rows; the button brings it back without reading again
        closeChangeAndReopen(
            f, QStringLiteral("UPDATE person SET fname = 'เปลี่ยน' WHERE cid = '%1'").arg(m.cid),
            [this, &m] { press(m.button); }, [coverage] { EXPECT_EQ(coverage->shownRowCount(), 1); });
        // A fatal failure inside the helper does not end this loop, so stop here before reading
        // the grid again.
        ASSERT_FALSE(HasFatalFailure());
        // Still the old name: the reopened window shows the rows it kept, not the renamed person.
        EXPECT_EQ(rowTexts(coverage->snapshot(), 0).at(3), m.name);
    }
}

TEST_F(DentalWindows, AFailingStatementShowsTheServersErrorAndLeavesTheWindowEmpty)
{
    // Without dtmain the window's statement fails on the server.
    clinic->exec(QStringLiteral("DROP TABLE dtmain"));
    // Created before the press so the error box the press opens is captured.
    testsupport::ModalWatcher watcher;
    press("dxBarLargeButton3");
    ASSERT_TRUE(watcher.waitForBoxes(1));
    // A critical box whose text names the missing table, as the server reported it.
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.boxes()[0].text.contains(QStringLiteral("dtmain"))) << watcher.boxes()[0].text.toStdString();
    // The window still opens, with an empty grid.
    dental::DentalAgeForm* f = window("Tdentalage35_f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(child<grid::DataGrid>(f, "cxGrid1")->snapshot().rows.size(), 0);
}

}   // namespace
