// The overview and --summary count each check on the server: the count equals the rows the
// check's window shows, and the rows themselves do not cross the network.
#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "report/counting.h"
#include "report/report_pane.h"
#include "support/test_db.h"
#include <QProcess>
#include <gtest/gtest.h>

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
    opd_audit::drawSample(*c);   // the audit sheets read it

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
