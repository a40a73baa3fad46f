// What following records costs on a large clinic: the run of every check as --summary makes it
// (the checks counted, then kept in the store) without the worklist (COUNT(*) and the counts
// alone) and with it (each fault check's keys read and followed), and a window's sheet of 10,000
// rows read without a store and with one (the run kept, its statuses and marks read back).
// Plain and worklist alternate within each round, so a busy machine slows both alike; the
// first round with the worklist fills the store and is reported apart from the steady rounds
// after it (a clinic's daily run). Prints a Markdown table.
//
//   worklist_bench --port P [--database hosxp_pcu] [--user root] [--password X]
//                  --store FILE | --store mysql://USER@HOST:PORT/DB [--store-password X]
//                  [--rounds N] [--checks FOLDER]
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "history/history.h"
#include "history/server_store.h"
#include "history/sqlite_store.h"
#include "history/store_address.h"
#include "history/worklist.h"
#include "panes/report_pane.h"
#include "panes/worklist.h"
#include "platform/db/connection.h"
#include "report/counting.h"
#include "report/fiscal_year.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

template <class F> Timing timed(F&& f)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds();
    f();
    return {double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpu};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A sheet of 10,000 persons: a fault check's own kind of result, keyed by person_id.
const char* const WindowCheck = "-- title: ทดสอบหน้าต่าง 10,000 แถว\n"
                                "-- key: person_id\n"
                                "SELECT person_id, cid, pname, fname, lname, birthdate, sex\n"
                                "FROM person ORDER BY person_id LIMIT 10000\n";

struct Row {
    QString what;
    std::vector<double> plainWall, plainCpu, listWall, listCpu;
    Timing first;   // the worklist's first round: the store filled
};

void print(const Row& r, const QString& storeName)
{
    const double pw = median(r.plainWall), lw = median(r.listWall);
    std::printf("| %s | %s | %.3f s (%.3f CPU) | %.3f s (%.3f CPU) | %+.1f%% | %.3f s (%.3f CPU) |\n",
                qPrintable(r.what), qPrintable(storeName), pw, median(r.plainCpu), lw, median(r.listCpu),
                pw > 0 ? (lw - pw) / pw * 100 : 0.0, r.first.wall, r.first.cpu);
}

}   // namespace

