// The outpatient record audit window on the real main window: process, show, export.
#include "audit/opd_audit.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "platform/gridtools/exported.h"
#include "platform/preview/print_preview.h"
#include "platform/settings/connection_settings.h"
#include "platform/widgets/page_control.h"
#include "platform/widgets/status_line.h"
#include "report/fiscal_year.h"
#include "shell/index_u.h"
#include "support/cancel_hand.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include "support/qt_print.h"
#include "support/test_db.h"
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// in fiscal year 2560, the year of the fixture's visits, which a draw takes unasked
const QString kNow = QStringLiteral("2017-06-15 10:00:00");
// Fixed opening of every completion message after a draw, trailing blanks and all; done() adds the
// count line after it.
const QString kDone = QStringLiteral("ประมวลผลเสร็จเรียบร้อยแล้ว-o-  ");

// The completion message of a draw: the words above, then how many visits of which year.
QString done(int visits, int year)
{
    // %1 takes the visit count and %2 the fiscal year, so done(2, 2560) is kDone, a newline, then
    // that line with 2 and 2560 filled in.
    return kDone + QStringLiteral("\nสุ่มได้ %1 ครั้งที่มารับบริการ ปีงบประมาณ %2").arg(visits).arg(year);
}

// The fifteen Form A1 captions, checked against the grid and against row 0 of the exported
// workbook; index 7 is the cc column the export test writes to.
const QStringList kA1Captions{"ลำดับ",  "HN ผู้ป่วย",    "ชื่อ - สกุล", "VN",      "วันที่มารับบริการ", "เวลา",     "วัน/เวลา", "CC",
                              "ประวัติ", "ตรวจร่างกาย", "คำวินิฉัย",   "การรักษา", "คะแนนเต็ม",     "คะแนนที่ได้", "หมายเหตุ"};
// The thirteen Form ICD captions in exact spelling and spacing, including the repeated first
// caption and the trailing blank of the third.
const QStringList kIcdCaptions{
    "ลำดับ", "HN ผู้ป่วย", "ชื่อ - สกุล ", "VN",       "วันที่",       "เวลา",   "การวินิจฉัย หรือ เหตุผลที่มารับบริการ",
    "ลำดับ", "ประเภท",  "ICD",       "AuditICD", "ผลการตรวจ", "หมายเหตุ"};

