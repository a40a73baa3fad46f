#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "panes/report_pane.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "report/counting.h"
#include "report/fiscal_year.h"
#include "report/report_def.h"
#include "support/qt_print.h"
#include "support/relay.h"
#include "support/test_db.h"
#include <QDate>
#include <QSet>
#include <QTime>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using db::Query;

namespace {

// A year after the audit's fixed window: the sample must not follow the clock.
const QString kNow = QStringLiteral("2019-03-01 10:00:00");

QString diag(const QString& vn, const QString& hn, const QString& date, const QString& icd10,
             const QString& type = QStringLiteral("1"), const QString& time = QStringLiteral("08:30:00"))
{
    return QStringLiteral("INSERT INTO ovstdiag (vn, hn, vstdate, vsttime, icd10, diagtype) "
                          "VALUES ('%1','%2','%3','%4','%5','%6');")
        .arg(vn, hn, date, time, icd10, type);
}

QStringList columnOf(const Query& q, const QString& field)
{
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.value(r, field).toString();
    return out;
}

QList<qlonglong> numbersOf(const Query& q)
{
    QList<qlonglong> out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.value(r, QStringLiteral("r_id")).toLongLong();
    return out;
}

QList<qlonglong> oneTo(int n)
{
    QList<qlonglong> out;
    for (int i = 1; i <= n; ++i)
        out << i;
    return out;
}

class AuditStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
        clinic = std::make_unique<testdb::ClinicDb>();
        conn = clinic->connection(kNow);
    }

    void runSample(int fiscalYear = report::DefaultFiscalYear)
    {
        Query q(conn.get());
        q.setSql(report::sampleStatement(*conn, fiscalYear));
        report::drawSample(*conn, [&] { q.execute(); });
    }

    // 80 patients with a qualifying visit each: every draw keeps 40 of them.
    void addEightyVisits()
    {
        QString sql;
        for (int i = 0; i < 80; ++i)
            sql += diag(QStringLiteral("V%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("H%1").arg(i),
                        QStringLiteral("2017-05-01"), i < 50 ? QStringLiteral("J069") : QStringLiteral("A09"));
        clinic->exec(sql);
    }

    // The tables of the sample's names that the database holds, as the administrator sees them.
    QStringList sampleTables()
    {
        auto admin = clinic->adminConnection();
        Query q(admin.get());
        q.setSql(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' "
                                "AND TABLE_NAME LIKE 'result\\_audit\\_ruvo%' ORDER BY TABLE_NAME")
                     .arg(clinic->name()));
        q.open();
        return columnOf(q, QStringLiteral("TABLE_NAME"));
    }

    // The sample table, one row per visit, by visit number.
    std::unique_ptr<Query> sample()
    {
        auto q = std::make_unique<Query>(conn.get());
        q->setSql(QStringLiteral("SELECT * FROM result_audit_ruvo ORDER BY vn"));
        q->open();
        return q;
    }

    QSet<QString> sampledVns()
    {
        const QStringList vns = columnOf(*sample(), QStringLiteral("vn"));
        return {vns.begin(), vns.end()};
    }

    void show(Query& q, const report::ReportDef& def)
    {
        q.setSql(report::statementText(def.statement));
        q.open();
    }

    std::unique_ptr<testdb::ClinicDb> clinic;
    std::unique_ptr<db::Connection> conn;
};

// ---- the sample ----

struct Candidate {
    const char* date;
    const char* icd10;
    const char* type;
    bool sampled;
};

