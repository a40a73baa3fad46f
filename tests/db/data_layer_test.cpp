/*
 * Exercises db::Connection and db::Query against a live test server, each test on a fresh
 * testdb::ClinicDb. Queries share their connection: opening one connects the connection, and
 * closing the connection empties and closes every query on it. Results can be read by row and
 * column name through value(), or through the item-model interface with index() and data(), where
 * values are shown as display text. The tests cover Thai text in single-byte storage, value types
 * and zero dates, multi-statement execution, error texts passed through unchanged, fast connect
 * failure, a pinned clock and escaping.
 */
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "support/test_db.h"
#include <QDate>
#include <QSignalSpy>
#include <gtest/gtest.h>

using db::Connection;
using db::DbError;
using db::Query;

namespace {

// A fatal assertion in SetUp keeps the test body from running, so a missing server gives one clear
// failure instead of a cascade of connection errors.
class DataLayer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

}   // namespace

TEST_F(DataLayer, ThaiLiteralMatchesThaiRowsAndReadsBack)
{
    testdb::ClinicDb clinic;
    // Persons 1 and 3 have titles that contain the LIKE fragment and person 2's does not, so the
    // query must return exactly two rows.
    clinic.exec(QStringLiteral("INSERT INTO person (person_id, pname, fname, sex) VALUES "
                               "(1,'นางสาว','สมใจ','1'),(2,'นาย','สมชาย','1'),(3,'นาง','มาลี','2')"));
    auto c = clinic.connection();
    Query q(c.get());
    q.setSql(
        QStringLiteral("SELECT person_id, pname, fname FROM person WHERE pname LIKE \"%นาง%\" ORDER BY person_id"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value(0, "pname").toString(), QStringLiteral("นางสาว"));
    EXPECT_EQ(q.value(0, "fname").toString(), QStringLiteral("สมใจ"));
    // The model view of the same result: row 1 is person 3 because of ORDER BY person_id, and
    // column 1 is pname.
    EXPECT_EQ(q.data(q.index(1, 1)).toString(), QStringLiteral("นาง"));
    // stored as TIS-620 bytes, one byte a character
    Query len(c.get());
    // length() counts bytes, so a three-character name of length 3 shows single-byte storage, and
    // hex() pins the exact stored bytes.
    len.setSql(QStringLiteral("SELECT length(pname), hex(pname) FROM person WHERE person_id = 3"));
    len.open();
    EXPECT_EQ(len.value(0, 0).toLongLong(), 3);
    EXPECT_EQ(len.value(0, 1).toString(), QStringLiteral("B9D2A7"));
}

TEST_F(DataLayer, ThaiReadsRightWhenTheServerForcesTis620)
{
    testdb::ClinicDb clinic;
    clinic.exec(QStringLiteral("INSERT INTO sex VALUES ('3','ไม่ทราบ')"));
    auto c = clinic.connection();
    // as sites with init_connect='SET NAMES tis620' do
    c->setInitStatement(QStringLiteral("SET NAMES tis620"));
    // The session's character set has been changed by the init statement, yet the text must still
    // decode to the same string that was inserted.
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT name FROM sex WHERE code = '3'"));
    q.open();
    EXPECT_EQ(q.value(0, 0).toString(), QStringLiteral("ไม่ทราบ"));
}

TEST_F(DataLayer, OpenConnectsImplicitlyAndCloseEmptiesEveryQuery)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    ASSERT_FALSE(c->isOpen());
    // Neither query connects when it is created or given SQL; a's recordCount of 0 before open
    // shows that reading an unopened query gives nothing.
    Query a(c.get()), b(c.get());
    a.setSql(QStringLiteral("SELECT code, name FROM sex"));
    b.setSql(QStringLiteral("SELECT * FROM marrystatus"));
    EXPECT_EQ(a.recordCount(), 0);
    a.open();
    EXPECT_TRUE(c->isOpen());
    b.open();
    EXPECT_EQ(a.recordCount(), 2);
    EXPECT_EQ(b.recordCount(), 6);
    // The spy is attached after both opens, so it counts only the reset that the connection's
    // close sends to a.
    QSignalSpy reset(&a, &QAbstractItemModel::modelReset);
    c->close();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(b.isOpen());
    EXPECT_EQ(a.recordCount(), 0);
    EXPECT_EQ(a.rowCount(), 0);
    EXPECT_EQ(b.recordCount(), 0);
    EXPECT_EQ(reset.count(), 1);
}

TEST_F(DataLayer, SetSqlClosesAndOpenRunsTheNewText)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT code FROM sex"));
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    // setSql on an open query closes it and drops its rows before anything runs; the new filter
    // keeps three of the six marrystatus rows.
    q.setSql(QStringLiteral("SELECT code FROM marrystatus WHERE code > '3'"));
    EXPECT_FALSE(q.isOpen());
    EXPECT_EQ(q.recordCount(), 0);
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldNames(), QStringList{QStringLiteral("code")});
}

