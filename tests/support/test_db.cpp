/*
 * Locates the test database servers from the environment and builds throwaway clinic databases on
 * them for tests. A ClinicDb keeps an admin connection for its whole life. Through it, the
 * ClinicDb creates a uniquely named database with the clinic schema and an account of the same
 * name with restricted rights, and it drops both when destroyed. Connections for the program's own
 * code are configured with that account; admin connections use the server's admin user with no
 * password. The helpers at the end poll the server's process list, so tests can wait for a
 * statement to start or finish in another session.
 */
#include "support/test_db.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testdb {
namespace {

QString readFile(const QString& path)
{
    QFile f(path);
    // It throws rather than returning empty text, so a missing schema file stops the fixture
    // instead of loading nothing.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    return QString::fromUtf8(f.readAll());
}

void configureServer(db::Connection& c, int serverPort = 0)
{
    c.setServer(host());
    // A port of 0 means the default test server.
    c.setPort(serverPort ? serverPort : port());
    c.setUserName(adminUser());
    c.setPassword(QString());
}

}   // namespace

QString host()
{
    const QString h = qEnvironmentVariable("MIDRAS_TEST_HOST");
    return h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
}

bool strictServer()
{
    return qEnvironmentVariable("MIDRAS_TEST_SERVER") == QLatin1String("strict");
}

int port()
{
    bool ok = false;
    int p = qEnvironmentVariable("MIDRAS_TEST_PORT").toInt(&ok);
    if (!ok)
        p = 33306;
    if (strictServer()) {
        const int strict = qEnvironmentVariable("MIDRAS_TEST_STRICT_PORT").toInt(&ok);
        // Example: with no port set the base is 33306, so a strict run without its own port goes
        // to 33316.
        return ok ? strict : p + 10;
    }
    return p;
}

QList<int> serverPorts()
{
    bool ok = false;
    int first = qEnvironmentVariable("MIDRAS_TEST_PORT").toInt(&ok);
    if (!ok)
        first = 33306;
    int strict = qEnvironmentVariable("MIDRAS_TEST_STRICT_PORT").toInt(&ok);
    if (!ok)
        strict = first + 10;
    int third = qEnvironmentVariable("MIDRAS_TEST_THIRD_PORT").toInt(&ok);
    if (!ok)
        third = first + 20;
    // With no variables set this gives 33306, 33316 and 33326.
    return {first, strict, third};
}

QString adminUser()
{
    const QString u = qEnvironmentVariable("MIDRAS_TEST_USER");
    return u.isEmpty() ? QStringLiteral("root") : u;
}