TEST_F(AuditStatements, SampleTakesPrincipalCodesOfTheFixedYearInTheSevenRanges)
{
    const Candidate cases[] = {
        // the window of dates, both ends included
        {"2016-10-01", "J00", "1", true},
        {"2017-09-30", "J00", "1", true},
        {"2016-09-30", "J00", "1", false},
        {"2017-10-01", "J00", "1", false},
        {"2019-03-01", "J00", "1", false},
        // the ranges compare text: longer codes from the lower bound are in, from the upper out
        {"2017-03-01", "A00", "1", true},
        {"2017-03-01", "A000", "1", true},
        {"2017-03-01", "B99", "1", true},
        {"2017-03-01", "B990", "1", false},
        {"2017-03-01", "V01", "1", true},
        {"2017-03-01", "Y98", "1", true},
        {"2017-03-01", "Y980", "1", false},
        {"2017-03-01", "S00", "1", true},
        {"2017-03-01", "T98", "1", true},
        {"2017-03-01", "T983", "1", false},
        {"2017-03-01", "K029", "1", false},
        {"2017-03-01", "K03", "1", true},
        {"2017-03-01", "K93", "1", true},
        {"2017-03-01", "K931", "1", false},
        {"2017-03-01", "J99", "1", true},
        {"2017-03-01", "J990", "1", false},
        {"2017-03-01", "G00", "1", true},
        {"2017-03-01", "G99", "1", true},
        {"2017-03-01", "N00", "1", true},
        {"2017-03-01", "N99", "1", true},
        {"2017-03-01", "N991", "1", false},
        // outside every range
        {"2017-03-01", "C50", "1", false},
        {"2017-03-01", "I10", "1", false},
        {"2017-03-01", "R05", "1", false},
        {"2017-03-01", "Z00", "1", false},
        // only principal diagnoses qualify
        {"2017-03-01", "A09", "2", false},
        {"2017-03-01", "J069", "4", false},
    };
    QString sql;
    QSet<QString> expected;
    int n = 0;
    for (const Candidate& c : cases) {
        // one patient and one visit each, so no case hides another
        const QString vn = QStringLiteral("6%1").arg(++n, 11, 10, QLatin1Char('0'));
        const QString hn = QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
        sql += diag(vn, hn, QString::fromLatin1(c.date), QString::fromLatin1(c.icd10), QString::fromLatin1(c.type));
        if (c.sampled)
            expected << vn;
    }
    clinic->exec(sql);
    runSample();
    EXPECT_EQ(sampledVns(), expected);
}

// A fiscal year moves only the two dates: 2560 is the statement with its first window of
// dates, and every year takes 1 October to 30 September, both days included.
TEST_F(AuditStatements, FiscalYearMovesOnlyTheWindowOfDates)
{
    const QString withDates = report::statementText(QString::fromLatin1(report::sampleStatementFile))
                                  .replace(QStringLiteral(":startdate"), QStringLiteral("2016-10-01"))
                                  .replace(QStringLiteral(":enddate"), QStringLiteral("2017-09-30"));
    EXPECT_EQ(report::sampleStatement(*conn), withDates);
    EXPECT_EQ(withDates.count(QStringLiteral("BETWEEN \"2016-10-01\" and \"2017-09-30\"")), 7);

    const QStringList days = {"2006-09-30", "2006-10-01", "2016-09-30", "2016-10-01",
                              "2017-09-30", "2017-10-01", "2018-09-30", "2018-10-01"};
    QString sql;
    for (int i = 0; i < days.size(); ++i)
        sql += diag(days[i], QString::number(i + 1), days[i], QStringLiteral("J00"));
    clinic->exec(sql);
    const struct {
        int year;
        QSet<QString> visits;   // the visit numbers are the days
    } cases[] = {
        {2550, {"2006-10-01"}},
        {2560, {"2016-10-01", "2017-09-30"}},
        {2561, {"2017-10-01", "2018-09-30"}},
        {2562, {"2018-10-01"}},
        {2555, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        runSample(c.year);
        EXPECT_EQ(sampledVns(), c.visits);
    }
}

// The newest year on offer follows the server's clock, which turns the year on 1 October.
TEST_F(AuditStatements, ServerFiscalYearTurnsOnTheFirstOfOctober)
{
    const struct {
        const char* now;
        int year;
    } cases[] = {{"2019-09-30 23:59:59", 2562}, {"2019-10-01 00:00:00", 2563}, {"2020-01-01 00:00:00", 2563}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        auto pinned = clinic->connection(QString::fromLatin1(c.now));
        EXPECT_EQ(report::serverFiscalYear(*pinned), c.year);
    }
}

TEST_F(AuditStatements, SampleReplacesTheTableAndAnEmptyYearGivesAnEmptyOne)
{
    clinic->exec(
        QStringLiteral("CREATE TABLE result_audit_ruvo (vn varchar(13), stale int);"
                       "INSERT INTO result_audit_ruvo VALUES ('old', 1);")
        + diag(QStringLiteral("V1"), QStringLiteral("1"), QStringLiteral("2017-10-02"), QStringLiteral("J069")));
    runSample();
    auto q = sample();
    EXPECT_EQ(q->recordCount(), 0);
    EXPECT_EQ(q->fieldNames(),
              QStringList({"hn", "vn", "vstdate", "vsttime", "t_day", "CC", "history", "checkbody", "diagcode", "treat",
                           "scor", "scor_get", "notep"}));
    // and again, now that the table is ours
    runSample();
    EXPECT_EQ(sample()->recordCount(), 0);
}

// The draw's server lock: another session holding it stops the draw with the Thai message and
// leaves the table as it was; a failing statement still gives the lock back.
TEST_F(AuditStatements, DrawTakesTheServerLockAndAlwaysGivesItBack)
{
    clinic->exec(QStringLiteral("CREATE TABLE result_audit_ruvo (vn varchar(13));"
                                "INSERT INTO result_audit_ruvo VALUES ('kept');"));
    const QString name = report::lockName(clinic->name());
    auto other = clinic->connection();
    const auto lockFree = [&] {
        Query q(other.get());
        q.setSql(QStringLiteral("SELECT IS_FREE_LOCK('%1')").arg(name));
        q.open();
        return q.value(0, 0).toLongLong() == 1;
    };
    other->execute(QStringLiteral("DO GET_LOCK('%1', 0)").arg(name));
    try {
        report::drawSample(*conn, {}, 1);
        ADD_FAILURE() << "drew while another held the lock";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("มีผู้อื่นกำลังสุ่มเวชระเบียนอยู่ กรุณาลองใหม่ภายหลัง"));
    }
    EXPECT_EQ(columnOf(*sample(), QStringLiteral("vn")), QStringList{QStringLiteral("kept")});
    other->execute(QStringLiteral("DO RELEASE_LOCK('%1')").arg(name));

    EXPECT_THROW(report::drawSample(*conn, [&] { conn->execute(QStringLiteral("SELECT * FROM no_such_table")); }),
                 db::DbError);
    EXPECT_TRUE(lockFree());
    report::drawSample(*conn);
    EXPECT_TRUE(lockFree());
    EXPECT_EQ(sample()->recordCount(), 0);   // the real draw ran: no visits in the year
}