// xlrd, a reader of our writer's files that is not ours, through Debian's interpreter.
QJsonObject readBack(const QString& path)
{
    // Runs the script in its full mode on the exported file; its standard output is one JSON
    // object describing the workbook.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(MIDRAS_SOURCE_DIR "/tests/fixtures/xls/read_xls.py"), path, QStringLiteral("full")});
    // A wait past 60 seconds, a crash or a nonzero exit records a non-fatal failure with the
    // script's stderr and returns an empty object, so later lookups read as empty values and the
    // calling test goes on to report each mismatch.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "xlrd could not read " << path.toStdString() << ":\n"
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonObject cell(const QJsonObject& book, int r, int c)
{
    // rows is keyed by the row number as a string, "2" for row 2, each row an array of cell
    // objects; an index past either end gives an empty object.
    return book[QStringLiteral("rows")][QString::number(r)].toArray().at(c).toObject();
}

QString typeAt(const QJsonObject& book, int r, int c)
{
    // type is the reader's cell type, such as number, date or text.
    return cell(book, r, c)[QStringLiteral("type")].toString();
}
QVariant valueAt(const QJsonObject& book, int r, int c)
{
    // value is the raw cell value; JSON numbers come back as doubles, so the ordinal 2 reads as
    // 2.0.
    return cell(book, r, c)[QStringLiteral("value")].toVariant();
}
int rowsIn(const QJsonObject& book)
{
    // nrows counts the caption row too, so two visits give 3.
    return book[QStringLiteral("nrows")].toInt();
}
QList<int> dateAt(const QJsonObject& book, int r, int c)
{
    // tuple is the date as year, month, day, hour, minute, second, e.g. {2017, 2, 2, 0, 0, 0} for
    // a date-only cell.
    QList<int> t;
    for (const QJsonValue& v : cell(book, r, c)[QStringLiteral("tuple")].toArray())
        t << v.toInt();
    return t;
}

QStringList textRow(const QJsonObject& book, int r)
{
    // Each cell's value as text, left to right, for comparing the caption row with a caption list.
    QStringList out;
    for (const QJsonValue& v : book[QStringLiteral("rows")][QString::number(r)].toArray())
        out << v.toObject()[QStringLiteral("value")].toVariant().toString();
    return out;
}

int column(const grid::DataGrid* g, const QString& field)
{
    // Index of the first column bound to field, or -1 when no column is.
    for (int i = 0; i < g->columns().size(); ++i)
        if (g->columns().at(i).field == field)
            return i;
    return -1;
}

QStringList shownColumn(const grid::DataGrid* g, const QString& field)
{
    // Values of one field in the order the grid shows its rows, taken from a fresh snapshot on
    // each call.
    const int c = column(g, field);
    QStringList out;
    for (const table::ShownRow& r : g->snapshot().rows)
        out << r.values.value(c).toString();
    return out;
}

using testsupport::child;

// The audit window's buttons, year selector and sheets, found by their names.
struct AuditControls {
    // Buttons 1 to 6 map in order to draw, show, the two exports and the two prints; cxGrid1 is
    // Form A1 and cxGrid3 is Form ICD.
    explicit AuditControls(const QWidget* f)
        : draw(child<QPushButton>(f, "Button1")), show(child<QPushButton>(f, "Button2")),
          exportA1(child<QPushButton>(f, "Button3")), exportIcd(child<QPushButton>(f, "Button4")),
          printA1(child<QPushButton>(f, "Button5")), printIcd(child<QPushButton>(f, "Button6")),
          year(child<QComboBox>(f, "ComboBox1")), sheets(child<QTabWidget>(f, "PageControl1")),
          formA1(child<grid::DataGrid>(f, "cxGrid1")), formIcd(child<grid::DataGrid>(f, "cxGrid3"))
    { }
    QPushButton *draw, *show, *exportA1, *exportIcd, *printA1, *printIcd;
    QComboBox* year;
    QTabWidget* sheets;
    grid::DataGrid *formA1, *formIcd;
};

class AuditWindow : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        // The temporary home must exist before it is made the program's home.
        ASSERT_TRUE(home.isValid());
        // Kept to restore in TearDown; a null value means the variable was unset, which TearDown
        // restores by unsetting it again.
        savedHome_ = qgetenv("MIDRAS_HOME");
        // Exports and config.ini then land in this test's own temporary folder.
        qputenv("MIDRAS_HOME", home.path().toUtf8());
        // No program is launched for an exported file: the path is appended to opened, in call
        // order, and reported as opened.
        fileOpener.open = [this](const QString& path) {
            opened << path;
            return true;
        };
    }
    void TearDown() override
    {
        // The base TearDown runs first, while the variable still points at the temporary home.
        MainWindowTest::TearDown();
        if (savedHome_.isNull())
            qunsetenv("MIDRAS_HOME");
        else
            qputenv("MIDRAS_HOME", savedHome_);
    }

    // Two sampled visits: one with three codes and a patient record, one without either.
    void addVisits()
    {
        // V2 belongs to hn 101, who has a patient row, and carries three codes inserted out of
        // diagtype order; V1 belongs to hn 102, who has none, so its name shows empty and exports
        // as an empty cell. Both dates fall in fiscal year 2560.
        clinic->exec(QStringLiteral(
            "INSERT INTO patient (hn, pname, fname, lname) VALUES ('101','นาย','สมชาย','ใจดี');"
            "INSERT INTO ovstdiag (vn, hn, vstdate, vsttime, icd10, diagtype) VALUES "
            "('V2','101','2017-02-02','08:30:00','I10','4'),('V2','101','2017-02-02','08:30:00','J209','1'),"
            "('V2','101','2017-02-02','08:30:00','R05','2'),('V1','102','2017-01-10','10:00:00','A09','1')"));
    }

    // The main window as the program starts it, but without the connection dialog.
    Topdaudit_f* start(const QString& now = kNow)
    {
        // now is the clock the main window starts with; the audit window it opened is returned.
        startMain(now);
        return audit();
    }

    Topdaudit_f* audit() const { return window<Topdaudit_f>(); }
    int auditCount() const { return windowCount<Topdaudit_f>(); }

    // Presses a button and dismisses the boxes it opens.
    QList<testsupport::ModalWatcher::Box> press(QPushButton* b)
    {
        // Created before the click so every box the click opens is caught and dismissed; qWait(0)
        // lets queued events run before the boxes are read. An empty list means no box came up.
        testsupport::ModalWatcher watcher;
        QTest::mouseClick(b, Qt::LeftButton);
        QTest::qWait(0);
        return watcher.boxes();
    }

    // Path of an export in the temporary home, where exports go unless config.ini names another
    // folder.
    QString exported(const char* file) const { return QDir(home.path()).filePath(QString::fromLatin1(file)); }

    QTemporaryDir home;
    QStringList opened;

