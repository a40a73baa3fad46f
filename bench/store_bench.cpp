// The history store at a district's scale: a store of the first layout with 100 clinics x 365
// daily runs x 21 checks (766,500 runs), brought up to date by the next run, then the district
// page read from it (the last runs of each clinic and check, and the page made), and a run of
// 21 checks recorded with 10,000 listed keys against the same run with none. CPU seconds and
// the peak resident memory of each step; the store is an SQLite file, or a server's database.
//
//   store_bench FILE                                  an SQLite file (made anew)
//   store_bench mysql://USER@HOST:PORT/DB PASSWORD    an empty database on a server
#include "history/district_page.h"
#include "history/server_store.h"
#include "history/sqlite_store.h"
#include "history/store_address.h"
#include "history/table_layout.h"
#include "platform/db/connection.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

constexpr int Clinics = 100;
constexpr int Days = 365;
constexpr int Checks = 21;

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

QString clinic(int c)
{
    return QStringLiteral("รพ.สต.ที่ %1").arg(c);
}

QString check(int k)
{
    return QStringLiteral("check-%1").arg(k);
}

// The runs of the first layout, as a program of that version kept them.
QString firstLayoutRows(int day)
{
    const QString at = QDateTime(QDate(2025, 10, 1).addDays(day), QTime(2, 0)).toString(history::RanAtFormat);
    QStringList rows;
    for (int c = 0; c < Clinics; ++c)
        for (int k = 0; k < Checks; ++k)
            rows << QStringLiteral("('%1', '%2', '%3', 'title %3', %4, NULL, 0.5)")
                        .arg(clinic(c), at, check(k))
                        .arg((c * 7 + k * 13 + day) % 120);
    return QStringLiteral("INSERT INTO midras_history (clinic, ran_at, check_name, title, row_count, error, seconds) "
                          "VALUES ")
        + rows.join(QStringLiteral(", "));
}

const QString FirstLayoutSqlite = QStringLiteral(
    "CREATE TABLE midras_history (id INTEGER PRIMARY KEY, clinic TEXT NOT NULL, ran_at TEXT NOT NULL, "
    "check_name TEXT NOT NULL, title TEXT NOT NULL, row_count INTEGER, error TEXT, seconds REAL NOT NULL);"
    "CREATE INDEX ix_midras_history_clinic ON midras_history (clinic, check_name, ran_at);"
    "CREATE INDEX ix_midras_history_check ON midras_history (check_name, ran_at);"
    "CREATE INDEX ix_midras_history_time ON midras_history (ran_at);"
    "CREATE TABLE midras_store_version (version INTEGER NOT NULL PRIMARY KEY);"
    "INSERT INTO midras_store_version VALUES (1);");
const QString FirstLayoutServer = QStringLiteral(
    "CREATE TABLE midras_history (id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, clinic VARCHAR(190) NOT "
    "NULL, ran_at DATETIME(3) NOT NULL, check_name VARCHAR(64) NOT NULL, title VARCHAR(255) NOT NULL, row_count INT "
    "NULL, error TEXT NULL, seconds DOUBLE NOT NULL, KEY ix_midras_history_clinic (clinic, check_name, ran_at), KEY "
    "ix_midras_history_check (check_name, ran_at), KEY ix_midras_history_time (ran_at)) DEFAULT CHARACTER SET utf8mb4 "
    "COLLATE utf8mb4_bin;"
    "CREATE TABLE midras_store_version (version INT NOT NULL PRIMARY KEY);"
    "INSERT INTO midras_store_version VALUES (1);");

// One run of the 21 checks at one clinic, following records, with `keys` listed in all.
QList<history::Run> followingRun(const QDateTime& at, int keys)
{
    QList<history::Run> runs;
    for (int k = 0; k < Checks; ++k) {
        history::Run r;
        r.clinic = clinic(0);
        r.ranAt = at;
        r.check = check(k);
        r.title = QStringLiteral("title %1").arg(k);
        r.follows = true;
        for (int i = k; i < keys; i += Checks)
            r.listed << history::Listed{QStringLiteral("%1").arg(3100000000000LL + i), {}};
        r.rows = int(r.listed.size());
        runs << r;
    }
    return runs;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: store_bench FILE | store_bench mysql://USER@HOST:PORT/DB PASSWORD\n");
        return 2;
    }
    std::unique_ptr<history::Store> store;
    double t = cpuSeconds();
    if (args[0].startsWith(QStringLiteral("mysql://"))) {
        const history::StoreAddress a = history::parseStoreAddress(args[0], QString());
        db::Connection c;
        c.setServer(a.server);
        c.setPort(a.port);
        c.setDatabase(a.database);
        c.setUserName(a.userName);
        c.setPassword(args.value(1));
        c.setCharset(QStringLiteral("utf8mb4"));
        c.execute(FirstLayoutServer);
        for (int d = 0; d < Days; ++d)
            c.execute(firstLayoutRows(d));
        store = std::make_unique<history::ServerStore>(a, args.value(1));
    } else {
        QFile::remove(args[0]);
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(args[0]).constData(), &db);
        sqlite3_exec(db, ("BEGIN;" + FirstLayoutSqlite).toUtf8().constData(), nullptr, nullptr, nullptr);
        for (int d = 0; d < Days; ++d)
            sqlite3_exec(db, firstLayoutRows(d).toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        store = std::make_unique<history::SqliteStore>(args[0]);
    }
    std::printf("%-44s %8.2f s CPU\n", "filled (first layout, 766,500 runs)", cpuSeconds() - t);

    const QDateTime next(QDate(2025, 10, 1).addDays(Days), QTime(2, 0));
    t = cpuSeconds();
    store->recordRuns(followingRun(next, 0));
    std::printf("%-44s %8.2f s CPU\n", "upgraded by the next run", cpuSeconds() - t);

    const long before = peakMiB();
    t = cpuSeconds();
    const QList<history::Run> runs = store->latest({}, history::PageRuns);
    QList<history::PageCheck> checks;
    for (int k = 0; k < Checks; ++k)
        checks << history::PageCheck{check(k), QStringLiteral("title %1").arg(k), QString(), true};
    QStringList clinics;
    for (int c = 0; c < Clinics; ++c)
        clinics << clinic(c);
    const QString page = history::districtPage(QStringLiteral("อำเภอ"), checks, clinics, runs, next);
    std::printf("%-44s %8.2f s CPU, %ld MiB peak (%ld before), %lld runs, %lld kB page\n",
                "district page (latest + page)", cpuSeconds() - t, peakMiB(), before, qlonglong(runs.size()),
                qlonglong(page.toUtf8().size() / 1024));

    // new keys, then the same keys again, and none (all 10,000 resolved), twice over
    int day = 0;
    for (const int keys : {0, 10000, 10000, 0, 10000, 10000, 0}) {
        t = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        store->recordRuns(followingRun(next.addDays(++day), keys));
        std::printf("%-44s %8.2f s CPU, %6lld ms wall\n",
                    keys ? "a run of 21 checks, 10,000 keys listed" : "a run of 21 checks, no keys listed",
                    cpuSeconds() - t, qlonglong(wall.elapsed()));
    }
    return 0;
}