// An account with the rights on the sample's own table alone (as clinics granted them before
// the new sample was built beside the old): the draw stops with what to grant, in Thai, after
// the server's own words, and the sample before it stays.
TEST_F(AuditStatements, AnAccountWithoutTheRightsForTheNewTableIsToldWhatToGrant)
{
    clinic->exec(QStringLiteral("CREATE TABLE result_audit_ruvo (vn varchar(13));"
                                "INSERT INTO result_audit_ruvo VALUES ('kept');"
                                "REVOKE ALL PRIVILEGES ON %1.result_audit_ruvo_new FROM '%1'@'%';")
                     .arg(clinic->name()));
    const QString err = testdb::errorOf([&] { report::drawSample(*conn); });
    EXPECT_TRUE(err.startsWith(QStringLiteral("บัญชีผู้ใช้นี้ยังไม่มีสิทธิ์พอสำหรับสุ่มเวชระเบียน"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("%1.result_audit_ruvo_new").arg(clinic->name()))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("command denied"))) << err.toStdString();
    EXPECT_EQ(columnOf(*sample(), QStringLiteral("vn")), QStringList{QStringLiteral("kept")});
}

// A server that stops answering mid-draw: the draw ends at the statement's timeout. The one
// call the silent server gets is the KILL QUERY of the statement given up; giving the lock back
// makes no new connection to wait on, since a session that is gone holds no lock.
TEST_F(AuditStatements, AServerThatStopsAnsweringEndsTheDrawAtItsTimeout)
{
    testsupport::Relay network(clinic->serverPort());
    auto c = clinic->connection();
    c->setPort(network.port());
    c->setReadTimeout(2);
    const QString err = testdb::errorOf([&] {
        report::drawSample(*c, [&] {
            network.freeze();
            c->execute(QStringLiteral("DO 1"));
        });
    });
    EXPECT_TRUE(err.startsWith(QStringLiteral("The server did not answer for 2 seconds"))) << err.toStdString();
    EXPECT_EQ(network.callsWhileFrozen(), 1);
}