private:
    // MIDRAS_HOME as it was before SetUp.
    QByteArray savedHome_;
};

TEST_F(AuditWindow, OpensAtStartUpReadyToProcessOnly)
{
    Topdaudit_f* f = start();
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);
    // The title keeps its trailing blank.
    EXPECT_EQ(f->windowTitle(), QStringLiteral("OPD Card "));
    EXPECT_TRUE(f->subWindow()->isMaximized());
    EXPECT_EQ(w->mdiArea()->activeSubWindow(), f->subWindow());
    EXPECT_EQ(f->font().pixelSize(), 11);

    // Expected caption, geometry and enabled state of each button as the window first opens; only
    // draw is enabled.
    struct Expect {
        QPushButton* button;
        QString caption;
        QRect geometry;
        bool enabled;
    };
    for (const Expect& e :
         {Expect{ui.draw, "ประมวลผล", {248, 2, 99, 43}, true}, Expect{ui.show, "แสดงผล", {376, 2, 83, 43}, false},
          Expect{ui.exportA1, "ส่งออก Excel Form A1", {16, 6, 129, 27}, false},
          Expect{ui.exportIcd, "ส่งออก Excel Form ICD", {168, 6, 121, 27}, false}}) {
        SCOPED_TRACE(e.button->objectName().toStdString());
        EXPECT_EQ(e.button->text(), e.caption);
        EXPECT_EQ(e.button->geometry(), e.geometry);
        EXPECT_EQ(e.button->isEnabled(), e.enabled);
    }
    // Two sheets, Form A1 on top, each with its captions and no rows yet.
    EXPECT_EQ(ui.sheets->count(), 2);
    EXPECT_EQ(ui.sheets->tabText(0), QStringLiteral("Form A1"));
    EXPECT_EQ(ui.sheets->tabText(1), QStringLiteral("Form ICD"));
    EXPECT_EQ(ui.sheets->currentIndex(), 0);
    EXPECT_EQ(ui.formA1->snapshot().captions, kA1Captions);
    EXPECT_EQ(ui.formIcd->snapshot().captions, kIcdCaptions);
    EXPECT_EQ(ui.formA1->shownRowCount(), 0);
    EXPECT_EQ(ui.formIcd->shownRowCount(), 0);
    // Opening the window reads nothing, so the connection is still closed.
    EXPECT_FALSE(w->connection().isOpen()) << "nothing is read when the window opens";

    // restored, the window has its own client area, inside the main window
    w->showNormal();
    w->resize(1366, 768);
    QTest::qWait(0);
    f->subWindow()->showNormal();
    QTest::qWait(0);
    EXPECT_EQ(f->size(), QSize(814, 545));
    EXPECT_TRUE(w->mdiArea()->viewport()->rect().contains(f->subWindow()->geometry()));
    // Maximised again before the ribbon button is pressed below.
    f->subWindow()->showMaximized();

    // the ribbon button brings the same window back
    MainWindowTest::press("dxBarButton11");
    EXPECT_EQ(auditCount(), 1);
    EXPECT_EQ(audit(), f);
}

