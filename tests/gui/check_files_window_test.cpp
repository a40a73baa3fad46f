// A statement file dropped into a check folder is a check like the program's own: a button on
// its ribbon tab, a window with its explanation, date boxes and grid, a row of the overview,
// and a name for the command line. Files that cannot be used are listed, not run.
#include "catalog/check_files.h"
#include "overview/overview_u.h"
#include "overview_columns.h"
#include "platform/grid/data_grid.h"
#include "platform/widgets/date_edit.h"
#include "platform/widgets/ribbon.h"
#include "support/cli_run.h"
#include "support/files.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using testsupport::child;

using testsupport::writeFile;

// Fixture for check files read from two folders. Its clinic holds three persons, two of them boys,
// and four visits. Its catalogue is the program's own checks plus the usable files of `beside` and
// `user`, with the unusable ones kept as problems. Each test starts the main window on `checks`,
// or on a catalogue it rebuilds after writing more files.
class CheckFileWindows : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        quietAudit();
        // With the pinned today of 2017-11-15 and a fiscal year that begins on 1 October, the
        // default range keeps 601001001 and 601115001. 600930001 falls before the start and
        // 601116001 after the end, so a default-range count of visits is 2.
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex) VALUES "
                                    "(1,'3100000000011','นาย','สมชาย','ใจดี','1'),"
                                    "(2,'3100000000012','ด.ช.','ก้อง','ใจดี','1'),"
                                    "(3,'3100000000013','ด.ช.','กล้า','มีสุข','1');"
                                    "INSERT INTO ovst (vn, hn, vstdate) VALUES "
                                    "('600930001','0001','2017-09-30'),"   // the year before
                                    "('601001001','0001','2017-10-01'),"
                                    "('601115001','0002','2017-11-15'),"
                                    "('601116001','0002','2017-11-16')"));   // after today
        // The folders are passed `beside` first. In the clash below the problem names the file in
        // `user` as the duplicate of the one in `beside`.
        beside = folder.filePath(QStringLiteral("beside"));
        user = folder.filePath(QStringLiteral("user"));
        ASSERT_TRUE(QDir().mkpath(beside) && QDir().mkpath(user));
        // No `tab:` header, so it lands on the ribbon tab "ตรวจเพิ่มเติม". Its two `explain:`
        // lines show joined by one space, and `columns:` gives the grid captions. It has no
        // :startdate or :enddate, so its window gets no date boxes.
        writeFile(beside + QStringLiteral("/boys.sql"),
                  "-- title: เด็กชายในทะเบียน\n"
                  "-- explain: เด็กชายทุกคน\n"
                  "-- explain: ตรวจวันเกิดให้ถูกต้อง\n"
                  "-- key: cid\n"
                  "-- columns: เลขบัตรประจำตัว, ชื่อ\n"
                  "SELECT cid, fname FROM person WHERE pname = 'ด.ช.' ORDER BY cid\n");
        // It names a tab the program already has and uses :startdate and :enddate, so its window
        // gets date boxes filled with the fiscal year so far. With no `columns:` header, the field
        // names become the captions.
        writeFile(user + QStringLiteral("/visits.sql"),
                  "-- title: การมารับบริการ\n"
                  "-- tab: ข้อมูลพื้นฐาน\n"
                  "-- key: vn\n"
                  "SELECT vn, hn, vstdate FROM ovst\n"
                  "WHERE vstdate BETWEEN :startdate AND :enddate ORDER BY vn\n");
        // A name that differs from boys.sql only in letter case still counts as a clash, and it
        // becomes a problem rather than a check.
        writeFile(user + QStringLiteral("/BOYS.sql"), "-- title: ซ้ำ\nSELECT 1\n");
        writeFile(user + QStringLiteral("/broken.sql"), "-- title: เสีย\n-- titel: x\nSELECT 1\n");
        // Only the two bad files end up in `problems`. The test below asserts that exact count.
        checks = catalog::withCheckFiles(catalog::builtIn(), {beside, user});
    }

    // Clicks the ribbon tab of that caption, then the button, as the user does.
    void pressOnTab(const QString& tabCaption, const char* button)
    {
        // Works on the first Ribbon found under the main window.
        auto* ribbon = w->findChild<widgets::Ribbon*>();
        ASSERT_NE(ribbon, nullptr);
        // When two tabs share a caption the last one wins, though the captions used here are
        // unique.
        int tab = -1;
        for (int i = 0; i < ribbon->tabCount(); ++i)
            if (ribbon->tabCaption(i) == tabCaption)
                tab = i;
        ASSERT_GE(tab, 0) << tabCaption.toStdString();
        QTabBar* bar = ribbon->tabBar();
        // The tab rectangle is in the bar's coordinates, so it is mapped into the window's, since
        // the click goes to the window handle.
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, bar->mapTo(w, bar->tabRect(tab).center()));
        auto* b = child<QToolButton>(ribbon, button);
        // Only the buttons of the current tab are visible, so this proves the button sits on that
        // tab.
        ASSERT_TRUE(b->isVisible()) << button << " is not on the tab " << tabCaption.toStdString();
        // Scrolls first so the button is within the ribbon's shown area before the user-like
        // click.
        testsupport::scrollRibbonTo(b);
        testsupport::clickAsUser(b);
    }

    QTemporaryDir folder;
    QString beside, user;
    catalog::Catalog checks;
};

