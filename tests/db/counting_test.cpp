// The overview and --summary count each check on the server: the count equals the rows the
// check's window shows, and the rows themselves do not cross the network.
#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "panes/report_pane.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "report/counting.h"
#include "support/relay.h"
#include "support/test_db.h"
#include <QProcess>
#include <gtest/gtest.h>
#include <thread>

namespace {

const QString kNow = QStringLiteral("2024-11-15 10:00:00");

qlonglong rowsSent(db::Connection& c)
{
    db::Query q(&c);
    q.setSql(QStringLiteral("SHOW SESSION STATUS LIKE 'Rows_sent'"));
    q.open();
    return q.value(0, 1).toLongLong();
}

}   // namespace

TEST(Counting, TheServerCountsWhatEveryWindowShowsWithoutSendingTheRows)
{
    ASSERT_TRUE(testdb::serverAvailable());
    testdb::ClinicDb clinic;
    QProcess gen;
    gen.start(QStringLiteral(MIDRAS_BINARY_DIR "/midras-demo-data"),
              {QStringLiteral("--scale"), QStringLiteral("small"), QStringLiteral("--seed"), QStringLiteral("5"),
               QStringLiteral("--today"), QStringLiteral("2024-11-15"), QStringLiteral("--load"),
               QStringLiteral("--database"), clinic.name(), QStringLiteral("--host"), testdb::host(),
               QStringLiteral("--port"), QString::number(clinic.serverPort()), QStringLiteral("--user"),
               testdb::adminUser()});
    ASSERT_TRUE(gen.waitForFinished(240000) && gen.exitCode() == 0) << gen.readAllStandardError().toStdString();
    auto c = clinic.connection(kNow);
    report::drawSample(*c);   // the audit sheets read it

    const catalog::Catalog all = catalog::installed(catalog::builtIn());
    ASSERT_TRUE(all.problems.isEmpty());
    report::DefaultDates range;
    int withRows = 0;
    for (const catalog::Check& check : all.checks) {
        SCOPED_TRACE(check.name.toStdString());
        const QStringList dates = range.datesFor(*c, check.report);
        db::Query q(c.get());
        report::openReport(q, check.report, dates);
        const int shown = q.recordCount();
        q.close();
        withRows += shown > 0;

        const qlonglong before = rowsSent(*c);
        const report::CheckCount counted = report::countRows(*c, check.report, dates);
        EXPECT_EQ(counted.rows, shown) << counted.error.toStdString();
        // one row of the count, one of the status read before it
        EXPECT_LE(rowsSent(*c) - before, 2) << "the rows were sent to be counted (" << shown << ")";
        if (check.report.listsFaults) {   // read by key, the same rows
            const report::CheckCount keyed = report::countRows(*c, check.report, dates, true);
            EXPECT_EQ(keyed.rows, shown) << keyed.error.toStdString();
            EXPECT_TRUE(keyed.keysRead);
            EXPECT_LE(keyed.keys.size() + keyed.blankKeys, shown);
        }
    }
    EXPECT_GT(withRows, all.checks.size() / 2);   // a fixture where most checks find something
}

// What the server is given to count: the statement whole, its closing semicolons and a
// comment at its end left out; a text of two statements is not counted that way.
TEST(Counting, TheCountingStatementHoldsTheStatementWhole)
{
    const struct {
        const char* what;
        QString statement;
        QString key;
        QString expected;
        int columns = 0;
    } cases[] = {
        {"plain",
         QStringLiteral("SELECT a FROM t"),
         {},
         QStringLiteral("SELECT COUNT(*) FROM (\nSELECT a FROM t\n) AS counted")},
        {"closing semicolons and a comment",
         QStringLiteral("SELECT a FROM t ; ;\n-- the end; really\n"),
         {},
         QStringLiteral("SELECT COUNT(*) FROM (\nSELECT a FROM t\n) AS counted")},
        {"a comment within",
         QStringLiteral("SELECT a -- the first; only\nFROM t"),
         {},
         QStringLiteral("SELECT COUNT(*) FROM (\nSELECT a -- the first; only\nFROM t\n) AS counted")},
        {"a semicolon in a literal",
         QStringLiteral("SELECT 'a;b' AS x"),
         {},
         QStringLiteral("SELECT COUNT(*) FROM (\nSELECT 'a;b' AS x\n) AS counted")},
        {"a key", QStringLiteral("SELECT cid FROM person"), QStringLiteral("c`id"),
         QStringLiteral("SELECT COUNT(*), MIN(counted.`c``id` IS NULL) FROM (\nSELECT cid FROM person\n) AS counted")},
        {"renamed columns",
         QStringLiteral("SELECT p.sex, s.name AS SEX FROM person p JOIN sex s"),
         {},
         QStringLiteral(
             "WITH counted (c1,c2) AS (\nSELECT p.sex, s.name AS SEX FROM person p JOIN sex s\n) SELECT COUNT(*) "
             "FROM counted"),
         2},
        {"two statements", QStringLiteral("SET @n = 0; SELECT @n"), {}, QString()},
        {"an unclosed quote", QStringLiteral("SELECT 'a"), {}, QString()},
    };
    for (const auto& k : cases)
        EXPECT_EQ(report::countingStatement(k.statement, k.key, k.columns), k.expected) << k.what;
}