TEST_F(AuditStatements, SampleKeepsAtMostFortyVisitsInAll)
{
    // 50 patients with a respiratory code, 30 with an infectious one
    QSet<QString> all;
    for (int i = 0; i < 80; ++i)
        all << QStringLiteral("V%1").arg(i, 3, 10, QLatin1Char('0'));
    addEightyVisits();
    runSample();
    auto q = sample();
    ASSERT_EQ(q->recordCount(), 40);
    const QStringList vns = columnOf(*q, QStringLiteral("vn"));
    const QSet<QString> distinct(vns.begin(), vns.end());
    EXPECT_EQ(distinct.size(), 40);
    EXPECT_TRUE(all.contains(distinct));
}

// The administrator kills the drawing session while it fills the new sample (held up by
// another program's lock on the visits, so the kill lands in the fill): the sample before it
// stays whole and readable, and the next draw clears what the stopped ones left.
TEST_F(AuditStatements, AKilledDrawLeavesTheSampleBeforeItWhole)
{
    addEightyVisits();
    runSample();
    const QStringList before = columnOf(*sample(), QStringLiteral("vn"));
    ASSERT_EQ(before.size(), 40);

    auto holder = clinic->adminConnection();
    holder->execute(QStringLiteral("LOCK TABLES ovstdiag WRITE"));
    QString drawError;
    std::thread drawing([&] {
        auto c = clinic->connection(kNow);
        drawError = testdb::errorOf([&] { report::drawSample(*c); });
    });
    // the fill, waiting for the visits: its session is the one to kill
    const qlonglong id =
        clinic->waitForStatement(QStringLiteral("CREATE TABLE result_audit_ruvo_new"), QStringLiteral("%lock%"));
    if (id)
        clinic->exec(QStringLiteral("KILL %1").arg(id));
    holder->execute(QStringLiteral("UNLOCK TABLES"));
    drawing.join();
    ASSERT_NE(id, 0) << "the fill was never seen waiting";
    EXPECT_NE(drawError, QStringLiteral("<no error>"));

    EXPECT_EQ(columnOf(*sample(), QStringLiteral("vn")), before);
    Query a(conn.get());
    show(a, catalog::builtInReport(QStringLiteral("audit-a1")));
    EXPECT_EQ(a.recordCount(), 40);

    // a draw stopped between its swap and its drop leaves the sample before that too
    clinic->exec(QStringLiteral("CREATE TABLE result_audit_ruvo_old (vn varchar(13))"));
    runSample();
    EXPECT_EQ(sample()->recordCount(), 40);
    EXPECT_EQ(sampleTables(), QStringList{QStringLiteral("result_audit_ruvo")});
}

// Readers on other sessions while draws follow one another: each read finds the table, with the
// 40 visits of one draw.
TEST_F(AuditStatements, AReaderDuringDrawsAlwaysFindsOneWholeSample)
{
    addEightyVisits();
    runSample();
    QList<QStringList> drawn{columnOf(*sample(), QStringLiteral("vn"))};

    std::atomic<bool> drawing{true};
    QList<QStringList> seen;
    QString readError;
    std::thread reader([&] {
        auto c = clinic->connection(kNow);
        for (int i = 0; drawing && i < 100000; ++i) {
            try {
                Query q(c.get());
                q.setSql(QStringLiteral("SELECT vn FROM result_audit_ruvo ORDER BY vn"));
                q.open();
                seen << columnOf(q, QStringLiteral("vn"));
            } catch (const db::DbError& e) {
                readError = e.message();
                return;
            }
        }
    });
    for (int i = 0; i < 8; ++i) {
        runSample();
        drawn << columnOf(*sample(), QStringLiteral("vn"));
    }
    drawing = false;
    reader.join();
    EXPECT_TRUE(readError.isEmpty()) << readError.toStdString();
    ASSERT_FALSE(seen.isEmpty());
    for (const QStringList& s : std::as_const(seen)) {
        EXPECT_EQ(s.size(), 40);
        EXPECT_TRUE(drawn.contains(s)) << s.join(u',').toStdString();
    }
}

