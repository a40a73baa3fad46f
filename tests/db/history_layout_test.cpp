#include "history/server_store.h"
#include "history/sqlite_store.h"
#include "history/table_layout.h"
#include "history_stores.h"
#include "support/test_db.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <tuple>

using namespace historytest;

namespace {

// The statements that made a store before stores were marked with their layout's version, as
// the program ran them, and two runs they kept.
const QString UnmarkedSqliteTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS midras_history (id INTEGER PRIMARY KEY, clinic TEXT NOT NULL, ran_at TEXT NOT NULL, "
    "check_name TEXT NOT NULL, title TEXT NOT NULL, row_count INTEGER, error TEXT, seconds REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS ix_midras_history_clinic ON midras_history (clinic, check_name, ran_at);"
    "CREATE INDEX IF NOT EXISTS ix_midras_history_check ON midras_history (check_name, ran_at);"
    "CREATE INDEX IF NOT EXISTS ix_midras_history_time ON midras_history (ran_at);");
const QString UnmarkedServerTable =
    QStringLiteral("CREATE TABLE IF NOT EXISTS midras_history (id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                   "clinic VARCHAR(190) NOT NULL, ran_at DATETIME(3) NOT NULL, check_name VARCHAR(64) NOT NULL, "
                   "title VARCHAR(255) NOT NULL, row_count INT NULL, error TEXT NULL, seconds DOUBLE NOT NULL, "
                   "KEY ix_midras_history_clinic (clinic, check_name, ran_at), KEY ix_midras_history_check "
                   "(check_name, ran_at), KEY ix_midras_history_time (ran_at)) DEFAULT CHARACTER SET utf8mb4 "
                   "COLLATE utf8mb4_bin;");
const QString UnmarkedRuns =
    QStringLiteral("INSERT INTO midras_history (clinic, ran_at, check_name, title, row_count, error, seconds) VALUES "
                   "('A', '2025-10-01 08:00:00.250', 'invalid-cid', 'ชื่อ invalid-cid', 3, NULL, 0.5), "
                   "('A', '2025-10-01 08:00:00.250', 'audit-a1', 'ชื่อ audit-a1', NULL, 'no table', 0.001);");

QList<history::Run> unmarkedRuns()
{
    const QDateTime at(QDate(2025, 10, 1), QTime(8, 0, 0, 250));
    return {run(QStringLiteral("A"), at, QStringLiteral("invalid-cid"), 3),
            run(QStringLiteral("A"), at, QStringLiteral("audit-a1"), -1, QStringLiteral("no table"), 0.001)};
}

// A store left as `before` made it: an empty one, one kept before versions were marked, one of
// version 1 (runs alone), one of version 2 (records without their rows' hashes), one that a later
// program upgraded (a version this program does not know and a table of its own, over this
// program's tables).
enum class Upgraded { No, ToVersion2, ByALaterProgram };
struct Before {
    const char* name;
    bool unmarkedTables;
    const char* mark;   // run after, in either dialect; nullptr: none
    Upgraded upgraded;
    QStringList versionsAfter;
};

void PrintTo(const Before& b, std::ostream* os)
{
    *os << b.name;
}

const Before befores[] = {
    {"Empty", false, nullptr, Upgraded::No, {"3"}},
    {"KeptBeforeVersions", true, nullptr, Upgraded::No, {"3"}},
    {"Version1",
     true,
     "CREATE TABLE midras_store_version (version INTEGER NOT NULL PRIMARY KEY);"
     " INSERT INTO midras_store_version (version) VALUES (1);",
     Upgraded::No,
     {"1", "3"}},
    {"Version2",
     true,
     "CREATE TABLE midras_store_version (version INTEGER NOT NULL PRIMARY KEY);"
     " INSERT INTO midras_store_version (version) VALUES (1);",
     Upgraded::ToVersion2,
     {"1", "2", "3"}},
    {"UpgradedByALaterProgram", true, nullptr, Upgraded::ByALaterProgram, {"3", "4"}},
};

// The version-2 program's step over a version-1 store: records and marks, rows not hashed, and
// one open record.
QString version2Program(history::Dialect dialect)
{
    using namespace history;
    return (runsTable().addedIn(2, dialect) + recordsTable().addedIn(2, dialect) + marksTable().addedIn(2, dialect))
               .join(QStringLiteral(";\n"))
        + QStringLiteral("; INSERT INTO midras_store_version (version) VALUES (2);"
                         " INSERT INTO midras_records (site, check_name, record_key, first_seen, last_seen, row_text)"
                         " VALUES ('A', 'invalid-cid', '1234', '2026-01-01 09:00:00.000', '2026-01-01 09:00:00.000',"
                         " '[[\"cid\",\"1234\"]]');");
}

// What a later program made of a version-1 store: this program's steps, its own version and
// table.
QString laterProgram(history::Dialect dialect)
{
    return history::upgradeStatements({1, false}, dialect).join(QStringLiteral(";\n"))
        + QStringLiteral("; INSERT INTO midras_store_version (version) VALUES (4);"
                         " CREATE TABLE midras_worklist (id INTEGER NOT NULL PRIMARY KEY);");
}

}   // namespace

