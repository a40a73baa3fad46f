// The overview counts open work: for each fault check the records still listed and not set
// aside, those new since the run before, those gone since then and those set aside; the change
// and the trend follow the open count. Lists are counted, not followed.
#include "catalog/catalog.h"
#include "db/history_stores.h"
#include "history/history.h"
#include "history/sqlite_store.h"
#include "overview/overview_u.h"
#include "overview/trend_u.h"
#include "overview_columns.h"
#include "platform/widgets/trend_chart.h"
#include "support/find_child.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace overview_columns;
using testsupport::child;

const QString InvalidCid = QStringLiteral("invalid-cid");

class OverviewWorklist : public testsupport::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        quietAudit();
        // three Thai persons whose identity numbers begin with 0: three open records
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
                                    "(1,'0100000000001','นาย','หนึ่ง','ทดสอบ','1','99'),"
                                    "(2,'0100000000002','นาย','สอง','ทดสอบ','1','99'),"
                                    "(3,'0100000000003','นาง','สาม','ทดสอบ','2','99')"));
    }

    QStandardItemModel* openOverview()
    {
        press("dxBarLargeButton7");
        auto* overview = window<Toverview_f>();
        return overview ? overview_columns::table(overview) : nullptr;
    }

    static int rowOf(const QStandardItemModel* t, const QString& check)
    {
        const catalog::Check* c = catalog::builtIn().find(check);
        for (int r = 0; c && r < t->rowCount(); ++r)
            if (t->item(r, Title)->text() == c->report.title)
                return r;
        return -1;
    }

    // Rows, open, new, resolved, set aside, previous and change of one row, as shown.
    static QStringList work(const QStandardItemModel* t, int row)
    {
        QStringList out;
        for (int c : {Rows, Open, Fresh, Resolved, Accepted, Previous, Change})
            out << t->item(row, c)->text();
        return out;
    }

    static QVariantList trend(const QStandardItemModel* t, int row)
    {
        return t->item(row, Trend)->data(widgets::SparkLineDelegate::SparkRole).toList();
    }

    QString storeFile() const { return folder.filePath(QStringLiteral("history.sqlite")); }

    QTemporaryDir folder;
};

}   // namespace

// First run: three new. Two fixed and one broken: one new, two resolved, two open, one fewer in
// green. One set aside: it leaves the open count. The trend and the chart follow the open count;
// the population list shows its rows with no open work and no colour.
// The same runs whichever kind of store the program keeps its records in.
class OverviewWorklistStores : public OverviewWorklist,
                               public ::testing::WithParamInterface<historytest::StoreKind> { };

