// How the program's sessions are made: TCP, the session's sql_mode, a lost session taken up
// again, the read timeout and the character set of the credentials.
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "support/login_listener.h"
#include "support/relay.h"
#include "support/test_db.h"
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using db::Connection;
using db::DbError;
using db::Query;

namespace {

class Sessions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

QVariant one(Connection& c, const QString& sql)
{
    Query q(&c);
    q.setSql(sql);
    q.open();
    return q.value(0, 0);
}

QString where()
{
    return QStringLiteral("(%1:%2)").arg(testdb::host()).arg(testdb::port());
}

}   // namespace

// The session keeps the server's mode less ONLY_FULL_GROUP_BY, so a grouping that leaves a
// column without an aggregate runs on a server in MySQL 5.7/8.0's default mode too.
TEST_F(Sessions, SessionModeIsTheServersWithoutOnlyFullGroupBy)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    const QStringList global =
        one(*c, QStringLiteral("SELECT @@GLOBAL.sql_mode")).toString().split(u',', Qt::SkipEmptyParts);
    QStringList expected = global;
    expected.removeAll(QStringLiteral("ONLY_FULL_GROUP_BY"));
    EXPECT_EQ(one(*c, QStringLiteral("SELECT @@SESSION.sql_mode")).toString().split(u',', Qt::SkipEmptyParts),
              expected);
    if (testdb::strictServer()) {
        EXPECT_TRUE(global.contains(QStringLiteral("ONLY_FULL_GROUP_BY"))) << "the strict server runs in MySQL's mode";
    }

    Query q(c.get());
    q.setSql(QStringLiteral("SELECT code, name FROM marrystatus GROUP BY left(code, 0)"));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

// An empty server name and "localhost" are 127.0.0.1 over TCP at the given port (the client
// library would take a local socket and drop the port); errors name where they tried.
TEST_F(Sessions, AlwaysTcpAndErrorsNameHostAndPort)
{
    testdb::ClinicDb clinic;
    for (const QString& name : {QString(), QStringLiteral("localhost"), QStringLiteral("LOCALHOST")}) {
        SCOPED_TRACE(name.toStdString());
        auto c = clinic.connection();
        c->setServer(name);
        EXPECT_EQ(one(*c, QStringLiteral("SELECT host FROM information_schema.processlist WHERE id = connection_id()"))
                      .toString()
                      .section(u':', 0, 0),
                  QStringLiteral("127.0.0.1"));
        EXPECT_EQ(c->address(), QStringLiteral("127.0.0.1:%1").arg(testdb::port()));
    }

    struct Case {
        const char* what;
        std::function<void(Connection&)> setup;
        QString start;
        QString end;
    };
    const std::vector<Case> cases = {
        {"closed port",
         [](Connection& c) {
             c.setServer(QStringLiteral("localhost"));
             c.setPort(1);
         },
         QStringLiteral("Can't connect to server on '127.0.0.1'"), QStringLiteral("(127.0.0.1:1)")},
        {"wrong password", [](Connection& c) { c.setPassword(QStringLiteral("wrong")); },
         QStringLiteral("Access denied for user '%1'@'127.0.0.1' (using password: YES)").arg(clinic.user()), where()},
        {"port out of range", [](Connection& c) { c.setPort(68858); },
         QStringLiteral("The port must be a number from 1 to 65535, not 68858"), QStringLiteral("68858")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = clinic.connection();
        k.setup(*c);
        const QString err = testdb::errorOf([&] { c->open(); });
        EXPECT_TRUE(err.startsWith(k.start)) << err.toStdString();
        EXPECT_TRUE(err.endsWith(k.end)) << err.toStdString();
        EXPECT_FALSE(c->isOpen());
    }
}

// A session the server ended (KILL, as a restart does) is taken up again once, for a query and
// for an executed text; rows read before stay. When the second connect fails too, its error
// reaches the caller.
TEST_F(Sessions, LostSessionConnectsAgainOnce)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    Query before(c.get());
    before.setSql(QStringLiteral("SELECT code FROM sex"));
    before.open();
    ASSERT_EQ(before.recordCount(), 2);

    for (const char* step : {"query", "execute"}) {
        SCOPED_TRACE(step);
        const qlonglong id = one(*c, QStringLiteral("SELECT connection_id()")).toLongLong();
        clinic.exec(QStringLiteral("KILL %1").arg(id));
        if (QByteArray(step) == "query") {
            Query q(c.get());
            q.setSql(QStringLiteral("SELECT code FROM marrystatus"));
            q.open();
            EXPECT_EQ(q.recordCount(), 6);
        } else {
            c->execute(QStringLiteral("CREATE TABLE result_audit_ruvo (SELECT code FROM sex)"));
            EXPECT_EQ(one(*c, QStringLiteral("SELECT count(*) FROM result_audit_ruvo")).toLongLong(), 2);
        }
        EXPECT_NE(one(*c, QStringLiteral("SELECT connection_id()")).toLongLong(), id);
        EXPECT_EQ(before.recordCount(), 2);
    }

    // an account whose password changed while its session was killed: the one retry fails
    const QString user = QStringLiteral("lost_%1").arg(QRandomGenerator::global()->bounded(1000000));
    clinic.exec(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'first'; GRANT SELECT ON %2.* TO '%1'@'%'")
                    .arg(user, clinic.name()));
    auto u = clinic.connection();
    u->setUserName(user);
    u->setPassword(QStringLiteral("first"));
    const qlonglong id = one(*u, QStringLiteral("SELECT connection_id()")).toLongLong();
    clinic.exec(QStringLiteral("ALTER USER '%1'@'%' IDENTIFIED BY 'second'; KILL %2").arg(user).arg(id));
    const QString err = testdb::errorOf([&] { one(*u, QStringLiteral("SELECT 1")); });
    clinic.exec(QStringLiteral("DROP USER '%1'@'%'").arg(user));
    EXPECT_TRUE(err.startsWith(QStringLiteral("Access denied for user '%1'").arg(user))) << err.toStdString();
    EXPECT_TRUE(err.endsWith(where())) << err.toStdString();
    EXPECT_FALSE(u->isOpen());
}