// Whatever layout a store was left in, a run is added to the runs it had, which read back as
// before, and the store is marked with the layout's version it now has: a store kept before
// versions were marked is brought to the current one in place, and a later program's store is
// written as it is, its mark not lowered.
class HistoryStoreLayout : public ::testing::TestWithParam<std::tuple<StoreKind, Before>> { };

TEST_P(HistoryStoreLayout, AddsTheRunToWhatTheStoreHadAndMarksItsVersion)
{
    ASSERT_TRUE(testdb::serverAvailable());
    const auto& [kind, before] = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("h.sqlite"));
    std::unique_ptr<StoreDatabase> database;
    QString setup = before.unmarkedTables
        ? (kind == StoreKind::Sqlite ? UnmarkedSqliteTable : UnmarkedServerTable) + UnmarkedRuns
        : QString();
    if (before.mark)
        setup += QString::fromUtf8(before.mark);
    const history::Dialect dialect = kind == StoreKind::Sqlite ? history::Dialect::Sqlite : history::Dialect::Server;
    if (before.upgraded == Upgraded::ByALaterProgram)
        setup += laterProgram(dialect);
    if (before.upgraded == Upgraded::ToVersion2)
        setup += version2Program(dialect);
    std::unique_ptr<history::Store> store;
    if (kind == StoreKind::Sqlite) {
        if (!setup.isEmpty())
            sqliteRun(file, setup);
        store = std::make_unique<history::SqliteStore>(file);
    } else {
        database = std::make_unique<StoreDatabase>();
        if (!setup.isEmpty())
            database->exec(setup);
        store = std::make_unique<history::ServerStore>(history::parseStoreAddress(database->address(), QString()),
                                                       testdb::ClinicDb::password());
    }
    const QList<history::Run> kept = before.unmarkedTables ? unmarkedRuns() : QList<history::Run>{};
    EXPECT_EQ(describe(store->read()), describe(kept));
    EXPECT_EQ(describe(store->latest({})), describe(kept));
    const int openBefore = before.upgraded == Upgraded::ToVersion2 ? 1 : 0;
    EXPECT_EQ(store->openRecords(QStringLiteral("A")).size(), openBefore);

    const history::Run added =
        run(QStringLiteral("A"), QDateTime(QDate(2026, 1, 5), QTime(9, 0)), QStringLiteral("invalid-cid"), 1, {}, 0.25);
    ASSERT_NO_THROW(store->record({added}));
    ASSERT_NO_THROW(store->record({added}));   // once marked, the mark stays as it is
    EXPECT_EQ(describe(store->read()), describe(kept + QList<history::Run>{added, added}));
    EXPECT_EQ(describe(store->latest({QStringLiteral("invalid-cid"), {}})), describe({added}));
    // the upgraded store follows records
    history::Run following = added;
    following.ranAt = added.ranAt.addDays(1);
    following.follows = true;
    following.listed = {{QStringLiteral("1234"), {{QStringLiteral("cid"), QStringLiteral("1234")}}}};
    EXPECT_EQ(store->recordRuns({following}).value(0).fresh, 1 - openBefore);
    EXPECT_EQ(store->openRecords(QStringLiteral("A")).size(), 1);
    // the row the run read is kept, and a changed one replaces it
    following.ranAt = following.ranAt.addDays(1);
    following.listed = {{QStringLiteral("1234"), {{QStringLiteral("cid"), QStringLiteral("1234 ")}}}};
    EXPECT_EQ(store->recordRuns({following}).value(0).fresh, 0);
    following.ranAt = following.ranAt.addDays(1);
    following.listed.clear();
    ASSERT_NO_THROW(store->record({following}));
    const QList<history::Record> gone = store->resolvedByLastRun(QStringLiteral("A"), QStringLiteral("invalid-cid"));
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone[0].row, (history::RowText{{QStringLiteral("cid"), QStringLiteral("1234 ")}}));
    const QString versions = QStringLiteral("SELECT version FROM midras_store_version ORDER BY version");
    EXPECT_EQ(kind == StoreKind::Sqlite ? sqliteRun(file, {}, versions) : database->column(versions),
              before.versionsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, HistoryStoreLayout,
    ::testing::Combine(::testing::Values(StoreKind::Sqlite, StoreKind::Server), ::testing::ValuesIn(befores)),
    [](const ::testing::TestParamInfo<std::tuple<StoreKind, Before>>& param) {
        return kindName({std::get<0>(param.param), param.index}) + "_" + std::get<1>(param.param).name;
    });

