#pragma once
#include "platform/db/waiter.h"
#include "support/qt_print.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace testdb {

// The private test server that scripts/test starts (env MIDRAS_TEST_HOST, MIDRAS_TEST_PORT,
// MIDRAS_TEST_USER; defaults 127.0.0.1, 33306, root). The admin account sets up fixtures and
// has no password; the program under test logs in with a clinic's own account (ClinicDb).
// With MIDRAS_TEST_SERVER=strict the second server, whose global sql_mode is MySQL 5.7/8.0's
// default (env MIDRAS_TEST_STRICT_PORT; default the first port + 10).
QString host();
int port();
bool strictServer();
// The ports of the three servers scripts/test starts, for tests that count clinics on several
// servers: the first (MIDRAS_TEST_PORT), the strict one, and a third in MariaDB's default mode
// (MIDRAS_TEST_THIRD_PORT; default the first port + 20).
QList<int> serverPorts();
QString adminUser();
// True when the server answers; db tests call GTEST_SKIP() otherwise only if
// MIDRAS_TEST_ALLOW_NO_SERVER is set, else they fail.
bool serverAvailable();

// A fresh clinic database (clinic/schema.sql, optionally clinic/codes.sql) under a unique name,
// dropped when the object dies; on the test server, or on the server at `serverPort`. It comes
// with an account of the same name, as a clinic makes for this program: a password and only the
// rights the README gives (read the clinic's tables, write the audit sample's table).
class ClinicDb {
public:
    explicit ClinicDb(bool withCodes = true, int serverPort = 0);
    ~ClinicDb();
    ClinicDb(const ClinicDb&) = delete;
    ClinicDb& operator=(const ClinicDb&) = delete;

    const QString& name() const { return name_; }
    const QString& user() const { return name_; }
    static QString password();
    int serverPort() const { return port_; }
    // Runs statements (Thai in UTF-8 source is fine: sent as TIS-620) on an admin connection.
    void exec(const QString& sql);
    // Sets the connection's server, port, the clinic account and its password, and database.
    // With `pinnedNow` ("2017-11-15 10:00:00"), now() is fixed on every connect of `c`.
    void configure(db::Connection& c, const QString& pinnedNow = {}) const;
    // The same with the server's admin account, for what a database administrator does.
    void configureAdmin(db::Connection& c) const;
    std::unique_ptr<db::Connection> adminConnection() const;
    // Gives the clinic's account more rights (`privileges` on `table`, or on every table), as a
    // clinic that did not follow the README may have.
    void grant(const QString& privileges, const QString& table = QStringLiteral("*"));
    // A new connection configured as above, closed; its statements waited for by `waiter`.
    std::unique_ptr<db::Connection> connection(const QString& pinnedNow = {}, const db::Waiter& waiter = {}) const;
    // Waits until a session on this clinic's database runs a statement whose text holds
    // `fragment` (as the server's process list shows it), in a state LIKE `state` when one is
    // given ("User sleep": inside SLEEP; "%lock%": waiting for a lock); the session's id, or 0
    // when none did in time (timeoutMs 0: look once). For tests that act on a running
    // statement: they wait for it, not for a guessed time. Safe to call from any thread (it
    // makes its own connection).
    qlonglong waitForStatement(const QString& fragment, const QString& state = {}, int timeoutMs = 120000) const;
    // Waits until no session on this clinic's database runs a statement whose text holds
    // `fragment`; false when one still does after `timeoutMs`.
    bool waitUntilStatementGone(const QString& fragment, int timeoutMs = 30000) const;
    // Fills it with the small demo clinic of `seed` (midras-demo-data), dated as if loaded on
    // `today` (2024-11-15); false when the generator fails.
    bool loadDemo(int seed, const QString& today) const;

private:
    QString name_;
    int port_;
    std::unique_ptr<db::Connection> admin_;
};

// A local port where nothing listens: one the system just gave out and took back.
int closedPort();

// The message of the DbError that `f` throws, or "<no error>".
QString errorOf(const std::function<void()>& f);

// "SET timestamp = UNIX_TIMESTAMP('<when>')" for Connection::setInitStatement.
QString pinClock(const QString& when);

}   // namespace testdb