// What a tooltip shows: Qt reads one that looks like markup as rich text.
QString shownToolTip(const QString& tip)
{
    // Plain text passes through unchanged. Markup is rendered the way Qt would show it, so a
    // tooltip holding raw "<b>x</b>" reads as "x" and fails a comparison with the literal title.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument d;
    d.setHtml(tip);
    return d.toPlainText();
}

// The captions the grid shows, in column order.
QStringList headerTexts(const grid::DataGrid* g)
{
    return g->snapshot().captions;
}

}   // namespace

TEST_F(CheckFileWindows, AFileIsAButtonAWindowAndARowOfTheOverview)
{
    // the duplicate names the file it clashes with; the broken one its line
    ASSERT_EQ(checks.problems.size(), 2);
    // Collects the text that each problem would print.
    QStringList problems;
    for (const catalog::FileProblem& p : checks.problems)
        problems << p.text();
    // Paths use native separators, so the expected text is built the same way on every platform.
    EXPECT_TRUE(problems.contains(
        QDir::toNativeSeparators(user + QStringLiteral("/BOYS.sql")) + QStringLiteral(": ชื่อ BOYS ซ้ำกับแฟ้ม ")
        + QDir::toNativeSeparators(beside + QStringLiteral("/boys.sql")) + QStringLiteral(" ให้เปลี่ยนชื่อแฟ้มใดแฟ้มหนึ่ง")))
        << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems.contains(QDir::toNativeSeparators(user + QStringLiteral("/broken.sql"))
                                  + QStringLiteral(":2: บรรทัดหัวแฟ้มต้องเขียนเป็น \"-- key: value\" โดย key เป็น "
                                                   "title, caption, tab, group, explain, key, kind, query, columns, "
                                                   "column หรือ lookup")))
        << problems.join(QLatin1Char('\n')).toStdString();

    testsupport::ModalWatcher watcher;
    // Uses the pinned now so the fiscal-year dates below are fixed.
    startMain(testsupport::kPinnedNow, checks);

    // under its own tab; the explanation's lines joined; the captions of the file
    pressOnTab(QStringLiteral("ตรวจเพิ่มเติม"), "checkButton_boys");
    auto* boys = window<widgets::Form>("Tcheck_f");
    ASSERT_NE(boys, nullptr);
    EXPECT_EQ(boys->windowTitle(), QStringLiteral("เด็กชายในทะเบียน"));
    EXPECT_EQ(child<QLabel>(boys, "explanationLabel")->text(), QStringLiteral("เด็กชายทุกคน ตรวจวันเกิดให้ถูกต้อง"));
    // No date parameters in boys.sql means no DateEdit in its window.
    EXPECT_EQ(boys->findChildren<widgets::DateEdit*>().size(), 0);
    auto* boysGrid = child<grid::DataGrid>(boys, "cxGrid1");
    EXPECT_EQ(headerTexts(boysGrid), (QStringList{QStringLiteral("เลขบัตรประจำตัว"), QStringLiteral("ชื่อ")}));
    EXPECT_EQ(testsupport::joinedRows(boysGrid),
              (QStringList{QStringLiteral("3100000000012|ก้อง"), QStringLiteral("3100000000013|กล้า")}));

    // under a tab of the program's; the fiscal year so far in its date boxes; field names as captions
    pressOnTab(QStringLiteral("ข้อมูลพื้นฐาน"), "checkButton_visits");
    // The boys window is still open, so two check windows exist and the newest, visits, comes
    // last.
    const QList<widgets::Form*> forms = testsupport::mdiForms<widgets::Form>(*w, "Tcheck_f");
    ASSERT_EQ(forms.size(), 2);
    widgets::Form* visits = forms.last();
    // 2017-10-01 is the start of the fiscal year, and the end is the pinned today.
    EXPECT_EQ(child<widgets::DateEdit>(visits, "startdate")->date(), QDate(2017, 10, 1));
    EXPECT_EQ(child<widgets::DateEdit>(visits, "enddate")->date(), QDate(2017, 11, 15));
    auto* visitsGrid = child<grid::DataGrid>(visits, "cxGrid1");
    EXPECT_EQ(headerTexts(visitsGrid),
              (QStringList{QStringLiteral("vn"), QStringLiteral("hn"), QStringLiteral("vstdate")}));
    // Only the first column is compared, since vn alone tells which visits were kept.
    EXPECT_EQ(testsupport::columnTexts(visitsGrid, 0),
              (QStringList{QStringLiteral("601001001"), QStringLiteral("601115001")}));

    // other dates, and ค้นหา
    child<widgets::DateEdit>(visits, "startdate")->setDate(QDate(2017, 9, 1));
    child<widgets::DateEdit>(visits, "enddate")->setDate(QDate(2017, 10, 31));
    testsupport::clickAsUser(child<QPushButton>(visits, "searchButton"));
    EXPECT_EQ(testsupport::columnTexts(visitsGrid, 0),
              (QStringList{QStringLiteral("600930001"), QStringLiteral("601001001")}));

    // a range that ends before it begins stops the search with a word; the rows stay
    child<widgets::DateEdit>(visits, "startdate")->setDate(QDate(2017, 11, 1));
    testsupport::clickAsUser(child<QPushButton>(visits, "searchButton"));
    ASSERT_TRUE(watcher.waitForBoxes(1));
    EXPECT_TRUE(watcher.boxes()[0].text.startsWith(QStringLiteral("วันเริ่มต้น 01/11/2560 อยู่หลังวันสิ้นสุด 31/10/2560")))
        << watcher.boxes()[0].text.toStdString();
    EXPECT_EQ(testsupport::columnTexts(visitsGrid, 0),
              (QStringList{QStringLiteral("600930001"), QStringLiteral("601001001")}));
    // Clears the box so the empty check at the end sees only boxes raised after this point.
    watcher.clear();

    // the overview: a row each, and the files it could not use with their reasons
    press("dxBarLargeButton7");
    auto* overview = window<Toverview_f>();
    ASSERT_NE(overview, nullptr);
    auto* t = overview_columns::table(overview);
    QStringList rows;
    // Each row is reduced to tab, title, count and error. Boys counts 2 from its two boys, and
    // visits counts 2 from its default range.
    for (int r = 0; r < t->rowCount(); ++r)
        rows << QStringList{t->item(r, 0)->text(), t->item(r, 2)->text(), t->item(r, 3)->text(),
                            t->item(r, overview_columns::Error)->text()}
                    .join(QLatin1Char('|'));
    EXPECT_TRUE(rows.contains(QStringLiteral("ตรวจเพิ่มเติม|เด็กชายในทะเบียน|2|"))) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("ข้อมูลพื้นฐาน|การมารับบริการ|2|"))) << rows.join('\n').toStdString();
    // An unusable file is listed as a row with an empty tab and count, the fixed title for
    // unusable files, and its problem text as the error.
    for (const QString& p : problems)
        EXPECT_TRUE(rows.contains(QStringLiteral("|ไฟล์รายการตรวจที่ใช้ไม่ได้||") + p)) << p.toStdString();

    // its row opens the window on the days it counted, whatever the boxes held
    const int visitsRow = int(rows.indexOf(QStringLiteral("ข้อมูลพื้นฐาน|การมารับบริการ|2|")));
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, overview_columns::cellIn(overview, visitsRow, 2, w));
    EXPECT_EQ(child<widgets::DateEdit>(visits, "startdate")->date(), QDate(2017, 10, 1));
    EXPECT_EQ(child<widgets::DateEdit>(visits, "enddate")->date(), QDate(2017, 11, 15));
    EXPECT_EQ(testsupport::columnTexts(visitsGrid, 0),
              (QStringList{QStringLiteral("601001001"), QStringLiteral("601115001")}));
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