// A district's store kept before versions were marked, written by an account that may not create
// tables (all that was asked of it after the first run was to read and insert): the runs are
// still kept, without following records, and the new tables wait for a program whose account may
// create them; marks cannot be kept until then, and say why.
TEST(HistoryServerStoreLayout, AnAccountThatMayNotCreateTablesKeepsRecordingIntoAStoreKeptBeforeVersions)
{
    ASSERT_TRUE(testdb::serverAvailable());
    StoreDatabase database;
    database.exec(UnmarkedServerTable + UnmarkedRuns);
    database.exec(QStringLiteral("REVOKE CREATE ON %1.* FROM '%1'@'%'").arg(database.name()));
    history::Run added =
        run(QStringLiteral("B"), QDateTime(QDate(2026, 1, 5), QTime(9, 0)), QStringLiteral("invalid-cid"), 1);
    added.follows = true;
    added.listed = {{QStringLiteral("1234"), {}}};
    {
        history::ServerStore store(history::parseStoreAddress(database.address(), QString()),
                                   testdb::ClinicDb::password());
        QList<history::Run> kept;
        ASSERT_NO_THROW(kept = store.recordRuns({added}));
        EXPECT_EQ(kept.value(0).open, -1);
        EXPECT_EQ(describe(store.read()), describe(unmarkedRuns() << added));
        try {
            store.accept(QStringLiteral("B"), QStringLiteral("invalid-cid"), {QStringLiteral("1234")},
                         QStringLiteral("ok"), QStringLiteral("u"), added.ranAt);
            ADD_FAILURE() << "a mark kept without its table";
        } catch (const history::StoreError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("create"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(database.column(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                             "DATABASE() AND table_name = 'midras_store_version'")),
              QStringList());

    database.exec(QStringLiteral("GRANT CREATE ON %1.* TO '%1'@'%'").arg(database.name()));
    history::ServerStore store(history::parseStoreAddress(database.address(), QString()), testdb::ClinicDb::password());
    EXPECT_EQ(store.recordRuns({added}).value(0).fresh, 1);
    EXPECT_EQ(database.column(QStringLiteral("SELECT version FROM midras_store_version")), QStringList{"3"});
    EXPECT_EQ(store.read().size(), 4);
}

// A version-2 district store written by an account that may not alter its tables: records are
// still followed, rows kept as first listed, and the store stays at its version.
TEST(HistoryServerStoreLayout, AnAccountThatMayNotAlterTablesFollowsRecordsInAVersion2Store)
{
    ASSERT_TRUE(testdb::serverAvailable());
    StoreDatabase database;
    database.exec(UnmarkedServerTable + UnmarkedRuns
                  + QStringLiteral("CREATE TABLE midras_store_version (version INT NOT NULL PRIMARY KEY);"
                                   " INSERT INTO midras_store_version (version) VALUES (1);")
                  + version2Program(history::Dialect::Server));
    database.exec(QStringLiteral("REVOKE CREATE, ALTER ON %1.* FROM '%1'@'%'").arg(database.name()));
    history::Run added =
        run(QStringLiteral("A"), QDateTime(QDate(2026, 1, 5), QTime(9, 0)), QStringLiteral("invalid-cid"), 2);
    added.follows = true;
    added.listed = {{QStringLiteral("1234"), {{QStringLiteral("cid"), QStringLiteral("1234 ")}}},
                    {QStringLiteral("5678"), {{QStringLiteral("cid"), QStringLiteral("5678")}}}};
    history::ServerStore store(history::parseStoreAddress(database.address(), QString()), testdb::ClinicDb::password());
    QList<history::Run> kept;
    ASSERT_NO_THROW(kept = store.recordRuns({added}));
    EXPECT_EQ(kept.value(0).open, 2);
    EXPECT_EQ(kept.value(0).fresh, 1);
    EXPECT_EQ(kept.value(0).listed.value(0).firstSeen, QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    EXPECT_EQ(database.column(QStringLiteral("SELECT version FROM midras_store_version ORDER BY version")),
              (QStringList{"1", "2"}));
    EXPECT_EQ(database.column(QStringLiteral("SELECT row_text FROM midras_records ORDER BY record_key")),
              (QStringList{"[[\"cid\",\"1234\"]]", "[[\"cid\",\"5678\"]]"}));
}

// Two programs that write their first runs into a new district store at the same moment: one
// makes the tables, the other finds them made, and both runs are kept.
TEST(HistoryServerStoreLayout, TwoProgramsStartingANewStoreAtOnceBothKeepTheirRuns)
{
    ASSERT_TRUE(testdb::serverAvailable());
    StoreDatabase database;
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 0));
    QString errors[2];
    std::vector<std::thread> programs;
    for (int i = 0; i < 2; ++i)
        programs.emplace_back([&, i] {
            history::ServerStore store(history::parseStoreAddress(database.address(), QString()),
                                       testdb::ClinicDb::password());
            try {
                store.record({run(QStringLiteral("clinic%1").arg(i), at, QStringLiteral("invalid-cid"), i)});
            } catch (const history::StoreError& e) {
                errors[i] = e.message();
            }
        });
    for (std::thread& t : programs)
        t.join();
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    EXPECT_EQ(database.column(QStringLiteral("SELECT clinic FROM midras_history ORDER BY clinic")),
              (QStringList{"clinic0", "clinic1"}));
    EXPECT_EQ(database.column(QStringLiteral("SELECT version FROM midras_store_version")), QStringList{"3"});
}