// A statement the server ended on purpose while it ran is never sent again, and ยกเลิก stops the
// statement of the session made again after the server ended the idle one.
TEST_F(Sessions, AKilledStatementIsNotSentAgainAndCancelStopsTheNewSession)
{
    testdb::ClinicDb clinic;
    clinic.exec(QStringLiteral("CREATE TABLE result_audit_ruvo (session BIGINT)"));
    auto c = clinic.connection();
    const qlonglong first = one(*c, QStringLiteral("SELECT connection_id()")).toLongLong();

    // the administrator kills the session while its statement result_audit_ruvo
    std::thread admin([&] {
        if (!clinic.waitForStatement(QStringLiteral("SLEEP(60)"), QStringLiteral("User sleep")))
            return;
        auto killer = clinic.connection();
        killer->execute(QStringLiteral("KILL %1").arg(first));
    });
    const QString killed = testdb::errorOf(
        [&] { c->execute(QStringLiteral("INSERT INTO result_audit_ruvo VALUES (connection_id()); DO SLEEP(60)")); });
    admin.join();
    EXPECT_NE(killed, QStringLiteral("<no error>"));
    EXPECT_EQ(one(*c, QStringLiteral("SELECT COUNT(*) FROM result_audit_ruvo")).toLongLong(), 1)
        << killed.toStdString();

    // ended while idle: the next statement result_audit_ruvo on a new session, and ยกเลิก reaches that one
    const qlonglong second = one(*c, QStringLiteral("SELECT connection_id()")).toLongLong();
    EXPECT_NE(second, first);
    clinic.exec(QStringLiteral("KILL %1").arg(second));
    std::thread hand([&] {
        if (clinic.waitForStatement(QStringLiteral("SLEEP(60)"), QStringLiteral("User sleep")))
            c->killRunningStatement();
    });
    bool stopped = false;
    try {
        // SLEEP ended early answers 1, or the statement fails; waited out, it answers 0
        stopped = one(*c, QStringLiteral("SELECT SLEEP(60)")).toInt() == 1;
    } catch (const std::exception&) {
        stopped = true;
    }
    hand.join();
    EXPECT_TRUE(stopped) << "ยกเลิก went to the old session";
    EXPECT_NE(one(*c, QStringLiteral("SELECT connection_id()")).toLongLong(), second);
}

// A statement that gets no answer within the read timeout fails with a message, is not sent
// again, is stopped on the server (which would otherwise go on with it after the client left),
// and the connection works afterwards.
TEST_F(Sessions, ReadTimeoutEndsAStatementTheServerDoesNotAnswer)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    EXPECT_EQ(c->readTimeout(), 600);
    c->setReadTimeout(1);
    Query q(c.get());
    q.setSql(QStringLiteral("SELECT SLEEP(300) AS given_up"));
    // given up, not waited out: the SLEEP would answer after five minutes, without an error
    const QString err = testdb::errorOf([&] { q.open(); });
    EXPECT_EQ(err,
              QStringLiteral("The server did not answer for 1 seconds; the statement was given up %1").arg(where()));
    EXPECT_FALSE(q.isOpen());

    // long before the SLEEP would have ended by itself
    EXPECT_TRUE(clinic.waitUntilStatementGone(QStringLiteral("given_up")))
        << "the statement given up still runs on the server";
    EXPECT_EQ(one(*c, QStringLiteral("SELECT 7")).toLongLong(), 7);
}