TEST_F(CheckFileWindows, TheCommandLineListsRunsAndCountsFileChecks)
{
    // Owner-only permissions on the password file. The other runs of this kind in these tests set
    // the same.
    const QString pw = folder.filePath(QStringLiteral("pw"));
    writeFile(pw, testdb::ClinicDb::password().toUtf8() + '\n');
    QFile::setPermissions(pw, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList connect{QStringLiteral("--server"),        testdb::host(),
                              QStringLiteral("--port"),          QString::number(testdb::port()),
                              QStringLiteral("--database"),      clinic->name(),
                              QStringLiteral("--user"),          clinic->user(),
                              QStringLiteral("--password-file"), pw};

    // --list needs no connection. The checks from files come after the program's own, visits last
    // with an empty explanation field.
    const testsupport::CliRun list = testsupport::runCli({QStringLiteral("--list")}, checks, folder.path());
    EXPECT_EQ(list.status, 0);
    EXPECT_TRUE(list.out.contains(QStringLiteral("\nboys\tเด็กชายในทะเบียน\tเด็กชายทุกคน ตรวจวันเกิดให้ถูกต้อง\n")))
        << list.out.toStdString();
    EXPECT_TRUE(list.out.endsWith(QStringLiteral("\nvisits\tการมารับบริการ\t\n"))) << list.out.toStdString();
    // Unusable files are reported on stderr, one line each prefixed "midras: ", while --list
    // itself still ends with status 0.
    for (const catalog::FileProblem& p : checks.problems)
        EXPECT_TRUE(list.err.contains(QStringLiteral("midras: ") + p.text() + QLatin1Char('\n')))
            << list.err.toStdString();

    // An explicit range of 1–30 November also returns 601116001, which lies after the pinned
    // today. Output is CSV with CRLF line ends and a header of the field names.
    const testsupport::CliRun csv = testsupport::runCli(
        QStringList{QStringLiteral("--check"), QStringLiteral("visits"), QStringLiteral("--from"),
                    QStringLiteral("2017-11-01"), QStringLiteral("--to"), QStringLiteral("2017-11-30")}
            + connect,
        checks, folder.path());
    EXPECT_EQ(csv.status, 0) << csv.err.toStdString();
    EXPECT_EQ(csv.out, QStringLiteral("vn,hn,vstdate\r\n601115001,0002,2017-11-15\r\n601116001,0002,2017-11-16\r\n"));

    // A check name that stands only for an unusable file is a usage error with status 2, and it
    // quotes the file's problem.
    const testsupport::CliRun broken = testsupport::runCli(
        QStringList{QStringLiteral("--check"), QStringLiteral("broken")} + connect, checks, folder.path());
    EXPECT_EQ(broken.status, 2);
    EXPECT_TRUE(broken.err.contains(QStringLiteral("broken.sql:2: บรรทัดหัวแฟ้ม"))) << broken.err.toStdString();

    // the counts are kept here rather than in the settings folder of whoever runs the test
    const QStringList store{QStringLiteral("--history-store"), folder.filePath(QStringLiteral("history.sqlite"))};
    const testsupport::CliRun summary =
        testsupport::runCli(QStringList{QStringLiteral("--summary")} + connect + store, checks, folder.path());
    // Boys counts its two rows. The visits count is not asserted, only that its row is there.
    EXPECT_TRUE(summary.out.contains(QStringLiteral("\r\nboys,เด็กชายในทะเบียน,2"))) << summary.out.toStdString();
    EXPECT_TRUE(summary.out.contains(QStringLiteral("\r\nvisits,การมารับบริการ,"))) << summary.out.toStdString();
}

// Markup in a check file, or in the server's words about it, shows as written: no red heading,
// no link, no image read from a file.
TEST_F(CheckFileWindows, TextFromTheFileAndTheServerShowsAsWritten)
{
    // Markup in the title and in the explanation, which holds a heading, a link and an image that
    // points into the test folder.
    const QString title = QStringLiteral("<b>ตัวหนา</b>");
    const QString explain =
        QStringLiteral("<h1 style=\"color:red\">แดง</h1><a href=\"http://x\">ลิงก์</a><img src=\"%1\">")
            .arg(folder.filePath(QStringLiteral("picture.png")));
    writeFile(user + QStringLiteral("/markup.sql"),
              "-- title: " + title.toUtf8() + "\n-- explain: " + explain.toUtf8()
                  + "\n-- key: cid\nSELECT cid FROM person ORDER BY cid\n");
    // The table name itself holds markup, so the server's error echoes it back.
    writeFile(user + QStringLiteral("/missing.sql"), "-- title: ไม่มีตาราง\nSELECT * FROM `<b>nosuch</b>`\n");
    // Rebuilt so the two new files are read. The fixture's catalogue was built before they
    // existed.
    checks = catalog::withCheckFiles(catalog::builtIn(), {beside, user});
    testsupport::ModalWatcher watcher;
    startMain(testsupport::kPinnedNow, checks);

    pressOnTab(QStringLiteral("ตรวจเพิ่มเติม"), "checkButton_markup");
    auto* markup = window<widgets::Form>("Tcheck_f");
    ASSERT_NE(markup, nullptr);
    EXPECT_EQ(markup->windowTitle(), title);
    auto* label = child<QLabel>(markup, "explanationLabel");
    // The label must be plain text and show the explanation exactly as the file wrote it.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), explain);
    auto* ribbon = w->findChild<widgets::Ribbon*>();
    EXPECT_EQ(shownToolTip(child<QToolButton>(ribbon, "checkButton_markup")->toolTip()), title);

    // the server names the table as the file wrote it
    pressOnTab(QStringLiteral("ตรวจเพิ่มเติม"), "checkButton_missing");
    // Opening the check on a missing table raises one box. Its format and text are checked so the
    // server's words show as written.
    ASSERT_TRUE(watcher.waitForBoxes(1));
    const testsupport::ModalWatcher::Box box = watcher.boxes()[0];
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_TRUE(box.text.contains(QStringLiteral("<b>nosuch</b>"))) << box.text.toStdString();
    watcher.clear();

    // the overview's title and explanation, and the error of the missing table
    press("dxBarLargeButton7");
    auto* overview = window<Toverview_f>();
    ASSERT_NE(overview, nullptr);
    auto* t = overview_columns::table(overview);
    // Both flags must end true, so a title missing from the overview fails the test rather than
    // passing by skipping the checks.
    bool seen = false, failed = false;
    for (int r = 0; r < t->rowCount(); ++r) {
        if (t->item(r, 2)->text() == title) {
            seen = true;
            EXPECT_EQ(shownToolTip(t->item(r, 2)->toolTip()), explain);
            EXPECT_EQ(shownToolTip(t->item(r, overview_columns::Explanation)->toolTip()), explain);
        }
        if (t->item(r, 2)->text() == QStringLiteral("ไม่มีตาราง")) {
            failed = true;
            EXPECT_TRUE(t->item(r, overview_columns::Error)->text().contains(QStringLiteral("<b>nosuch</b>")))
                << t->item(r, overview_columns::Error)->text().toStdString();
        }
    }
    EXPECT_TRUE(seen && failed);
    // The overview's status line is also held to plain text.
    EXPECT_EQ(child<QLabel>(overview, "statusLabel")->textFormat(), Qt::PlainText);
}