TEST_F(AuditWindow, ProcessShowAndExportEachSheetWhateverTabIsOnTop)
{
    addVisits();
    Topdaudit_f* f = start();
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);

    // the sheets show the sample as the completion message comes
    bool enabledWhileBoxOpen = true;
    QString boxText;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            enabledWhileBoxOpen = ui.show->isEnabled();
            boxText = box->text();
            EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
            box->accept();
        }
    });
    poll.start(10);
    QTest::mouseClick(ui.draw, Qt::LeftButton);
    // Both fixture visits are in fiscal year 2560.
    EXPECT_EQ(boxText, done(2, 2560));
    EXPECT_TRUE(enabledWhileBoxOpen);
    EXPECT_TRUE(ui.show->isEnabled());
    EXPECT_TRUE(ui.exportA1->isEnabled());
    // The draw fills Form A1 itself, before show is pressed.
    EXPECT_EQ(ui.formA1->shownRowCount(), 2) << "the new sample shows at once";

    // Show succeeds without a box and leaves both exports enabled.
    EXPECT_TRUE(press(ui.show).isEmpty());
    EXPECT_TRUE(ui.exportA1->isEnabled());
    EXPECT_TRUE(ui.exportIcd->isEnabled());
    // r_id numbers rows from 1 in vn order; V1's name is empty because hn 102 has no patient row,
    // and V2's joins title and first name with no blank, then a blank before the surname.
    EXPECT_EQ(shownColumn(ui.formA1, "r_id"), QStringList({"1", "2"}));
    EXPECT_EQ(shownColumn(ui.formA1, "vn"), QStringList({"V1", "V2"}));
    EXPECT_EQ(shownColumn(ui.formA1, "fullname"), QStringList({"", "นายสมชาย ใจดี"}));
    EXPECT_EQ(shownColumn(ui.formIcd, "r_id"), QStringList({"1", "2", "3", "4"}));
    // One row per code: V1's A09, then V2's codes J209, R05, I10, which here follows diagtype 1,
    // 2, 4 rather than the order they were inserted.
    EXPECT_EQ(shownColumn(ui.formIcd, "icd10"), QStringList({"A09", "J209", "R05", "I10"}));

    // what the auditor types is what the sheet holds
    QAbstractItemModel* m = ui.formA1->view()->model();
    // Writes the CC of row 1, which is V2; it comes back in the exported workbook at row 2, column
    // 7, since row 0 holds the captions.
    ASSERT_TRUE(m->setData(m->index(1, column(ui.formA1, "cc")), QStringLiteral("ไข้ ไอ"), Qt::EditRole));

    // Each export is pressed with the other sheet on top, so each must write its own sheet
    // whatever the current tab.
    testsupport::clickTab(ui.sheets, 1);
    EXPECT_TRUE(press(ui.exportA1).isEmpty());
    testsupport::clickTab(ui.sheets, 0);
    EXPECT_TRUE(press(ui.exportIcd).isEmpty());
    const QString a1 = exported(opd_audit::formA1File), icd = exported(opd_audit::formIcdFile);
    // Both files were handed to the opener, A1 first.
    EXPECT_EQ(opened, QStringList({a1, icd}));

    // no program takes the file: a word says where it was saved
    fileOpener.open = [](const QString&) { return false; };
    const auto boxes = press(ui.exportA1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QDir::toNativeSeparators(a1))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("บันทึกไฟล์")));

    const QJsonObject book = readBack(a1);
    // Caption row plus the two visits.
    EXPECT_EQ(rowsIn(book), 3);
    EXPECT_EQ(textRow(book, 0), kA1Captions);
    // The ordinal is written as a number, not as text.
    EXPECT_EQ(typeAt(book, 1, 0), QStringLiteral("number"));
    EXPECT_EQ(valueAt(book, 2, 0).toDouble(), 2.0);
    EXPECT_EQ(valueAt(book, 2, 2).toString(), QStringLiteral("นายสมชาย ใจดี"));
    EXPECT_EQ(valueAt(book, 2, 3).toString(), QStringLiteral("V2"));
    // The visit date is a real date cell with no time part.
    EXPECT_EQ(typeAt(book, 2, 4), QStringLiteral("date"));
    EXPECT_EQ(dateAt(book, 2, 4), QList<int>({2017, 2, 2, 0, 0, 0}));
    EXPECT_EQ(valueAt(book, 2, 7).toString(), QStringLiteral("ไข้ ไอ"));
    // V1's name is NULL, so its cell must not be a text cell.
    EXPECT_NE(typeAt(book, 1, 2), QStringLiteral("text")) << "a NULL name is an empty cell";

    const QJsonObject icdBook = readBack(icd);
    // Caption row plus the four codes; row 4 is the last code, I10, in the ICD column at index 9.
    EXPECT_EQ(rowsIn(icdBook), 5);
    EXPECT_EQ(textRow(icdBook, 0), kIcdCaptions);
    EXPECT_EQ(valueAt(icdBook, 4, 9).toString(), QStringLiteral("I10"));

    // a new sample shows at once in both sheets
    clinic->exec(QStringLiteral("DELETE FROM ovstdiag WHERE vn = 'V1'"));
    const auto again = press(ui.draw);
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].text, done(1, 2560));
    EXPECT_TRUE(ui.exportA1->isEnabled());
    EXPECT_EQ(shownColumn(ui.formA1, "vn"), QStringList({"V2"}));
    EXPECT_EQ(shownColumn(ui.formA1, "r_id"), QStringList({"1"}));
    EXPECT_EQ(shownColumn(ui.formIcd, "r_id"), QStringList({"1", "2", "3"}));
}

