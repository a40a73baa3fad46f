#include "history/server_store.h"
#include "history/sqlite_store.h"
#include "history/store_address.h"
#include "history_stores.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/delimited_text.h"
#include "support/test_db.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using testsupport::parseDelimited;
using namespace historytest;

// What is recorded reads back whole, in the order of time, clinic and recording, from either
// store; a store not yet written reads as empty (and reading makes no file); the table is the
// one the README describes, which another program can read.
class HistoryStore : public ::testing::TestWithParam<StoreKind> { };

TEST_P(HistoryStore, KeepsRunsAndReadsThemBackInOrder)
{
    ASSERT_TRUE(testdb::serverAvailable());
    QTemporaryDir dir;
    std::unique_ptr<StoreDatabase> database;
    std::unique_ptr<history::Store> store;
    const QString file = dir.filePath(QStringLiteral("h.sqlite"));
    if (GetParam() == StoreKind::Sqlite) {
        store = std::make_unique<history::SqliteStore>(file);
    } else {
        database = std::make_unique<StoreDatabase>();
        store = std::make_unique<history::ServerStore>(history::parseStoreAddress(database->address(), QString()),
                                                       testdb::ClinicDb::password());
    }
    EXPECT_TRUE(store->read().isEmpty());
    EXPECT_FALSE(QFile::exists(file));

    const QString thai = QStringLiteral("รพ.สต.บ้านหนึ่ง");
    const QDateTime early(QDate(2026, 11, 30), QTime(23, 59, 59, 125));
    const QDateTime late(QDate(2026, 12, 1), QTime(2, 30, 0, 7));
    const QString missing = QStringLiteral("Table 'x.result_audit_ruvo' doesn't exist");
    // the later run first; within a run the checks in the order run, not by name
    store->record({run(thai, late, QStringLiteral("invalid-cid"), 2, {}, 0.25),
                   run(thai, late, QStringLiteral("audit-a1"), -1, missing, 0.001)});
    store->record({run(QStringLiteral("B"), early, QStringLiteral("invalid-cid"), 0),
                   run(QStringLiteral("A"), early, QStringLiteral("invalid-cid"), 5, {}, 12.5)});

    const QList<history::Run> all = store->read();
    EXPECT_EQ(describe(all),
              describe({run(QStringLiteral("A"), early, QStringLiteral("invalid-cid"), 5, {}, 12.5),
                        run(QStringLiteral("B"), early, QStringLiteral("invalid-cid"), 0),
                        run(thai, late, QStringLiteral("invalid-cid"), 2, {}, 0.25),
                        run(thai, late, QStringLiteral("audit-a1"), -1, missing, 0.001)}));
    const struct {
        const char* check;
        QString clinic;
        QList<int> picked;
    } filters[] = {
        {"invalid-cid", {}, {0, 1, 2}},        {"", QStringLiteral("B"), {1}}, {"audit-a1", thai, {3}},
        {"audit-a1", QStringLiteral("A"), {}}, {"INVALID-CID", {}, {}},   // names match exactly; the command line finds a check's own spelling
    };
    for (const auto& f : filters) {
        QList<history::Run> expected;
        for (int i : f.picked)
            expected << all[i];
        EXPECT_EQ(describe(store->read({QString::fromUtf8(f.check), f.clinic})), describe(expected))
            << f.check << " " << f.clinic.toStdString();
    }

    // the layout a reporting tool reads: local time to the millisecond, NULL rows for a failed
    // check, NULL error for one that ran
    const QList<QVariantList> rows = GetParam() == StoreKind::Sqlite ? sqliteRows(file) : database->rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][0].toString(), thai);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("2026-12-01 02:30:00.007"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("invalid-cid"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("ชื่อ invalid-cid"));
    EXPECT_EQ(rows[0][4].toInt(), 2);
    EXPECT_TRUE(rows[0][5].isNull());
    EXPECT_DOUBLE_EQ(rows[0][6].toDouble(), 0.25);
    EXPECT_TRUE(rows[1][4].isNull());
    EXPECT_EQ(rows[1][5].toString(), missing);
}