int main(int argc, char** argv)
{
    // the sheets are never shown: no display needed
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("clinic server port"), QStringLiteral("P"));
    const QCommandLineOption database({QStringLiteral("database")}, QStringLiteral("clinic database"),
                                      QStringLiteral("D"), QStringLiteral("hosxp_pcu"));
    const QCommandLineOption user({QStringLiteral("user")}, QStringLiteral("clinic user"), QStringLiteral("U"),
                                  QStringLiteral("root"));
    const QCommandLineOption password({QStringLiteral("password")}, QStringLiteral("clinic password"),
                                      QStringLiteral("X"));
    const QCommandLineOption storeOpt({QStringLiteral("store")}, QStringLiteral("an SQLite file or mysql://..."),
                                      QStringLiteral("S"));
    const QCommandLineOption storePassword({QStringLiteral("store-password")}, QStringLiteral("store password"),
                                           QStringLiteral("X"));
    const QCommandLineOption rounds({QStringLiteral("rounds")}, QStringLiteral("rounds"), QStringLiteral("N"),
                                    QStringLiteral("5"));
    const QCommandLineOption checks({QStringLiteral("checks")}, QStringLiteral("check files"), QStringLiteral("DIR"),
                                    QStringLiteral(MIDRAS_SOURCE_DIR "/checks"));
    p.addOptions({port, database, user, password, storeOpt, storePassword, rounds, checks});
    p.process(app);
    if (!p.isSet(port) || !p.isSet(storeOpt)) {
        std::fprintf(stderr, "worklist_bench: --port and --store are needed\n");
        return 2;
    }

    db::Connection clinic;
    clinic.setServer(QStringLiteral("127.0.0.1"));
    clinic.setPort(p.value(port).toInt());
    clinic.setDatabase(p.value(database));
    clinic.setUserName(p.value(user));
    clinic.setPassword(p.value(password));
    clinic.open();

    // a store of its own each time: the first round fills it
    const QString storeText = p.value(storeOpt);
    std::unique_ptr<history::Store> store;
    if (storeText.startsWith(QStringLiteral("mysql://"))) {
        const history::StoreAddress a = history::parseStoreAddress(storeText, QString());
        db::Connection c;
        c.setServer(a.server);
        c.setPort(a.port);
        c.setUserName(a.userName);
        c.setPassword(p.value(storePassword));
        c.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(a.database));
        c.execute(QStringLiteral("CREATE DATABASE `%1`").arg(a.database));
        store = std::make_unique<history::ServerStore>(a, p.value(storePassword));
    } else {
        QFile::remove(storeText);
        store = std::make_unique<history::SqliteStore>(storeText);
    }
    const QString storeName =
        storeText.startsWith(QStringLiteral("mysql://")) ? QStringLiteral("MariaDB") : QStringLiteral("SQLite");

    // a fault check of 10,000 persons: the run lists that many keys, and it is the window's sheet
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("window-10000.sql"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(WindowCheck) < 0)
            return 1;
    }
    const catalog::ReadCheck read = catalog::readCheck(file, catalog::Origin::Clinic);
    if (!read.problem.isEmpty()) {
        std::fprintf(stderr, "worklist_bench: %s\n", qPrintable(read.problem));
        return 1;
    }
    const report::ReportDef def = read.check.report;
    const catalog::Catalog all = catalog::withCheckFiles(catalog::builtIn(), {p.value(checks)});
    const QList<report::ReportDef> reports = all.reports() << def;
    const QStringList kept = report::fiscalYearSoFar(report::serverDate(clinic)).texts();
    const QString site = history::clinicName(clinic);
    const int n = std::max(2, p.value(rounds).toInt());

    // the run of every check, as --summary makes it
    Row summary{QStringLiteral("every check counted and kept (%1 checks, one of 10,000 rows)").arg(reports.size()),
                {},
                {},
                {},
                {},
                {}};
    qsizetype listed = 0;
    for (int i = 0; i < n; ++i) {
        const Timing plain = timed([&] {
            const QList<report::CheckCount> counts = report::countAll(clinic, reports, {});
            store->recordRuns(history::runsOf(site, site, QDateTime::currentDateTime(), counts));
        });
        const Timing list = timed([&] {
            const QList<report::CheckCount> counts =
                report::countAll(clinic, reports, {}, [&](const report::ReportDef& check, const QStringList& dates) {
                    return history::followsRecords(check, dates, kept);
                });
            listed = 0;
            for (const report::CheckCount& c : counts)
                listed += c.keys.size();
            store->recordRuns(history::runsOf(site, site, QDateTime::currentDateTime(), counts));
        });
        summary.plainWall.push_back(plain.wall);
        summary.plainCpu.push_back(plain.cpu);
        if (i == 0) {
            summary.first = list;
            continue;
        }
        summary.listWall.push_back(list.wall);
        summary.listCpu.push_back(list.cpu);
    }

    // a window's sheet of 10,000 rows, read with and without a store
    QWidget plainOwner, listOwner;
    panes::provideStore(listOwner, store.get());
    panes::ReportPane plainPane(def, QStringLiteral("plainGrid"), clinic, &plainOwner);
    panes::ReportPane listPane(def, QStringLiteral("listGrid"), clinic, &listOwner);
    Row window{QStringLiteral("a sheet of 10,000 rows read"), {}, {}, {}, {}, {}};
    for (int i = 0; i < n; ++i) {
        const Timing plain = timed([&] { plainPane.open(); });
        const Timing list = timed([&] { listPane.open(); });
        window.plainWall.push_back(plain.wall);
        window.plainCpu.push_back(plain.cpu);
        if (i == 0) {
            window.first = list;
            continue;
        }
        window.listWall.push_back(list.wall);
        window.listCpu.push_back(list.cpu);
    }

    std::printf("keys listed by the fault checks in one run: %lld; rounds: %d\n\n", qlonglong(listed), n);
    std::printf("| what | store | without the worklist | with it | change | first round with it |\n");
    std::printf("|---|---|---|---|---|---|\n");
    print(summary, storeName);
    print(window, storeName);
    return 0;
}