TEST_F(AuditWindow, AnEmptyYearGivesEmptySheetsThatStillExport)
{
    Topdaudit_f* f = start();
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);
    // No visits at all: the draw still completes, with a count of 0 for 2560.
    const auto boxes = press(ui.draw);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, done(0, 2560));
    EXPECT_EQ(ui.formA1->shownRowCount(), 0);
    EXPECT_EQ(ui.formIcd->shownRowCount(), 0);
    // Exports are enabled even with no rows, and each writes a workbook holding only its caption
    // row.
    ASSERT_TRUE(ui.exportA1->isEnabled() && ui.exportIcd->isEnabled());
    EXPECT_TRUE(press(ui.exportA1).isEmpty());
    EXPECT_TRUE(press(ui.exportIcd).isEmpty());
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(textRow(readBack(exported(opd_audit::formA1File)), 0), kA1Captions);
    const QJsonObject icd = readBack(exported(opd_audit::formIcdFile));
    EXPECT_EQ(rowsIn(icd), 1);
    EXPECT_EQ(textRow(icd, 0), kIcdCaptions);
}

TEST_F(AuditWindow, FailuresShowTheErrorAndLeaveTheButtonsAsTheyWere)
{
    addVisits();
    Topdaudit_f* f = start();
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);

    // the process step: the server's error, no completion message, show still disabled
    clinic->exec(QStringLiteral("RENAME TABLE ovstdiag TO ovstdiag_away"));
    auto boxes = press(ui.draw);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("ovstdiag"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(ui.show->isEnabled());

    // the show step: Form A1 keeps what it read when Form ICD fails; the exports stay disabled
    clinic->exec(QStringLiteral("RENAME TABLE ovstdiag_away TO ovstdiag"));
    // Table back, a draw succeeds (its one box is the completion message), then the table goes
    // again so that show fails part way.
    ASSERT_EQ(press(ui.draw).size(), 1);
    clinic->exec(QStringLiteral("RENAME TABLE ovstdiag TO ovstdiag_away"));
    boxes = press(ui.show);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("ovstdiag"))) << boxes[0].text.toStdString();
    // Form A1 keeps its two rows though Form ICD could not read; both exports end up disabled.
    EXPECT_EQ(ui.formA1->shownRowCount(), 2);
    EXPECT_EQ(ui.formIcd->shownRowCount(), 0);
    EXPECT_FALSE(ui.exportA1->isEnabled());
    EXPECT_FALSE(ui.exportIcd->isEnabled());

    // the sample table gone: Form A1 fails first, saying in Thai that there is no sample
    clinic->exec(QStringLiteral("RENAME TABLE ovstdiag_away TO ovstdiag; DROP TABLE result_audit_ruvo"));
    boxes = press(ui.show);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.startsWith(report::noSampleMessage())) << boxes[0].text.toStdString();
    EXPECT_FALSE(ui.exportA1->isEnabled());

    // an export that cannot write: the error, no file, nothing opened
    ASSERT_EQ(press(ui.draw).size(), 1);
    ASSERT_TRUE(press(ui.show).isEmpty());
    const QString missing = home.filePath(QStringLiteral("missing"));
    // MIDRAS_HOME now points at a folder that does not exist, so the export cannot write: a
    // critical box, nothing opened, and the folder is not created.
    qputenv("MIDRAS_HOME", missing.toUtf8());
    boxes = press(ui.exportA1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(missing)) << "the folder is never created";
}