bool serverAvailable()
{
    // The connection has a three-second limit; only a DbError counts as no server, and any other
    // exception reaches the caller.
    db::Connection c;
    configureServer(c);
    c.setConnectTimeout(3);
    try {
        c.open();
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

QString pinClock(const QString& when)
{
    // SET timestamp fixes what NOW() and similar functions return for the session; `when` is
    // inserted as given.
    return QStringLiteral("SET timestamp = UNIX_TIMESTAMP('%1')").arg(when);
}

ClinicDb::ClinicDb(bool withCodes, int serverPort)
    : port_(serverPort ? serverPort : port()), admin_(std::make_unique<db::Connection>())
{
    // The name is built from the clock's milliseconds modulo 10^8 and a random number below a
    // million, so separate runs and parallel tests get distinct names. For example, milliseconds
    // ending in 12345678 and a draw of 42 give t_12345678_42. The name holds only a letter, digits
    // and underscores, and it is used unquoted in the statements below.
    name_ = QStringLiteral("t_%1_%2")
                .arg(QDateTime::currentMSecsSinceEpoch() % 100000000)
                .arg(QRandomGenerator::global()->bounded(1000000));
    configureServer(*admin_, port_);
    // The clinic's rows load as on a server in MariaDB's default mode, whatever the test
    // server's mode: only the program's own sessions meet the stricter one.
    admin_->execute(QStringLiteral("SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
                                   "NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION'"));
    admin_->execute(
        QStringLiteral("CREATE DATABASE %1 DEFAULT CHARACTER SET tis620 COLLATE tis620_thai_ci").arg(name_));
    // USE switches the session that is already open; setDatabase also records the name on the
    // connection object.
    admin_->execute(QStringLiteral("USE %1").arg(name_));
    admin_->setDatabase(name_);
    admin_->execute(readFile(QStringLiteral(MIDRAS_SOURCE_DIR "/clinic/schema.sql")));
    if (withCodes)
        admin_->execute(readFile(QStringLiteral(MIDRAS_SOURCE_DIR "/clinic/codes.sql")));
    // Dropping the account first lets CREATE USER succeed when an account of that name exists. The
    // account may read every table but may only create, drop, insert into or alter the audit
    // tables; the old table gets no ALTER.
    admin_->execute(QStringLiteral("DROP USER IF EXISTS '%1'@'%'; CREATE USER '%1'@'%' IDENTIFIED BY '%2';"
                                   " GRANT SELECT ON %1.* TO '%1'@'%';"
                                   " GRANT CREATE, DROP, INSERT, ALTER ON %1.result_audit_ruvo TO '%1'@'%';"
                                   " GRANT CREATE, DROP, INSERT, ALTER ON %1.result_audit_ruvo_new TO '%1'@'%';"
                                   " GRANT CREATE, DROP, INSERT ON %1.result_audit_ruvo_old TO '%1'@'%'")
                        .arg(name_, password()));
}

QString ClinicDb::password()
{
    return QStringLiteral("Pcu-2560!");
}

ClinicDb::~ClinicDb()
{
    try {
        // All errors are swallowed because a destructor must not throw; a drop that fails leaves
        // the database and the account on the server.
        admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1; DROP USER IF EXISTS '%1'@'%'").arg(name_));
    } catch (...) {
    }
}

bool ClinicDb::loadDemo(int seed, const QString& today) const
{
    QProcess gen;
    // The generator loads the data with the admin account, on this clinic's server and database.
    gen.start(QStringLiteral(MIDRAS_BINARY_DIR "/midras-demo-data"),
              {QStringLiteral("--scale"), QStringLiteral("small"), QStringLiteral("--seed"), QString::number(seed),
               QStringLiteral("--today"), today, QStringLiteral("--load"), QStringLiteral("--database"), name_,
               QStringLiteral("--host"), host(), QStringLiteral("--port"), QString::number(port_),
               QStringLiteral("--user"), adminUser()});
    // The result is true only if the process ends within 240 s with a normal exit and exit code 0;
    // a generator that fails to start also gives false.
    return gen.waitForFinished(240000) && gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0;
}

void ClinicDb::exec(const QString& sql)
{
    admin_->execute(sql);
}

void ClinicDb::configure(db::Connection& c, const QString& pinnedNow) const
{
    configureServer(c, port_);
    c.setUserName(user());
    c.setPassword(password());
    c.setDatabase(name_);
    // An empty pinnedNow sets an empty init statement, which clears any pin left from an earlier
    // configure of the same connection.
    c.setInitStatement(pinnedNow.isEmpty() ? QString() : pinClock(pinnedNow));
}

void ClinicDb::configureAdmin(db::Connection& c) const
{
    configureServer(c, port_);
    c.setDatabase(name_);
}

std::unique_ptr<db::Connection> ClinicDb::adminConnection() const
{
    auto c = std::make_unique<db::Connection>();
    configureAdmin(*c);
    return c;
}

void ClinicDb::grant(const QString& privileges, const QString& table)
{
    // With the default table "*" this grants on name.*, every table of the clinic; privileges go
    // in as written.
    exec(QStringLiteral("GRANT %1 ON %2.%3 TO '%2'@'%'").arg(privileges, name_, table));
}

std::unique_ptr<db::Connection> ClinicDb::connection(const QString& pinnedNow, const db::Waiter& waiter) const
{
    // The connection is returned configured but not opened.
    auto c = std::make_unique<db::Connection>(waiter);
    configure(*c, pinnedNow);
    return c;
}

int closedPort()
{
    // Binding to port 0 makes the system choose a free port. The port is read back and the socket
    // closed, so nothing listens there afterwards. If any step fails, the function returns 1.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 1;
    close(fd);
    return ntohs(a.sin_port);
}

QString errorOf(const std::function<void()>& f)
{
    try {
        // Only DbError is caught; any other exception leaves the function.
        f();
    } catch (const db::DbError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

namespace {

// The ids of the sessions on `database` that run a statement holding `fragment`, in a state
// LIKE `state` when one is given.
QList<qlonglong> sessionsRunning(db::Connection& c, const QString& database, const QString& fragment,
                                 const QString& state)
{
    db::Query q(&c);
    // CONNECTION_ID() excludes this query's own session, whose text also holds the fragment. An
    // empty state makes the last test true, so any state matches. Single quotes in fragment and
    // state are escaped.
    q.setSql(QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST"
                            " WHERE DB = '%1' AND COMMAND = 'Query' AND ID <> CONNECTION_ID()"
                            " AND LOCATE('%2', INFO) > 0 AND ('%3' = '' OR STATE LIKE '%3')")
                 .arg(database, c.escape(fragment, QLatin1Char('\'')), c.escape(state, QLatin1Char('\''))));
    q.open();
    QList<qlonglong> ids;
    for (int r = 0; r < q.recordCount(); ++r)
        ids << q.value(r, 0).toLongLong();
    return ids;
}

}   // namespace

qlonglong ClinicDb::waitForStatement(const QString& fragment, const QString& state, int timeoutMs) const
{
    auto c = adminConnection();
    QElapsedTimer t;
    t.start();
    // With timeoutMs 0, the first look is also the last, since elapsed() is already at least 0.
    for (;;) {
        if (const QList<qlonglong> ids = sessionsRunning(*c, name_, fragment, state); !ids.isEmpty())
            return ids.first();
        if (t.elapsed() >= timeoutMs)
            return 0;
        QThread::msleep(20);
    }
}

bool ClinicDb::waitUntilStatementGone(const QString& fragment, int timeoutMs) const
{
    auto c = adminConnection();
    QElapsedTimer t;
    t.start();
    // Looks every 50 ms on its own connection, and returns true at once if nothing matching runs.
    while (!sessionsRunning(*c, name_, fragment, {}).isEmpty()) {
        if (t.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

}   // namespace testdb