TEST_F(DataLayer, ValuesKeepTheirTypes)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT 42 AS i, 2.50 AS d, DATE('2017-03-30') AS dt, TIME('07:05:09') AS t, "
                            "TIMESTAMP('2017-03-30 07:05:09') AS ts, 'ก' AS s, NULL AS n, "
                            "CAST('0000-00-00' AS DATE) AS z, TIME('30:00:00') AS long_time, 7 AS i"));
    // The connection is opened explicitly so that the sql_mode change runs in the same session
    // that q.open() then uses.
    c->open();
    c->execute(QStringLiteral("SET SESSION sql_mode = ''"));
    q.open();
    // An integer literal comes back as a qlonglong, so comparing it against a plain int QVariant
    // would fail.
    EXPECT_EQ(q.value(0, 0), QVariant(qlonglong(42)));
    EXPECT_DOUBLE_EQ(q.value(0, 1).toDouble(), 2.5);
    EXPECT_EQ(q.value(0, 2), QVariant(QDate(2017, 3, 30)));
    EXPECT_EQ(q.value(0, 3), QVariant(QTime(7, 5, 9)));
    EXPECT_EQ(q.value(0, 4), QVariant(QDateTime(QDate(2017, 3, 30), QTime(7, 5, 9))));
    EXPECT_EQ(q.value(0, 5), QVariant(QStringLiteral("ก")));
    // NULL is an invalid QVariant through value(), but data() shows it as empty text.
    EXPECT_FALSE(q.value(0, 6).isValid());
    EXPECT_EQ(q.data(q.index(0, 6)).toString(), QString());
    EXPECT_EQ(q.data(q.index(0, 2)).toString(), QStringLiteral("2017-03-30"));
    EXPECT_EQ(q.data(q.index(0, 3)).toString(), QStringLiteral("07:05:09"));
    // A TIME over 24 hours is outside a QTime's range, and it still reads as its text.
    EXPECT_EQ(q.value(0, 8).toString(), QStringLiteral("30:00:00"));
    // duplicate names stay as the server gives them
    EXPECT_EQ(q.fieldNames().count(QStringLiteral("i")), 2);
    // The lookup ignores case and gives the first of the two i columns, while the header of column
    // 9 still names the second one.
    EXPECT_EQ(q.fieldIndex(QStringLiteral("I")), 0);
    EXPECT_EQ(q.headerData(9, Qt::Horizontal).toString(), QStringLiteral("i"));
}

TEST_F(DataLayer, ZeroDateStaysAsText)
{
    testdb::ClinicDb clinic;
    clinic.exec(
        QStringLiteral("SET SESSION sql_mode=''; INSERT INTO patient (hn, deathday) VALUES ('1', '0000-00-00')"));
    auto c = clinic.connection();
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT deathday FROM patient"));
    q.open();
    // QDate cannot hold year 0, month 0 or day 0, so the value stays a string in both value() and
    // data().
    EXPECT_EQ(q.value(0, 0), QVariant(QStringLiteral("0000-00-00")));
    EXPECT_EQ(q.data(q.index(0, 0)).toString(), QStringLiteral("0000-00-00"));
}

TEST_F(DataLayer, MultiStatementExecuteRunsAllAndRaisesALaterError)
{
    testdb::ClinicDb clinic;
    // the one table the clinic's account may make and drop
    auto c = clinic.connection();
    Query q(c.get());
    // The text ends with a semicolon, and execute runs both statements; the new table copies the
    // two sex rows.
    q.setSql(QStringLiteral(
        "DROP TABLE IF EXISTS result_audit_ruvo;CREATE TABLE result_audit_ruvo (SELECT code FROM sex);"));
    q.execute();
    Query check(c.get());
    check.setSql(QStringLiteral("SELECT count(*) FROM result_audit_ruvo"));
    check.open();
    EXPECT_EQ(check.value(0, 0).toLongLong(), 2);

    q.setSql(QStringLiteral(
        "DROP TABLE IF EXISTS result_audit_ruvo;CREATE TABLE result_audit_ruvo (SELECT nosuch FROM sex)"));
    // The DROP succeeds and the CREATE fails, and the error of the later statement is the one that
    // reaches the caller, word for word.
    EXPECT_EQ(testdb::errorOf([&] { q.execute(); }), QStringLiteral("Unknown column 'nosuch' in 'SELECT'"));
    // the first statement ran
    check.setSql(QStringLiteral("SHOW TABLES LIKE 'result_audit_ruvo'"));
    check.open();
    EXPECT_EQ(check.recordCount(), 0);
    // and the connection is still usable
    check.setSql(QStringLiteral("SELECT 1"));
    check.open();
    EXPECT_EQ(check.recordCount(), 1);
}