// ยกเลิก while a draw waits for the visits that another program holds: no message, and the
// sample before it stays whole, so that แสดงผล still shows it (not the visit added since).
TEST_F(AuditWindow, CancelDuringADrawKeepsTheSampleBeforeIt)
{
    addVisits();
    Topdaudit_f* f = start();
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);
    ASSERT_EQ(press(ui.draw).size(), 1);
    ASSERT_EQ(shownColumn(ui.formA1, QStringLiteral("vn")), QStringList({"V1", "V2"}));

    // V3 is added after the first sample, so a draw that completed would include it.
    clinic->exec(QStringLiteral("INSERT INTO ovstdiag (vn, hn, vstdate, vsttime, icd10, diagtype) VALUES "
                                "('V3','103','2017-03-03','09:00:00','K30','1')"));
    auto holder = clinic->adminConnection();
    // A write lock held on another connection makes the next draw wait on ovstdiag.
    holder->execute(QStringLiteral("LOCK TABLES ovstdiag WRITE"));
    QList<testsupport::ModalWatcher::Box> boxes;
    {
        // CancelHand presses cancel while the draw is blocked; clicked records that it did.
        testsupport::CancelHand hand(300);
        boxes = press(ui.draw);   // returns when the statement has stopped
        EXPECT_TRUE(hand.clicked);
    }
    // Released only after the draw has returned.
    holder->execute(QStringLiteral("UNLOCK TABLES"));
    // A cancelled draw shows no box at all, neither error nor completion.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();

    // Show still finds the earlier sample: V1 and V2 with their four codes, without V3.
    EXPECT_TRUE(press(ui.show).isEmpty());
    EXPECT_EQ(shownColumn(ui.formA1, QStringLiteral("vn")), QStringList({"V1", "V2"}));
    EXPECT_EQ(ui.formIcd->shownRowCount(), 4);
}

TEST_F(AuditWindow, ClosingFreesTheWindowAndTheButtonBuildsAFreshOne)
{
    addVisits();
    Topdaudit_f* f = start();
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);
    press(ui.draw);
    press(ui.show);
    ASSERT_EQ(ui.formA1->shownRowCount(), 2);
    // The QPointer becomes null once the window is deleted; qWait(0) lets pending events, the
    // deletion among them, run.
    QPointer<Topdaudit_f> old = f;
    f->subWindow()->close();
    QTest::qWait(0);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(auditCount(), 0);

    MainWindowTest::press("dxBarButton11");
    Topdaudit_f* again = audit();
    ASSERT_NE(again, nullptr);
    const AuditControls fresh(again);
    // The new window starts as at startup, with only draw enabled and no rows, whatever the old
    // one held.
    EXPECT_TRUE(fresh.draw->isEnabled());
    EXPECT_FALSE(fresh.show->isEnabled());
    EXPECT_FALSE(fresh.exportA1->isEnabled());
    EXPECT_EQ(fresh.formA1->shownRowCount(), 0);
}