// Before the first draw the two sheets, as the window, the overview and the command line read
// them, say so in Thai; a draw stopped before it made any sample changes nothing in that, and
// the first draw then takes the name. Another missing table is still the server's word.
TEST_F(AuditStatements, BeforeAnyDrawTheSheetsSayThereIsNoSampleYet)
{
    const auto expectNoSample = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const report::ReportDef& def : {catalog::builtInReport(QStringLiteral("audit-a1")),
                                             catalog::builtInReport(QStringLiteral("audit-icd"))}) {
            Query q(conn.get());
            EXPECT_EQ(testdb::errorOf([&] { report::openReport(q, def, {}); }), report::noSampleMessage());
            EXPECT_EQ(report::countRows(*conn, def, {}).error, report::noSampleMessage());
        }
    };
    expectNoSample("no table at all");
    clinic->exec(QStringLiteral("CREATE TABLE result_audit_ruvo_new (vn varchar(13))"));
    expectNoSample("a stopped draw's table");

    clinic->exec(diag(QStringLiteral("V1"), QStringLiteral("1"), QStringLiteral("2017-01-01"), QStringLiteral("J069")));
    runSample();
    EXPECT_EQ(columnOf(*sample(), QStringLiteral("vn")), QStringList{QStringLiteral("V1")});
    EXPECT_EQ(sampleTables(), QStringList{QStringLiteral("result_audit_ruvo")});

    clinic->exec(QStringLiteral("RENAME TABLE ovstdiag TO ovstdiag_away"));
    const QString err = report::countRows(*conn, catalog::builtInReport(QStringLiteral("audit-icd")), {}).error;
    EXPECT_TRUE(err.contains(QStringLiteral("ovstdiag")) && err.contains(QStringLiteral("doesn't exist")))
        << err.toStdString();
}

TEST_F(AuditStatements, SampleDrawsFromEachOfTheSevenRanges)
{
    // five patients in each range: fewer than the draw of any range, so every one is sampled
    const char* codes[] = {"A09", "W19", "S52", "K35", "J069", "G43", "N39"};
    QString sql;
    QSet<QString> all;
    int n = 0;
    for (const char* code : codes) {
        for (int i = 0; i < 5; ++i) {
            const QString vn = QStringLiteral("V%1").arg(++n, 3, 10, QLatin1Char('0'));
            sql += diag(vn, QStringLiteral("H%1").arg(n), QStringLiteral("2017-05-01"), QString::fromLatin1(code));
            all << vn;
        }
    }
    clinic->exec(sql);
    runSample();
    EXPECT_EQ(sampledVns(), all);
}

TEST_F(AuditStatements, SampleTakesOneVisitOfAPatientPerRange)
{
    // three respiratory visits and one infectious visit of one patient, who has no patient record
    clinic->exec(
        diag(QStringLiteral("V1"), QStringLiteral("77"), QStringLiteral("2017-01-10"), QStringLiteral("J069"))
        + diag(QStringLiteral("V2"), QStringLiteral("77"), QStringLiteral("2017-02-10"), QStringLiteral("J209"))
        + diag(QStringLiteral("V3"), QStringLiteral("77"), QStringLiteral("2017-03-10"), QStringLiteral("J00"))
        + diag(QStringLiteral("V4"), QStringLiteral("77"), QStringLiteral("2017-04-10"), QStringLiteral("A09")));
    runSample();
    const QSet<QString> vns = sampledVns();
    EXPECT_EQ(vns.size(), 2);
    EXPECT_TRUE(vns.contains(QStringLiteral("V4")));
    EXPECT_EQ((vns & QSet<QString>{"V1", "V2", "V3"}).size(), 1);
}