INSTANTIATE_TEST_SUITE_P(Stores, HistoryStore, ::testing::Values(StoreKind::Sqlite, StoreKind::Server), kindName);

namespace {

using Outcome = testsupport::ProgramRun;

// The program run as a user would run it, its settings folder `home`.
Outcome midras(const QString& home, const QStringList& args)
{
    return testsupport::runProgram(home, args);
}

QString writeFile(const QString& path, const QByteArray& text, QFile::Permissions perms)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
    f.close();
    f.setPermissions(perms);
    return path;
}

const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// A clinic with two identity numbers that begin with 0 (invalid-cid finds both), its
// config.ini and an empty password file in `home`.
class ClinicHome {
public:
    explicit ClinicHome(int serverPort = testdb::port(), int wrongCids = 2) : clinic(true, serverPort)
    {
        QStringList persons;
        for (int i = 1; i <= wrongCids; ++i)
            persons
                << QStringLiteral("(%1,'0%2','นาย','สมชาย','ใจดี','1','99')").arg(i).arg(i, 12, 10, QLatin1Char('0'));
        clinic.exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES ")
                    + persons.join(QLatin1Char(',')));
        writeFile(home.filePath(QStringLiteral("config.ini")),
                  QStringLiteral("[setting]\nserver=%1\ndatabase=%2\nusername=%3\nport=%4\n")
                      .arg(testdb::host(), clinic.name(), clinic.user())
                      .arg(serverPort)
                      .toUtf8(),
                  OwnerOnly);
        password =
            writeFile(home.filePath(QStringLiteral("pw")), testdb::ClinicDb::password().toUtf8() + '\n', OwnerOnly);
    }
    // `fileSizeLimit`: as `ulimit -f` sets it, in bytes
    Outcome run(QStringList args, long long fileSizeLimit = -1) const
    {
        // the clinic's password, for what connects to it
        if (!args.contains(QStringLiteral("--history")))
            args << QStringLiteral("--password-file") << password;
        return testsupport::runProgram(home.path(), args, fileSizeLimit);
    }
    // the clinic's name in the history
    QString name() const
    {
        return QStringLiteral("%1:%2/%3").arg(testdb::host()).arg(clinic.serverPort()).arg(clinic.name());
    }

    QTemporaryDir home;
    testdb::ClinicDb clinic;
    QString password;
};

}   // namespace

// Two runs of --summary with a record corrected in between: --history shows both runs, every
// check as the summary printed it, the corrected count lower in the second. Into the default
// SQLite file, and into a server named by config.ini's [history] (its password file relative
// to config.ini).
class HistoryOfSummaries : public ::testing::TestWithParam<StoreKind> { };