// The fiscal year: the current one by the server's clock until the user picks another; a year
// the server's clock has not reached is refused and leaves the list ending at the server's
// year; a year the user chose is kept in config.ini and comes back with the next window.
TEST_F(AuditWindow, FiscalYearPicksTheVisitsAndIsKeptForTheNextWindow)
{
    addVisits();
    // V3 on 2017-10-01 is the only visit drawn for 2561; V4 on 2018-10-01 lies past the server's
    // date.
    clinic->exec(QStringLiteral("INSERT INTO ovstdiag (vn, hn, vstdate, vsttime, icd10, diagtype) VALUES "
                                "('V3','103','2017-10-01','09:00:00','J00','1'),"
                                "('V4','104','2018-10-01','09:00:00','J00','1')"));
    Topdaudit_f* f = start(QStringLiteral("2017-11-15 10:00:00"));   // fiscal year 2561
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);
    // before the server tells its year, the workstation's current one
    EXPECT_EQ(ui.year->currentText(), QString::number(report::fiscalYearOf(QDate::currentDate())));
    EXPECT_EQ(child<QLabel>(f, "Label1")->text(), QStringLiteral("ปีงบประมาณ"));
    // Neither the label nor the year box may overlap the draw button.
    for (QWidget* shown : {static_cast<QWidget*>(child<QLabel>(f, "Label1")), static_cast<QWidget*>(ui.year)})
        EXPECT_FALSE(shown->geometry().intersects(ui.draw->geometry())) << shown->objectName().toStdString();
    // The list ends at 2550.
    EXPECT_EQ(ui.year->itemText(ui.year->count() - 1), QStringLiteral("2550"));
    const QString config = home.filePath(QStringLiteral("config.ini"));

    // unasked: the server's current year, shown at once; nothing kept
    auto boxes = press(ui.draw);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, done(1, 2561));
    EXPECT_EQ(ui.year->currentText(), QStringLiteral("2561"));
    EXPECT_EQ(ui.year->itemText(0), QStringLiteral("2561"));
    EXPECT_EQ(shownColumn(ui.formA1, "vn"), QStringList({"V3"}));
    EXPECT_FALSE(QFileInfo::exists(config)) << "the current year is not kept";

    // the server's clock (2017-11-15) is in 2561: 2562 has not begun
    ui.year->insertItem(0, QStringLiteral("2562"), 2562);
    ui.year->setCurrentIndex(0);
    boxes = press(ui.draw);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("2562"))) << boxes[0].text.toStdString();
    // The refusal removes it again, leaving 2561 first and selected, and writes nothing.
    EXPECT_EQ(ui.year->itemText(0), QStringLiteral("2561"));
    EXPECT_EQ(ui.year->currentText(), QStringLiteral("2561"));
    EXPECT_FALSE(QFileInfo::exists(config)) << "nothing kept for a refused year";

    // a year the user chose: drawn, kept, and back with the next window
    ui.year->setCurrentIndex(ui.year->findText(QStringLiteral("2560")));
    boxes = press(ui.draw);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, done(2, 2560));
    EXPECT_EQ(shownColumn(ui.formA1, "vn"), QStringList({"V1", "V2"}));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("audit_year=2560"));
    file.close();

    // Closing frees the window; the one the button builds next reads the kept year back.
    f->subWindow()->close();
    QTest::qWait(0);
    MainWindowTest::press("dxBarButton11");
    ASSERT_NE(audit(), nullptr);
    const AuditControls next(audit());
    EXPECT_EQ(next.year->currentText(), QStringLiteral("2560"));

    // a year that cannot be kept is an error, and nothing is drawn
    const QString missing = home.filePath(QStringLiteral("missing"));
    qputenv("MIDRAS_HOME", missing.toUtf8());
    next.year->setCurrentIndex(next.year->findText(QStringLiteral("2550")));
    boxes = press(next.draw);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("config.ini"))) << boxes[0].text.toStdString();
    EXPECT_FALSE(next.show->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The sample table still holds the 2560 draw, V1 first of its two rows.
    auto sample = clinic->connection();
    db::Query q(sample.get());
    q.setSql(QStringLiteral("SELECT vn FROM result_audit_ruvo ORDER BY vn"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value(0, 0).toString(), QStringLiteral("V1")) << "the last sample stays";
}

// The sheets go to the export folder config.ini keeps (the save dialogs' folder too); the status
// line names the file and opens its folder.
TEST_F(AuditWindow, SheetsGoToTheExportFolderAndTheStatusLineSaysWhere)
{
    addVisits();
    Topdaudit_f* f = start();
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);
    // A status line given to the main window, to read what the export reports.
    widgets::StatusLine line;
    widgets::provideStatusLine(*w, &line);
    press(ui.draw);
    const QString folder = home.filePath(QStringLiteral("แบบตรวจ"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The export folder is set in config.ini after the draw, so it is read at export time.
    settings::writeSetting(home.filePath(QStringLiteral("config.ini")), QStringLiteral("export_folder"), folder);

    EXPECT_TRUE(press(ui.exportA1).isEmpty());
    const QString a1 = QDir(folder).filePath(QString::fromLatin1(opd_audit::formA1File));
    EXPECT_TRUE(QFileInfo::exists(a1));
    EXPECT_EQ(opened, QStringList{a1});
    // The status line names the saved file; clicking it hands the folder to the opener, after the
    // file.
    EXPECT_EQ(line.text(), gridtools::exportedText(a1));
    ASSERT_TRUE(line.clickable());
    QTest::mouseClick(&line, Qt::LeftButton, {}, line.rect().center());
    EXPECT_EQ(opened, (QStringList{a1, folder}));
}

// Each print button previews its own sheet under the window's caption, placed after the export
// buttons; the grid's own menu offers the same preview.
TEST_F(AuditWindow, PrintButtonsAndTheGridMenuOpenThePrintPreview)
{
    addVisits();
    Topdaudit_f* f = start();
    ASSERT_NE(f, nullptr);
    const AuditControls ui(f);
    EXPECT_EQ(ui.printA1->text(), QStringLiteral("พิมพ์ Form A1"));
    EXPECT_EQ(ui.printIcd->text(), QStringLiteral("พิมพ์ Form ICD"));
    // Both print buttons sit in Panel2, to the right of the ICD export button.
    for (QPushButton* b : {ui.printA1, ui.printIcd}) {
        EXPECT_EQ(b->parentWidget(), child<QFrame>(f, "Panel2"));
        EXPECT_GE(b->geometry().left(), ui.exportIcd->geometry().right()) << b->objectName().toStdString();
    }
    press(ui.draw);
    press(ui.show);
    // The preview is titled with the window's caption, trailing blank kept, and each sheet's name
    // below it.
    EXPECT_EQ(preview::titleOf(ui.formA1).caption, QStringLiteral("OPD Card "));
    EXPECT_EQ(preview::titleOf(ui.formA1).subtitle, QStringLiteral("Form A1"));
    EXPECT_EQ(preview::titleOf(ui.formIcd).subtitle, QStringLiteral("Form ICD"));

    int pages = 0;
    bool maximized = false;
    testsupport::ModalWatcher watcher;
    QString document;
    // For each print preview the watcher records the page count (-1 without a preview widget),
    // whether it is maximised and the printer's document name, then rejects it so the click
    // returns.
    watcher.setDialogAction("QPrintPreviewDialog", [&](QDialog* d) {
        auto* preview = d->findChild<QPrintPreviewWidget*>();
        pages = preview ? preview->pageCount() : -1;
        maximized = d->isMaximized();
        document = static_cast<QPrintPreviewDialog*>(d)->printer()->docName();
        d->reject();
    });
    QTest::mouseClick(ui.printIcd, Qt::LeftButton);
    ASSERT_TRUE(watcher.waitForDialogs(1));
    // The four ICD rows fit on one page.
    EXPECT_EQ(pages, 1);
    // printed to a file, the name offered is the caption without its trailing blank
    EXPECT_EQ(document, QStringLiteral("OPD Card"));
    EXPECT_TRUE(maximized) << "the preview opens at the size of the screen";
    // No error box came with the preview.
    EXPECT_TRUE(watcher.boxes().isEmpty());

    // the grid's menu: "พิมพ์..." opens the same preview
    QTreeView* view = ui.formA1->view();
    QStringList items;
    // Sending the context menu event runs the menu modally, so a timer 50 ms later acts inside it:
    // it lists the action texts, then triggers printGrid with Return, or closes the menu when that
    // action is absent so the test does not hang.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* a : menu->actions())
            items << a->text();
        if (auto* print = menu->findChild<QAction*>(QStringLiteral("printGrid"))) {
            menu->setActiveAction(print);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    EXPECT_TRUE(items.contains(QStringLiteral("พิมพ์..."))) << items.join(QLatin1Char('|')).toStdString();
    // The second preview is the grid menu's, for Form A1's two rows, again on one page.
    ASSERT_TRUE(watcher.waitForDialogs(2));
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

}   // namespace