TEST_P(OverviewWorklistStores, OpenWorkFollowsTheRecordsFromRunToRun)
{
    const historytest::TestStore kept(GetParam());
    testsupport::ModalWatcher watcher;
    startMain();
    w->setHistoryStore(kept.open());
    QStandardItemModel* t = openOverview();
    ASSERT_NE(t, nullptr);
    const int invalid = rowOf(t, InvalidCid);
    const int population = rowOf(t, QStringLiteral("population"));
    ASSERT_GE(invalid, 0);
    ASSERT_GE(population, 0);
    EXPECT_EQ(work(t, invalid), (QStringList{"3", "3", "3", "0", "0", "", ""}));
    EXPECT_EQ(work(t, population).mid(1, 4), (QStringList{"", "", "", ""}));

    clinic->exec(QStringLiteral(
        "UPDATE person SET cid = '3100000000011' WHERE person_id IN (1, 2);"
        "INSERT INTO person (person_id, cid, fname, nationality, person_discharge_id, house_regist_type_id) VALUES "
        "(4, '0100000000004', 'สี่', '99', 9, 1)"));
    auto* rerun = child<QPushButton>(window<Toverview_f>(), "runButton");
    testsupport::clickAsUser(rerun);
    EXPECT_EQ(work(t, invalid), (QStringList{"2", "2", "1", "2", "0", "3", "-1"}));
    EXPECT_EQ(t->item(invalid, Change)->foreground().color(), QColor(0x1a, 0x7f, 0x37));
    // the list grew by the new person: a change, but not a fault's
    EXPECT_EQ(t->item(population, Change)->text(), QStringLiteral("+1"));
    EXPECT_FALSE(t->item(population, Change)->data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(work(t, population).mid(1, 4), (QStringList{"", "", "", ""}));

    // person 3 set aside as right: still listed, no longer open work
    w->historyStore()->accept(history::clinicName(w->connection()), InvalidCid, {QStringLiteral("3")},
                              QStringLiteral("ต่างด้าวที่ได้สัญชาติไทย"), QStringLiteral("tester"),
                              QDateTime::currentDateTime());
    testsupport::clickAsUser(rerun);
    EXPECT_EQ(work(t, invalid), (QStringList{"2", "1", "0", "0", "1", "2", "-1"}));
    EXPECT_EQ(trend(t, invalid), (QVariantList{3, 2, 1}));

    // the chart of the trend cell: the same open counts
    QTest::mouseDClick(w->windowHandle(), Qt::LeftButton, {},
                       overview_columns::cellIn(window<Toverview_f>(), invalid, Trend, w));
    auto* chart = window<Ttrend_f>();
    ASSERT_NE(chart, nullptr);
    QList<int> values;
    for (const widgets::TrendPoint& p : child<widgets::TrendChart>(chart, "trendChart")->points())
        values << p.value;
    EXPECT_EQ(values, (QList<int>{3, 2, 1}));
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, OverviewWorklistStores,
                         ::testing::Values(historytest::StoreKind::Sqlite, historytest::StoreKind::Server),
                         historytest::kindName);

// A store kept by the previous program (runs only, no records) is brought up to date in place:
// its runs stay, their row counts stand for the open count in the previous column and the trend.
TEST_F(OverviewWorklist, AStoreOfThePreviousLayoutStillGivesTheTrend)
{
    testsupport::ModalWatcher watcher;
    startMain();
    const QString clinicName = history::clinicName(w->connection());
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "db = sqlite3.connect(sys.argv[1])\n"
                                 "db.executescript('CREATE TABLE midras_history (id INTEGER PRIMARY KEY, clinic TEXT "
                                 "NOT NULL, ran_at TEXT NOT NULL, check_name TEXT NOT NULL, title TEXT NOT NULL, "
                                 "row_count INTEGER, error TEXT, seconds REAL NOT NULL);"
                                 "CREATE TABLE midras_store_version (version INTEGER NOT NULL PRIMARY KEY);"
                                 "CREATE INDEX ix_midras_history_clinic ON midras_history (clinic, check_name, ran_at);"
                                 "CREATE INDEX ix_midras_history_check ON midras_history (check_name, ran_at);"
                                 "CREATE INDEX ix_midras_history_time ON midras_history (ran_at);"
                                 "INSERT INTO midras_store_version VALUES (1);')\n"
                                 "for at, n in (('2025-10-01 08:00:00.000', 5), ('2025-10-02 08:00:00.000', 4)):\n"
                                 "    db.execute('INSERT INTO midras_history (clinic, ran_at, check_name, title, "
                                 "row_count, error, seconds) VALUES (?, ?, ?, ?, ?, NULL, 0.5)', "
                                 "(sys.argv[2], at, 'invalid-cid', 'old title', n))\n"
                                 "db.commit()\n"),
                  storeFile(), clinicName});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    w->setHistoryStore(std::make_unique<history::SqliteStore>(storeFile()));
    QStandardItemModel* t = openOverview();
    ASSERT_NE(t, nullptr);
    const int invalid = rowOf(t, InvalidCid);
    ASSERT_GE(invalid, 0);
    EXPECT_EQ(work(t, invalid), (QStringList{"3", "3", "3", "0", "0", "4", "-1"}));
    EXPECT_EQ(trend(t, invalid), (QVariantList{5, 4, 3}));

    history::Filter f;
    f.check = InvalidCid;
    f.clinic = clinicName;
    const QList<history::Run> kept = history::SqliteStore(storeFile()).read(f);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0].rows, 5);
    EXPECT_EQ(kept[2].open, 3);
    EXPECT_TRUE(watcher.boxes().isEmpty());
}