// The derived table r resets @rn to 0 each time the statement runs, so numbering restarts at 1 on
// every open.
TEST_F(DataLayer, OpenKeepsTheResultOfATextWithATrailingSemicolonAndVariables)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    Query q(c.get());
    q.setSql(QStringLiteral(
        "SELECT @rn:=@rn+1 AS number, t.* from (SELECT code FROM marrystatus ORDER BY code) t, (SELECT @rn:=0) r ;"));
    // A second open on the same query and session must give the same six rows numbered 1 to 6,
    // even with the trailing space and semicolon.
    for (int run = 0; run < 2; ++run) {
        q.open();
        ASSERT_EQ(q.recordCount(), 6);
        EXPECT_EQ(q.value(0, "number").toLongLong(), 1);
        EXPECT_EQ(q.value(5, "number").toLongLong(), 6);
    }
}

TEST_F(DataLayer, ErrorTextsReachTheCallerUnchanged)
{
    testdb::ClinicDb clinic;
    struct Case {
        const char* what;
        std::function<void(Connection&)> setup;
        QString sql;
        QString expected;
    };
    // The server names the missing table with the clinic's database, so the expected text is built
    // from it.
    const QString db = clinic.name();
    const std::vector<Case> cases = {
        {"syntax", [](Connection&) {}, QStringLiteral("SELEC 1"),
         QStringLiteral("You have an error in your SQL syntax; check the manual that corresponds to your MariaDB "
                        "server version for the right syntax to use near 'SELEC 1' at line 1")},
        {"missing table", [](Connection&) {}, QStringLiteral("SELECT * FROM nosuch"),
         QStringLiteral("Table '%1.nosuch' doesn't exist").arg(db)},
        {"unknown database", [](Connection& c) { c.setDatabase(QStringLiteral("no_such_clinic")); },
         QStringLiteral("SELECT 1"),
         // the clinic's account may not even learn whether another database exists
         QStringLiteral("Access denied for user '%1'@'%' to database 'no_such_clinic' (%2:%3)")
             .arg(clinic.user(), testdb::host())
             .arg(testdb::port())},
        {"wrong password", [](Connection& c) { c.setPassword(QStringLiteral("wrong")); }, QStringLiteral("SELECT 1"),
         QStringLiteral("Access denied for user '%1'@'127.0.0.1' (using password: YES) (%2:%3)")
             .arg(clinic.user(), testdb::host())
             .arg(testdb::port())},
    };
    // Each case gets its own connection, so a database or password that one setup changes cannot
    // carry into the next case.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = clinic.connection();
        k.setup(*c);
        Query q(c.get());
        q.setSql(k.sql);
        EXPECT_EQ(testdb::errorOf([&] { q.open(); }), k.expected);
        // A failed open, whether at connect or at the statement, leaves the query closed.
        EXPECT_FALSE(q.isOpen());
    }
}

// No ClinicDb is needed: nothing listens on port 1 of the loopback address, so the connect is
// refused.
TEST_F(DataLayer, ClosedPortFailsFast)
{
    Connection c;
    c.setServer(QStringLiteral("127.0.0.1"));
    c.setPort(1);
    c.setUserName(QStringLiteral("sa"));
    // longer than the test may run: only a refusal taken at once ends the connect in time
    c.setConnectTimeout(3600);
    const QString err = testdb::errorOf([&] { c.open(); });
    EXPECT_TRUE(err.startsWith(QStringLiteral("Can't connect to server on '127.0.0.1'"))) << err.toStdString();
    EXPECT_FALSE(c.isOpen());
}

TEST_F(DataLayer, InitStatementPinsTheClock)
{
    testdb::ClinicDb clinic;
    // The connection is built with a fixed timestamp, so now() on the server reports 2017 whatever
    // the real date is.
    auto c = clinic.connection(QStringLiteral("2017-11-15 10:00:00"));
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT left(now(),4), date(now())"));
    q.open();
    EXPECT_EQ(q.value(0, 0).toString(), QStringLiteral("2017"));
    EXPECT_EQ(q.value(0, 1), QVariant(QDate(2017, 11, 15)));
}

TEST_F(DataLayer, EscapeKeepsAValueInsideItsQuotes)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    // The value carries double quotes that would end the literal it is placed in if they were not
    // escaped.
    const QString hostile = QStringLiteral("2017-01-01\" or \"1\"=\"1");
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT \"%1\" AS v").arg(c->escape(hostile)));
    q.open();
    // One row that equals the input exactly shows the quotes stayed inside the literal and added
    // no condition.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value(0, 0).toString(), hostile);
}