// A user name or password goes out in TIS-620 when it can (accounts made by the clinic's
// TIS-620 tools), else in UTF-8; never with '?' in place of a character.
TEST_F(Sessions, CredentialsGoOutInTis620OrElseUtf8)
{
    testdb::ClinicDb clinic;
    struct Case {
        const char* what;
        QString user;
        QString password;
        const char* madeWith;
    };
    const int n = QRandomGenerator::global()->bounded(1000000);
    const std::vector<Case> cases = {
        {"Thai name and password", QStringLiteral("พยาบาล%1").arg(n), QStringLiteral("รหัสผ่าน"), "tis620"},
        {"password TIS-620 cannot hold", QStringLiteral("nurse%1").arg(n), QStringLiteral("pässwörd"), "utf8mb4"},
        {"name TIS-620 cannot hold", QStringLiteral("José%1").arg(n), QStringLiteral("secret"), "utf8mb4"},
        {"both, with Thai", QStringLiteral("หมอ_é%1").arg(n), QStringLiteral("ยา-ü"), "utf8mb4"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Connection admin;
        clinic.configureAdmin(admin);
        admin.setCharset(QString::fromLatin1(k.madeWith));
        admin.execute(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY '%2'").arg(k.user, k.password));
        auto c = clinic.connection();
        c->setDatabase(QString());
        c->setUserName(k.user);
        c->setPassword(k.password);
        const QString got = testdb::errorOf([&] { EXPECT_EQ(one(*c, QStringLiteral("SELECT 1")).toLongLong(), 1); });
        admin.execute(QStringLiteral("DROP USER '%1'@'%'").arg(k.user));
        EXPECT_EQ(got, QStringLiteral("<no error>"));
    }
}

// A server (or whatever answers at its address) that asks for a login method which would let
// it read the password gets nothing of it without TLS: the client refuses the method before
// it answers, and says why.
TEST(Login, MethodsThatRevealThePasswordAreRefusedWithoutTls)
{
    const QByteArray password = "Pcu-secret-2567";
    for (const char* method : {"mysql_clear_password", "dialog", "sha256_password", "caching_sha2_password"}) {
        SCOPED_TRACE(method);
        testsupport::LoginListener listener(method);
        Connection c;
        c.setServer(QStringLiteral("127.0.0.1"));
        c.setPort(listener.port());
        c.setUserName(QStringLiteral("officer"));
        c.setPassword(QString::fromLatin1(password));
        c.setDatabase(QStringLiteral("hosxp_pcu"));
        c.setConnectTimeout(30);
        unsigned int code = 0;
        QString message;
        try {
            c.open();
        } catch (const DbError& e) {
            code = e.code();
            message = e.message();
        }
        EXPECT_FALSE(c.isOpen());
        EXPECT_TRUE(listener.switched()) << "the listener never asked";
        EXPECT_FALSE(listener.received().contains(password)) << "the password reached the listener";
        EXPECT_EQ(code, 5010u) << message.toStdString();
        EXPECT_TRUE(message.startsWith(QLatin1String("The server asked for a login method that would let it read "
                                                     "the password")))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("(127.0.0.1:%1)").arg(listener.port()))) << message.toStdString();
    }
}

// ยกเลิก while the connection is still being made (a server that takes the call and never
// answers) gives up the connect long before its timeout; the client library's handle is left
// to the thread that connects, which may free it at any moment.
TEST(Login, CancelGivesUpAConnectBeingMade)
{
    testsupport::Relay silent(testdb::port());
    silent.freeze();
    Connection c;
    c.setServer(QStringLiteral("127.0.0.1"));
    c.setPort(silent.port());
    c.setConnectTimeout(120);
    std::thread hand([&] {
        QElapsedTimer t;
        t.start();
        while (silent.callsWhileFrozen() == 0 && t.elapsed() < 60000)
            QThread::msleep(20);
        c.killRunningStatement();
    });
    // given up, not waited out: the two minutes' timeout would fail with another message
    QString message;
    try {
        c.open();
    } catch (const db::ConnectFailed& e) {
        message = e.message();
    }
    hand.join();
    EXPECT_EQ(message, QStringLiteral("The connection was given up (127.0.0.1:%1)").arg(silent.port()));
    EXPECT_FALSE(c.isOpen());
}