TEST_P(HistoryOfSummaries, TwoRunsWithACorrectionBetweenShowTheChange)
{
    ASSERT_TRUE(testdb::serverAvailable());
    ClinicHome h;
    std::unique_ptr<StoreDatabase> database;
    if (GetParam() == StoreKind::Server) {
        database = std::make_unique<StoreDatabase>();
        QFile config(h.home.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::Append));
        config.write(QStringLiteral("[history]\nstore=%1\npassword-file=pw\n").arg(database->address()).toUtf8());
    }
    ASSERT_EQ(h.run({QStringLiteral("--audit-sample")}).status, 0);
    const Outcome first = h.run({QStringLiteral("--summary")});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.isEmpty()) << first.err.toStdString();
    h.clinic.exec(QStringLiteral("UPDATE person SET cid = '1101700203451' WHERE person_id = 2"));
    const Outcome second = h.run({QStringLiteral("--summary")});
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(QFile::exists(h.home.filePath(QStringLiteral("history.sqlite"))), GetParam() == StoreKind::Sqlite);

    const QList<QStringList> firstLines = parseDelimited(first.out), secondLines = parseDelimited(second.out);
    const qsizetype checks = firstLines.size() - 1;
    ASSERT_GT(checks, 10);
    const Outcome history = h.run({QStringLiteral("--history")});
    ASSERT_EQ(history.status, 0) << history.err.toStdString();
    ASSERT_TRUE(history.out.startsWith("\xEF\xBB\xBF"
                                       "clinic,ran_at,check,title,rows,error,seconds,open,new,resolved,accepted\r\n"));
    const QList<QStringList> lines = parseDelimited(history.out);
    ASSERT_EQ(lines.size(), 1 + 2 * checks) << history.out.toStdString();
    for (qsizetype i = 0; i < 2 * checks; ++i) {
        const QStringList& l = lines[1 + i];
        const QStringList& printed = (i < checks ? firstLines : secondLines)[1 + i % checks];
        EXPECT_EQ(l[0], h.name());
        // one time for every check of a run; the runs in the order they ran
        EXPECT_EQ(l[1], lines[i < checks ? 1 : 1 + checks][1]);
        EXPECT_EQ(QStringList({l[2], l[3], l[4]}), printed.mid(0, 3));
        EXPECT_TRUE(l[5].isEmpty()) << l[5].toStdString();
        EXPECT_GE(l[6].toDouble(), 0.0);
    }
    EXPECT_LE(lines[1][1], lines[1 + checks][1]);   // to the second: both may fall in one

    // one check, its two counts; the check name as typed in any case, TSV with no mark
    const Outcome one = h.run({QStringLiteral("--history"), QStringLiteral("--check"), QStringLiteral("Invalid-CID"),
                               QStringLiteral("--format"), QStringLiteral("tsv")});
    ASSERT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.startsWith("clinic\tran_at\t"));
    const QList<QStringList> cid = parseDelimited(one.out, QLatin1Char('\t'));
    ASSERT_EQ(cid.size(), 3) << one.out.toStdString();
    EXPECT_EQ(cid[1][4], QStringLiteral("2"));
    EXPECT_EQ(cid[2][4], QStringLiteral("1"));

    const auto countFor = [&](const QString& clinic) {
        return parseDelimited(h.run({QStringLiteral("--history"), QStringLiteral("--clinic"), clinic}).out).size() - 1;
    };
    EXPECT_EQ(countFor(h.name()), 2 * checks);
    EXPECT_EQ(countFor(QStringLiteral("another/clinic")), 0);
}

INSTANTIATE_TEST_SUITE_P(Stores, HistoryOfSummaries, ::testing::Values(StoreKind::Sqlite, StoreKind::Server), kindName);