TEST_F(AuditStatements, SampleTimeComesOnlyFromAPrincipalRowKeptForTheVisit)
{
    // The server keeps, for each visit, the first joined row it meets, here the first stored.
    clinic->exec(QStringLiteral("INSERT INTO patient (hn, pname, fname, lname) VALUES ('1','นาย','สมชาย','ใจดี');")
                 + diag(QStringLiteral("V1"), QStringLiteral("1"), QStringLiteral("2017-01-05"), QStringLiteral("R05"),
                        QStringLiteral("2"), QStringLiteral("08:00:00"))
                 + diag(QStringLiteral("V1"), QStringLiteral("1"), QStringLiteral("2017-01-05"), QStringLiteral("J069"),
                        QStringLiteral("1"), QStringLiteral("08:00:00"))
                 + diag(QStringLiteral("V2"), QStringLiteral("2"), QStringLiteral("2017-01-06"), QStringLiteral("J069"),
                        QStringLiteral("1"), QStringLiteral("09:15:00"))
                 + diag(QStringLiteral("V2"), QStringLiteral("2"), QStringLiteral("2017-01-06"), QStringLiteral("R05"),
                        QStringLiteral("2"), QStringLiteral("09:15:00")));
    runSample();
    auto q = sample();
    ASSERT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->value(0, "hn").toString(), QStringLiteral("1"));
    EXPECT_EQ(q->value(0, "vstdate").toDate(), QDate(2017, 1, 5));
    EXPECT_FALSE(q->value(0, "vsttime").isValid()) << "kept row is not principal";
    // patient 2 has no patient record and is sampled all the same
    EXPECT_EQ(q->value(1, "hn").toString(), QStringLiteral("2"));
    EXPECT_EQ(q->value(1, "vsttime").toTime(), QTime(9, 15));
    for (const char* blank : {"t_day", "CC", "history", "checkbody", "diagcode", "treat", "scor", "scor_get", "notep"})
        EXPECT_EQ(q->value(1, blank), QVariant(QString())) << blank;
}

// ---- the two sheets ----

TEST_F(AuditStatements, FormA1NumbersTheVisitsFromOneOnEveryShowStep)
{
    clinic->exec(
        QStringLiteral("INSERT INTO patient (hn, pname, fname, lname) VALUES "
                       "('1','นาย','สมชาย','ใจดี'), ('3','นาง',NULL,'มีสุข');")
        + diag(QStringLiteral("V30"), QStringLiteral("3"), QStringLiteral("2017-02-01"), QStringLiteral("N390"))
        + diag(QStringLiteral("V10"), QStringLiteral("1"), QStringLiteral("2017-02-02"), QStringLiteral("J069"))
        + diag(QStringLiteral("V20"), QStringLiteral("2"), QStringLiteral("2017-02-03"), QStringLiteral("K30")));
    runSample();
    Query a(conn.get());
    for (int step = 0; step < 2; ++step) {
        show(a, catalog::builtInReport(QStringLiteral("audit-a1")));
        ASSERT_EQ(a.recordCount(), 3) << "step " << step;
        EXPECT_EQ(numbersOf(a), oneTo(3)) << "step " << step;
    }
    EXPECT_EQ(a.fieldNames(),
              QStringList({"r_id", "hn", "fullname", "vn", "vstdate", "vsttime", "t_day", "cc", "history", "checkbody",
                           "diagcode", "treat", "scor", "scor_get", "notep"}));
    EXPECT_EQ(columnOf(a, "vn"), QStringList({"V10", "V20", "V30"}));
    EXPECT_EQ(a.value(0, "fullname").toString(), QStringLiteral("นายสมชาย ใจดี"));
    EXPECT_FALSE(a.value(1, "fullname").isValid()) << "no patient record";
    EXPECT_FALSE(a.value(2, "fullname").isValid()) << "first name NULL";
    EXPECT_EQ(a.value(2, "vstdate").toDate(), QDate(2017, 2, 1));
    EXPECT_EQ(a.value(2, "notep"), QVariant(QString()));
}

// The sample table's rows stored out of visit order: Form A1 still comes in visit order,
// numbered 1..n in that order.
TEST_F(AuditStatements, FormA1NumbersFollowTheVisitOrderNotTheStorageOrder)
{
    runSample();   // an empty sample table of the right shape
    QStringList rows;
    for (const char* n : {"5", "1", "4", "2", "6", "3"})
        rows << QStringLiteral("('%1','V%1','2017-01-0%1',NULL,'','','','','','','','','')").arg(QLatin1String(n));
    clinic->exec(QStringLiteral("INSERT INTO result_audit_ruvo VALUES ") + rows.join(u','));
    Query a(conn.get());
    show(a, catalog::builtInReport(QStringLiteral("audit-a1")));
    EXPECT_EQ(columnOf(a, "vn"), QStringList({"V1", "V2", "V3", "V4", "V5", "V6"}));
    EXPECT_EQ(numbersOf(a), oneTo(6));
}

