// A check is one statement file and one catalogue row: the row alone puts it on the ribbon, in
// the overview, in --list and in --summary.
#include "app/cli.h"
#include "catalog/catalog.h"
#include "overview/overview_u.h"
#include "overview_columns.h"
#include "platform/grid/data_grid.h"
#include "support/cli_run.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using testsupport::CliRun;
using testsupport::runCli;

class Catalogue : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        quietAudit();
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex) VALUES "
                                    "(1,'3100000000011','นาย','สมชาย','ใจดี','1'),"
                                    "(2,'3100000000012','นาง','มาลี','มีสุข','2'),"
                                    "(3,'3100000000013','ด.ช.','ก้อง','ใจดี','1')"));
        // the one statement file
        const QString path = folder.filePath(QStringLiteral("boys.sql"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SELECT cid, fname FROM person WHERE pname = 'ด.ช.'\n");
        f.close();
        // and the one row
        checks = catalog::builtIn();
        catalog::RibbonPlace place;
        place.tab = QStringLiteral("dxRibbon1Tab1");
        place.order = 99;
        checks.checks << catalog::plainCheck(QStringLiteral("boys"), QStringLiteral("เด็กชาย"), path,
                                             QStringLiteral("เด็กชายทุกคนในทะเบียน"), place,
                                             {table::column(QStringLiteral("เลขบัตรประจำตัว"), QStringLiteral("cid")),
                                              table::column(QStringLiteral("ชื่อ"), QStringLiteral("fname"))});
    }

    // The overview's last row, opened from the ribbon: tab, title, title, count.
    QStringList lastOverviewRow()
    {
        press("dxBarLargeButton7");
        auto* overview = window<Toverview_f>();
        auto* t = overview_columns::table(overview);
        if (!t || t->rowCount() < 2) {
            ADD_FAILURE() << "no overview with rows";
            return {};
        }
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << t->item(t->rowCount() - 1, c)->text();
        return out;
    }

    // --summary of `of` on the clinic, its counts kept in the test's folder rather than in the
    // settings folder of whoever runs the test.
    CliRun runSummary(const catalog::Catalog& of)
    {
        const QString pw = folder.filePath(QStringLiteral("pw"));
        QFile p(pw);
        EXPECT_TRUE(p.open(QIODevice::WriteOnly));
        p.write(testdb::ClinicDb::password().toUtf8() + '\n');
        p.close();
        p.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return runCli({QStringLiteral("--summary"), QStringLiteral("--server"), testdb::host(),
                       QStringLiteral("--port"), QString::number(testdb::port()), QStringLiteral("--database"),
                       clinic->name(), QStringLiteral("--user"), clinic->user(), QStringLiteral("--password-file"), pw,
                       QStringLiteral("--history-store"), folder.filePath(QStringLiteral("history.sqlite"))},
                      of, folder.path());
    }

    QTemporaryDir folder;
    catalog::Catalog checks;
};

}   // namespace

TEST_F(Catalogue, OneRowPutsACheckOnTheRibbonTheOverviewTheListAndTheSummary)
{
    testsupport::ModalWatcher watcher;
    startMain(testsupport::kPinnedNow, checks);

    // the ribbon: its button opens a plain window with the explanation above the rows
    press("checkButton_boys");
    auto* f = window<widgets::Form>("Tcheck_f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("เด็กชาย"));
    EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("explanationLabel"))->text(), QStringLiteral("เด็กชายทุกคนในทะเบียน"));
    EXPECT_EQ(testsupport::joinedRows(f->findChild<grid::DataGrid*>(QStringLiteral("cxGrid1"))),
              QStringList{QStringLiteral("3100000000013|ก้อง")});

    // the overview: its row and count
    EXPECT_EQ(lastOverviewRow(),
              (QStringList{QStringLiteral("ข้อมูลพื้นฐาน"), QStringLiteral("เด็กชาย"), QStringLiteral("เด็กชาย"),
                           QStringLiteral("1")}));
    EXPECT_TRUE(watcher.boxes().isEmpty());

    // --list and --summary
    const CliRun list = runCli({QStringLiteral("--list")}, checks, folder.path());
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(list.out.contains(QStringLiteral("\nboys\tเด็กชาย\tเด็กชายทุกคนในทะเบียน\n"))) << list.out.toStdString();

    const CliRun summary = runSummary(checks);
    EXPECT_TRUE(summary.out.contains(QStringLiteral("\r\nboys,เด็กชาย,1"))) << summary.out.toStdString();
}

// A statement file among the program's own (here one only the tests are built with) is a check
// on the ribbon, in the overview, in --list and in --summary, with no line of code.
TEST_F(Catalogue, AStatementFileOfTheProgramIsACheckEverywhere)
{
    const catalog::Catalog own = catalog::builtIn();
    const catalog::Check* probe = own.find(QStringLiteral("boys-probe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->key, QStringLiteral("person_id"));
    EXPECT_EQ(probe->kind, catalog::Kind::Fault);
    EXPECT_EQ(own.checks.last().name, QStringLiteral("boys-probe"));   // its order is the last

    testsupport::ModalWatcher watcher;
    startMain(testsupport::kPinnedNow, own);
    press("checkButton_boys-probe");
    auto* f = window<widgets::Form>("Tcheck_f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("เด็กชายในทะเบียน"));
    EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("explanationLabel"))->text(),
              QStringLiteral("เด็กชายทุกคนในทะเบียนบุคคล ใช้ยืนยันว่าไฟล์เดียวเพิ่มการตรวจของโปรแกรมได้"));
    EXPECT_EQ(testsupport::joinedRows(f->findChild<grid::DataGrid*>(QStringLiteral("cxGrid1"))),
              QStringList{QStringLiteral("3|3100000000013|ก้อง")});
    // its button on the tab its header names, after the tab's own windows
    auto* button = w->findChild<QToolButton*>(QStringLiteral("checkButton_boys-probe"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->parentWidget()->parentWidget()->objectName(), QStringLiteral("dxRibbon1Tab1"));

    const QStringList row = lastOverviewRow();
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[0], QStringLiteral("ข้อมูลพื้นฐาน"));
    EXPECT_EQ(row[2], QStringLiteral("เด็กชายในทะเบียน"));
    EXPECT_EQ(row[3], QStringLiteral("1"));
    EXPECT_TRUE(watcher.boxes().isEmpty());

    const CliRun list = runCli({QStringLiteral("--list")}, own, folder.path());
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(list.out.endsWith(
        QStringLiteral("\nboys-probe\tเด็กชายในทะเบียน\tเด็กชายทุกคนในทะเบียนบุคคล ใช้ยืนยันว่าไฟล์เดียวเพิ่มการตรวจของโปรแกรมได้\n")))
        << list.out.toStdString();

    const CliRun summary = runSummary(own);
    EXPECT_TRUE(summary.out.contains(QStringLiteral("\r\nboys-probe,เด็กชายในทะเบียน,1"))) << summary.out.toStdString();
}
