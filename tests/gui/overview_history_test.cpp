// The overview keeps every run in the history store and shows each check's change against the
// run before: fewer rows in green, more in red, a trend line, and a chart of the counts.
#include "history/sqlite_store.h"
#include "overview/overview_u.h"
#include "overview/trend_u.h"
#include "overview_columns.h"
#include "platform/widgets/trend_chart.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::child;

using namespace overview_columns;

// Fixture for the history tests: each test gets a fresh temporary folder for its history file and
// a clinic with two persons, both counted by the invalid-ID check.
class OverviewHistory : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal failure in the base setup leaves no clinic to fill, so the rest of the setup is
        // skipped.
        if (HasFatalFailure())
            return;
        // The history files live in this folder, so the paths given to SqliteStore depend on it.
        ASSERT_TRUE(folder.isValid());
        quietAudit();
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
                                    "(1,'0123456789012','นาย','สมชาย','ใจดี','1','99'),"
                                    "(2,'0999999999999','นาง','มาลี','มีสุข','2','99')"));
    }

    // Finds a check's row by its shown title. It returns -1 when no row matches, so callers assert
    // a non-negative result before indexing.
    int rowOf(QStandardItemModel* t, const QString& title)
    {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, Title)->text() == title)
                return r;
        return -1;
    }

    // The folder goes with the fixture, so each test starts with no history file.
    QTemporaryDir folder;
};

}   // namespace

TEST_F(OverviewHistory, ASecondRunShowsTheChangeAndTheChartItsCounts)
{
    testsupport::ModalWatcher watcher;
    startMain();
    const QString file = folder.filePath(QStringLiteral("history.sqlite"));
    // The store is set before the overview opens, so the first run is recorded in it.
    w->setHistoryStore(std::make_unique<history::SqliteStore>(file));

    press("dxBarLargeButton7");
    auto* overview = window<Toverview_f>();
    ASSERT_NE(overview, nullptr);
    auto* t = overview_columns::table(overview);
    const int invalid = rowOf(t, QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง"));
    ASSERT_GE(invalid, 0);
    EXPECT_EQ(t->item(invalid, Rows)->text(), QStringLiteral("2"));
    // Empty because the history file was just created and holds no earlier run.
    EXPECT_EQ(t->item(invalid, Previous)->text(), QString());   // the first run of this clinic
    EXPECT_FALSE(overview_columns::grid(overview)->view()->isColumnHidden(Trend));

    // a record corrected, and ตรวจใหม่: one fewer, in green, against the run before
    clinic->exec(QStringLiteral("UPDATE person SET cid = '3100000000011' WHERE person_id = 1"));
    // Person 1 now has a valid number, leaving one invalid row: 2 becomes 1, a change of -1.
    testsupport::clickAsUser(child<QPushButton>(overview, "runButton"));
    EXPECT_EQ(t->item(invalid, Rows)->text(), QStringLiteral("1"));
    EXPECT_EQ(t->item(invalid, Previous)->text(), QStringLiteral("2"));
    EXPECT_EQ(t->item(invalid, Change)->text(), QStringLiteral("-1"));
    EXPECT_EQ(t->item(invalid, Change)->foreground().color(), QColor(0x1a, 0x7f, 0x37));
    // The spark data lists the open counts oldest first, here {2, 1}.
    EXPECT_EQ(t->item(invalid, Trend)->data(widgets::SparkLineDelegate::SparkRole).toList(), (QVariantList{2, 1}));

    // the store holds both runs of every check, under this clinic's name
    history::SqliteStore reread(file);
    // The filter names only the check, not the clinic; the file is new, so only this test's runs
    // can come back.
    history::Filter f;
    f.check = QStringLiteral("invalid-cid");
    const QList<history::Run> kept = reread.read(f);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].rows, 2);
    EXPECT_EQ(kept[1].rows, 1);
    EXPECT_EQ(kept[1].clinic, history::clinicName(w->connection()));

    // more rows again: red
    clinic->exec(
        QStringLiteral("UPDATE person SET cid = '0100000000011' WHERE person_id = 1; "
                       "INSERT INTO person (person_id, cid, fname, nationality) VALUES (3,'0200000000011','ก','99')"));
    // Person 1 is invalid again and person 3 is added with a leading zero, so the count goes from
    // 1 to 3 and shows as +2.
    testsupport::clickAsUser(child<QPushButton>(overview, "runButton"));
    EXPECT_EQ(t->item(invalid, Change)->text(), QStringLiteral("+2"));
    EXPECT_EQ(t->item(invalid, Change)->foreground().color(), QColor(0xc0, 0x10, 0x10));

    // the trend cell opens the chart of its counts, oldest first
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {}, overview_columns::cellIn(overview, invalid, Trend, w));
    // Double-clicking the trend cell opens the chart window checked here.
    auto* chart = window<Ttrend_f>();
    ASSERT_NE(chart, nullptr);
    const QList<widgets::TrendPoint> points = child<widgets::TrendChart>(chart, "trendChart")->points();
    // One point per run, in run order: 2, 1, 3.
    ASSERT_EQ(points.size(), 3);
    EXPECT_EQ(points[0].value, 2);
    EXPECT_EQ(points[1].value, 1);
    EXPECT_EQ(points[2].value, 3);
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

TEST_F(OverviewHistory, AStoreThatCannotBeWrittenLeavesTheCountsAndSaysSo)
{
    testsupport::ModalWatcher watcher;
    startMain();
    // The missing/folder directories are never created, so the store cannot be written; the counts
    // must still show, and the status label must name the failure and the path without a message
    // box.
    const QString file = folder.filePath(QStringLiteral("missing/folder/history.sqlite"));
    w->setHistoryStore(std::make_unique<history::SqliteStore>(file));
    press("dxBarLargeButton7");
    auto* overview = window<Toverview_f>();
    ASSERT_NE(overview, nullptr);
    auto* t = overview_columns::table(overview);
    EXPECT_EQ(t->item(rowOf(t, QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง")), Rows)->text(), QStringLiteral("2"));
    const QString status = child<QLabel>(overview, "statusLabel")->text();
    EXPECT_TRUE(status.contains(QStringLiteral("บันทึกประวัติไม่ได้"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("missing/folder"))) << status.toStdString();
    EXPECT_TRUE(watcher.boxes().isEmpty());
}