// A server that stops answering in the middle of a clinic's checks is found gone once: the
// check that was running is given up at the read timeout (its KILL QUERY is one call the
// silent server takes), the next check's connect finds the server gone, and every check after
// it fails with that error without a connect of its own to wait out.
TEST(Counting, AServerFoundGoneIsNotCalledAgainForEachCheck)
{
    ASSERT_TRUE(testdb::serverAvailable());
    testdb::ClinicDb clinic;
    testsupport::Relay network(clinic.serverPort());
    auto c = clinic.connection();
    c->setPort(network.port());
    c->setReadTimeout(2);
    const auto check = [](const QString& name, const QString& sql) {
        report::ReportDef d;
        d.cliName = d.title = name;
        d.checkFile = QStringLiteral("/checks/%1.sql").arg(name);
        d.checkedStatement = sql;
        return d;
    };
    const QList<report::ReportDef> reports{
        check(QStringLiteral("before"), QStringLiteral("SELECT 1 AS k")),
        check(QStringLiteral("hung"), QStringLiteral("SELECT SLEEP(300) AS hung_check")),
        check(QStringLiteral("third"), QStringLiteral("SELECT 3 AS k")),
        check(QStringLiteral("fourth"), QStringLiteral("SELECT 4 AS k")),
        check(QStringLiteral("fifth"), QStringLiteral("SELECT 5 AS k"))};
    c->open();
    QList<report::CheckCount> counts;
    std::thread run([&] { counts = report::countAll(*c, reports, {}); });

    // the server goes silent while it runs the second check
    clinic.waitForStatement(QStringLiteral("hung_check"));
    network.freeze();
    run.join();
    // its KILL QUERY could not get through: the test stops it
    if (const qlonglong id = clinic.waitForStatement(QStringLiteral("hung_check"), {}, 0))
        clinic.exec(QStringLiteral("KILL QUERY %1").arg(id));

    ASSERT_EQ(counts.size(), reports.size());
    EXPECT_EQ(counts[0].rows, 1);
    EXPECT_TRUE(counts[0].error.isEmpty()) << counts[0].error.toStdString();
    EXPECT_TRUE(counts[1].error.contains(QLatin1String("did not answer for 2 seconds")))
        << counts[1].error.toStdString();
    EXPECT_TRUE(counts[1].error.contains(QLatin1String("could not be stopped on the server")))
        << counts[1].error.toStdString();
    EXPECT_TRUE(counts[2].error.contains(QString::number(network.port()))) << counts[2].error.toStdString();
    for (int i = 3; i < counts.size(); ++i)
        EXPECT_EQ(counts[i].error, counts[2].error) << i;
    EXPECT_EQ(network.callsWhileFrozen(), 2) << "the KILL QUERY's call and one connect";
}

// A count that follows records reads each row's key: each key once, as text exactly as the
// clinic holds it; NULL and blank keys only counted; a statement with two columns of one name
// (invalid-cid's two cid) read whole; a key the result lacks is the check's error, named.
TEST(Counting, ReadsTheKeysOfTheRecordsItLists)
{
    ASSERT_TRUE(testdb::serverAvailable());
    testdb::ClinicDb clinic;
    clinic.exec(
        QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
                       "(7,'0123456789012','นาย','ก','ข','1','99'),(9,'0999999999999','นาง','ค','ง','1','99')"));
    auto c = clinic.connection();
    const auto check = [](const QString& key, const QString& sql) {
        report::ReportDef d;
        d.cliName = d.title = QStringLiteral("keys");
        d.checkFile = QStringLiteral("/checks/keys.sql");
        d.checkedStatement = sql;
        d.recordKey = key;
        return d;
    };
    const report::ReportDef mixed =
        check(QStringLiteral("k"),
              QStringLiteral("SELECT 'A1' AS k UNION ALL SELECT 'A1' UNION ALL SELECT NULL "
                             "UNION ALL SELECT '  ' UNION ALL SELECT ' a1' UNION ALL SELECT ''"));
    report::CheckCount r = report::countRows(*c, mixed, {}, true);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.keysRead);
    EXPECT_EQ(r.rows, 6);
    EXPECT_EQ(r.keys, (QStringList{QStringLiteral("A1"), QStringLiteral(" a1")}));
    EXPECT_EQ(r.blankKeys, 3);

    // not asked: counted only
    r = report::countRows(*c, mixed, {});
    EXPECT_EQ(r.rows, 6);
    EXPECT_FALSE(r.keysRead);
    EXPECT_TRUE(r.keys.isEmpty());

    const report::ReportDef invalidCid = catalog::builtInReport(QStringLiteral("invalid-cid"));
    r = report::countRows(*c, invalidCid, {}, true);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    QStringList keys = r.keys;
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("7"), QStringLiteral("9")}));

    r = report::countRows(*c, check(QStringLiteral("cid"), QStringLiteral("SELECT 1 AS k")), {}, true);
    EXPECT_TRUE(r.failed());
    EXPECT_FALSE(r.keysRead);
    EXPECT_TRUE(r.error.contains(QLatin1String("cid"))) << r.error.toStdString();

    // countAll reads the keys of the checks it is told to, and counts the others
    const QList<report::CheckCount> all =
        report::countAll(*c, {mixed, invalidCid}, {}, [](const report::ReportDef& d, const QStringList&) {
            return d.cliName == QLatin1String("invalid-cid");
        });
    ASSERT_EQ(all.size(), 2);
    EXPECT_FALSE(all[0].keysRead);
    EXPECT_EQ(all[0].rows, 6);
    EXPECT_TRUE(all[1].keysRead);
    EXPECT_EQ(all[1].keys.size(), 2);
}