TEST_F(AuditStatements, FormIcdListsEveryCodeOfASampledVisitPrincipalFirst)
{
    clinic->exec(
        QStringLiteral("INSERT INTO patient (hn, pname, fname, lname) VALUES ('1','นาย','สมชาย','ใจดี');") +
        // stored with the principal code last
        diag(QStringLiteral("V20"), QStringLiteral("1"), QStringLiteral("2017-03-01"), QStringLiteral("I10"), "4")
        + diag(QStringLiteral("V20"), QStringLiteral("1"), QStringLiteral("2017-03-01"), QStringLiteral("R05"), "2")
        + diag(QStringLiteral("V20"), QStringLiteral("1"), QStringLiteral("2017-03-01"), QStringLiteral("J209"), "1")
        + diag(QStringLiteral("V10"), QStringLiteral("2"), QStringLiteral("2017-02-01"), QStringLiteral("A09"))
        + diag(QStringLiteral("V30"), QStringLiteral("3"), QStringLiteral("2017-04-01"), QStringLiteral("G430"))
        + diag(QStringLiteral("V40"), QStringLiteral("4"), QStringLiteral("2017-05-01"), QStringLiteral("N390")));
    runSample();
    // codes deleted after the process step: the visit stays in Form A1 only
    clinic->exec(QStringLiteral("DELETE FROM ovstdiag WHERE vn = 'V30'"));

    Query a(conn.get()), b(conn.get());
    for (int step = 0; step < 2; ++step) {
        show(a, catalog::builtInReport(QStringLiteral("audit-a1")));
        show(b, catalog::builtInReport(QStringLiteral("audit-icd")));
        EXPECT_EQ(columnOf(a, "vn"), QStringList({"V10", "V20", "V30", "V40"}));
        EXPECT_EQ(numbersOf(b), oneTo(5)) << "step " << step;
    }
    EXPECT_EQ(b.fieldNames(),
              QStringList({"r_id", "hn", "fullname", "vn", "vstdate", "vsttime", "diagnotep", "number_d", "diagtype",
                           "icd10", "AuditICD", "result_ivsit", "notep"}));
    EXPECT_EQ(columnOf(b, "vn"), QStringList({"V10", "V20", "V20", "V20", "V40"}));
    EXPECT_EQ(columnOf(b, "icd10"), QStringList({"A09", "J209", "R05", "I10", "N390"}));
    EXPECT_EQ(columnOf(b, "diagtype"), QStringList({"1", "1", "2", "4", "1"}));
    EXPECT_EQ(b.value(1, "fullname").toString(), QStringLiteral("นายสมชาย ใจดี"));
    EXPECT_FALSE(b.value(0, "fullname").isValid());
    EXPECT_EQ(b.value(1, "vsttime").toTime(), QTime(8, 30));
    EXPECT_EQ(b.value(1, "AuditICD"), QVariant(QString()));
}

TEST_F(AuditStatements, EmptySampleGivesTwoEmptySheets)
{
    clinic->exec(diag(QStringLiteral("V1"), QStringLiteral("1"), QStringLiteral("2016-09-30"), QStringLiteral("J069")));
    runSample();
    Query a(conn.get()), b(conn.get());
    show(a, catalog::builtInReport(QStringLiteral("audit-a1")));
    show(b, catalog::builtInReport(QStringLiteral("audit-icd")));
    EXPECT_TRUE(a.isOpen());
    EXPECT_EQ(a.recordCount(), 0);
    EXPECT_EQ(a.fieldCount(), 15);
    EXPECT_EQ(b.recordCount(), 0);
    EXPECT_EQ(b.fieldCount(), 13);
}

TEST_F(AuditStatements, ColumnsBindFieldsTheSheetsDeliver)
{
    // every bound field of the two grids is a field of its statement's result
    clinic->exec(diag(QStringLiteral("V1"), QStringLiteral("1"), QStringLiteral("2017-01-01"), QStringLiteral("J069")));
    runSample();
    for (const report::ReportDef& def :
         {catalog::builtInReport(QStringLiteral("audit-a1")), catalog::builtInReport(QStringLiteral("audit-icd"))}) {
        Query q(conn.get());
        show(q, def);
        for (const table::ColumnDef& c : def.columns)
            EXPECT_GE(q.fieldIndex(c.field), 0) << def.cliName.toStdString() << ": " << c.field.toStdString();
        EXPECT_EQ(def.columns.size(), q.fieldCount()) << def.cliName.toStdString();
    }
}

}   // namespace