// A store that cannot take the runs changes nothing of the summary (the same lines, the same
// exit status) and says so once, naming the store. Permissions bind only an ordinary user: as
// root the test runs again as "nobody".
TEST(HistoryStoreFailure, LeavesEveryResultAndWarnsOnce)
{
    if (testsupport::rerunAsUnprivilegedUser())
        return;
    ASSERT_TRUE(testdb::serverAvailable());
    ClinicHome h;
    const Outcome sample = h.run({QStringLiteral("--audit-sample")});
    ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
    const Outcome expected = h.run({QStringLiteral("--summary")});
    ASSERT_EQ(expected.status, 0) << expected.err.toStdString();
    ASSERT_TRUE(expected.err.isEmpty()) << expected.err.toStdString();

    QTemporaryDir stores;
    const QString readOnlyFile = stores.filePath(QStringLiteral("kept.sqlite"));
    ASSERT_EQ(h.run({QStringLiteral("--summary"), QStringLiteral("--history-store"), readOnlyFile}).status, 0);
    ASSERT_TRUE(QFile::setPermissions(readOnlyFile, QFile::ReadOwner));
    const QString readOnlyFolder = stores.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkdir(readOnlyFolder));
    ASSERT_TRUE(QFile::setPermissions(readOnlyFolder, QFile::ReadOwner | QFile::ExeOwner));
    const QString closed =
        QStringLiteral("mysql://%1@%2:%3/midras_runs").arg(h.clinic.user(), testdb::host()).arg(testdb::closedPort());
    const QString clinicItself = QStringLiteral("mysql://%1@%2:%3/%4")
                                     .arg(h.clinic.user(), testdb::host())
                                     .arg(testdb::port())
                                     .arg(h.clinic.name());

    const struct {
        const char* what;
        QString store;   // --history-store, or in config.ini's [history] when `inConfig`
        bool inConfig;
        QString named;   // what the warning names
    } cases[] = {
        {"a folder that is missing", stores.filePath(QStringLiteral("gone/h.sqlite")), false,
         QDir::toNativeSeparators(stores.filePath(QStringLiteral("gone/h.sqlite")))},
        {"a file that is read-only", readOnlyFile, false, QDir::toNativeSeparators(readOnlyFile)},
        {"a folder that is read-only", readOnlyFolder + QStringLiteral("/h.sqlite"), true,
         QDir::toNativeSeparators(readOnlyFolder + QStringLiteral("/h.sqlite"))},
        {"a server that is stopped", closed, false, closed},
        {"the clinic's own database", clinicItself, false, clinicItself},
        {"an address with a password in it", QStringLiteral("mysql://root:topsecret@127.0.0.1/x"), true,
         QStringLiteral("mysql://root:***@127.0.0.1/x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile config(h.home.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::ReadWrite));
        const QByteArray kept = config.readAll();
        QStringList args{QStringLiteral("--summary")};
        if (c.inConfig)
            config.write(QStringLiteral("[history]\nstore=%1\n").arg(c.store).toUtf8());
        else
            args << QStringLiteral("--history-store") << c.store;
        config.close();
        const Outcome r = h.run(args);
        writeFile(config.fileName(), kept, OwnerOnly);
        EXPECT_EQ(r.status, expected.status);
        // every count as with a store; the open work, which only a store knows, left empty
        QList<QStringList> counts = parseDelimited(expected.out);
        for (qsizetype i = 1; i < counts.size(); ++i)
            for (qsizetype k = counts[i].size() - 4; k < counts[i].size(); ++k)
                counts[i][k].clear();
        EXPECT_EQ(parseDelimited(r.out), counts);
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("midras: the history store ") + c.named)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QLatin1String("topsecret"))) << r.err.toStdString();
    }

    // the read-only store still holds its one run; the clinic's database got no table
    const Outcome kept = h.run({QStringLiteral("--history"), QStringLiteral("--history-store"), readOnlyFile});
    EXPECT_EQ(kept.status, 0) << kept.err.toStdString();
    EXPECT_EQ(parseDelimited(kept.out).size(), parseDelimited(expected.out).size());
    auto c = h.clinic.connection();
    db::Query q(c.get());
    q.setSql(QStringLiteral("SHOW TABLES LIKE 'midras_history'"));
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
}

// A store that reaches the file-size limit (ulimit -f) while a summary is kept, new or with
// runs in it: the summary stands and says once why its runs were not kept, and the file stays
// whole, with no journal left to roll back; the next run without the limit reads every run
// kept before and adds its own.
TEST(HistoryStoreUnderAFileSizeLimit, KeepsWhatItHadAndTakesTheNextRun)
{
    ASSERT_TRUE(testdb::serverAvailable());
    ClinicHome h;
    ASSERT_EQ(h.run({QStringLiteral("--audit-sample")}).status, 0);
    const QString file = h.home.filePath(QStringLiteral("history.sqlite"));
    const auto history = [&] {
        const Outcome r = h.run({QStringLiteral("--history")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        return parseDelimited(r.out).size() - 1;
    };
    const auto noJournal = [&] {
        EXPECT_EQ(QDir(h.home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("-journal")),
                  QStringList());
    };

    // a store the first write makes, and one that has a run: the limit leaves the file no room
    // (the first page) or the journal none (its first page)
    qsizetype checks = 0;
    for (const long long limit : {64LL, 512LL}) {
        SCOPED_TRACE(limit);
        const Outcome limited = h.run({QStringLiteral("--summary")}, limit);
        EXPECT_FALSE(limited.crashed) << "ended by a signal";
        const Outcome expected = h.run({QStringLiteral("--summary")});
        ASSERT_EQ(expected.status, 0) << expected.err.toStdString();
        EXPECT_EQ(limited.status, expected.status);
        EXPECT_EQ(parseDelimited(limited.out).size(), parseDelimited(expected.out).size());
        EXPECT_EQ(limited.err.count(QLatin1Char('\n')), 1) << limited.err.toStdString();
        EXPECT_TRUE(limited.err.startsWith(QStringLiteral("midras: the history store ") + file))
            << limited.err.toStdString();
        EXPECT_TRUE(limited.err.contains(QStringLiteral("File too large"))) << limited.err.toStdString();
        noJournal();
        checks = parseDelimited(expected.out).size() - 1;
        // the limited run kept nothing, the one after it all of its own
        EXPECT_EQ(history(), checks * (limit == 64 ? 1 : 2));
    }
    EXPECT_GT(checks, 10);
}

// The file grows past the limit while the runs are written: the pages already overwritten
// go back from the journal, and another program reads the file as it was.
TEST(HistoryStoreUnderAFileSizeLimit, AFileThatCannotGrowIsRolledBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("h.sqlite"));
    const auto runs = [](int from, int count) {
        QList<history::Run> out;
        const QDateTime at(QDate(2026, 12, 1), QTime(8, 0));
        for (int i = from; i < from + count; ++i)
            out << run(QStringLiteral("clinic %1").arg(i % 37), at.addSecs(i), QStringLiteral("check-%1").arg(i % 15),
                       i % 100);
        return out;
    };
    history::SqliteStore store(file);
    store.record(runs(0, 2000));
    const qint64 size = QFileInfo(file).size();
    const QStringList before = describe(store.read());
    ASSERT_EQ(before.size(), 2000);

    // room for the journal of the pages it changes, not for the pages it adds
    const testsupport::ChildOutcome o =
        testsupport::runWithFileSizeLimit(size + 8192, [&] { store.record(runs(2000, 3000)); });
    EXPECT_FALSE(o.completed);
    EXPECT_TRUE(o.error.contains(QStringLiteral("File too large"))) << o.error.toStdString();
    EXPECT_TRUE(o.error.contains(QDir::toNativeSeparators(file))) << o.error.toStdString();
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
    EXPECT_EQ(QFileInfo(file).size(), size);
    EXPECT_EQ(sqliteRows(file).size(), 2000);
    EXPECT_EQ(describe(store.read()), before);

    store.record(runs(5000, 10));
    const QStringList kept = describe(store.read());
    EXPECT_EQ(kept.size(), 2010);

    // a writer the limit ends half-way (SIGXFSZ not ignored) leaves its journal, and pages
    // overwritten: the next read rolls them back and finds what was kept
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_DUMPABLE, 0);   // the signal ends it without a core file
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit rl { };
        ::getrlimit(RLIMIT_FSIZE, &rl);
        rl.rlim_cur = rlim_t(QFileInfo(file).size() + 8192);
        ::setrlimit(RLIMIT_FSIZE, &rl);
        try {
            history::SqliteStore(file).record(runs(6000, 3000));
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_TRUE(QFile::exists(file + QStringLiteral("-journal")));
    EXPECT_EQ(describe(store.read()), kept);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));
    EXPECT_EQ(sqliteRows(file).size(), 2010);
}

// Three clinics on three servers (and one that does not answer), counted in one --summary
// --servers run into one MariaDB store and in another into the default SQLite file: the two
// histories are the same but for the times, and one run has one time for all its clinics.
TEST(HistoryOfManyClinics, TheSameInAServerStoreAndInTheSqliteFile)
{
    const QList<int> ports = testdb::serverPorts();
    for (int p : ports) {
        db::Connection c;
        c.setServer(testdb::host());
        c.setPort(p);
        c.setUserName(testdb::adminUser());
        ASSERT_NO_THROW(c.open()) << "no test server on port " << p << " (scripts/test starts three)";
    }
    QTemporaryDir home;
    const QString pw =
        writeFile(home.filePath(QStringLiteral("pw")), testdb::ClinicDb::password().toUtf8() + '\n', OwnerOnly);
    const QStringList labels{QStringLiteral("รพ.สต.บ้านหนึ่ง"), QStringLiteral("two"), QStringLiteral("three")};
    std::vector<std::unique_ptr<ClinicHome>> clinics;
    QString list;
    for (int i = 0; i < 3; ++i) {
        // one, two and three identity numbers to correct
        clinics.push_back(std::make_unique<ClinicHome>(ports[i], i + 1));
        list += QStringLiteral("[%1]\nserver=%2\nport=%3\ndatabase=%4\nusername=%5\npassword-file=%6\n\n")
                    .arg(labels[i], testdb::host())
                    .arg(ports[i])
                    .arg(clinics.back()->clinic.name(), clinics.back()->clinic.user(), pw);
    }
    // and one that does not answer: kept as one entry with no check and the reason
    list += QStringLiteral("[closed]\nserver=%1\nport=%2\ndatabase=x\nusername=%3\npassword-file=%4\n")
                .arg(testdb::host())
                .arg(testdb::closedPort())
                .arg(clinics.front()->clinic.user(), pw);
    const QString servers = writeFile(home.filePath(QStringLiteral("clinics.ini")), list.toUtf8(), OwnerOnly);
    StoreDatabase database;
    const QStringList toServer{QStringLiteral("--history-store"), database.address(),
                               QStringLiteral("--history-password-file"), pw};

    const QStringList summary{QStringLiteral("--summary"), QStringLiteral("--servers"), servers};
    const Outcome intoServer = midras(home.path(), summary + toServer);
    const Outcome intoFile = midras(home.path(), summary);
    EXPECT_TRUE(intoServer.err.isEmpty()) << intoServer.err.toStdString();
    EXPECT_TRUE(intoFile.err.isEmpty()) << intoFile.err.toStdString();
    EXPECT_EQ(intoServer.out, intoFile.out);
    ASSERT_TRUE(QFile::exists(home.filePath(QStringLiteral("history.sqlite"))));

    const auto history = [&](const QStringList& store) {
        const Outcome r = midras(home.path(), QStringList{QStringLiteral("--history")} + store);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return parseDelimited(r.out);
    };
    const QList<QStringList> fromServer = history(toServer), fromFile = history({});
    const qsizetype lines = parseDelimited(intoFile.out).size() - 1;
    ASSERT_EQ((lines - 1) % 3, 0);
    ASSERT_EQ(fromServer.size(), 1 + lines);
    QList<QStringList> untimedServer, untimedFile;
    for (qsizetype i = 1; i < fromServer.size(); ++i) {
        EXPECT_EQ(fromServer[i][1], fromServer[1][1]);
        EXPECT_EQ(fromFile[i][1], fromFile[1][1]);
        untimedServer << QStringList{fromServer[i][0], fromServer[i][2], fromServer[i][3], fromServer[i][4],
                                     fromServer[i][5]};
        untimedFile << QStringList{fromFile[i][0], fromFile[i][2], fromFile[i][3], fromFile[i][4], fromFile[i][5]};
    }
    EXPECT_EQ(untimedServer, untimedFile);
    ASSERT_EQ(untimedFile[0].mid(0, 4), (QStringList{"closed", "", "", ""}));
    EXPECT_TRUE(untimedFile[0][4].contains(QLatin1String("127.0.0.1"))) << untimedFile[0][4].toStdString();
    // each clinic's own count, in the order of their names
    QStringList cid;
    for (const QStringList& l : untimedFile)
        if (l[1] == QLatin1String("invalid-cid"))
            cid << l[0] + QLatin1Char('=') + l[3];
    EXPECT_EQ(cid, (QStringList{"three=3", "two=2", QStringLiteral("รพ.สต.บ้านหนึ่ง=1")}));
}
