// Encrypted sessions: the server's certificate decides whether a session is made, and every
// session the program opens for a connection asked to be encrypted is encrypted.
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/test_db.h"
#include "support/tls_server.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <errmsg.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using db::Connection;
using testsupport::TlsServer;

namespace {

// The value of the first row in `column` of a statement's answer.
QVariant one(Connection& c, const QString& sql, int column = 0)
{
    db::Query q(&c);
    q.setSql(sql);
    q.open();
    return q.value(0, column);
}

// The cipher of the session as the server sees it; empty for a plain session.
QString serverCipher(Connection& c)
{
    return one(c, QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"), 1).toString();
}

using Outcome = testsupport::ProgramRun;
using testsupport::runProgram;

QString writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

}   // namespace

// The CA file is looked at before anything is sent: one that is missing, a folder, a named pipe
// (never waited on) or no certificate at all is named with the reason, and no connect is tried
// (the port is closed, so a try would say "Can't connect").
TEST(Tls, ACaFileThatCannotBeUsedStopsBeforeConnecting)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.pem"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        QString path;
        QString reason;
    } cases[] = {
        {"missing", dir.filePath(QStringLiteral("none.pem")), QStringLiteral("No such file or directory")},
        {"a folder", dir.path(), QStringLiteral("folder")},
        {"a named pipe", fifo, QStringLiteral("named pipe")},
        {"no certificate", writeText(dir.filePath(QStringLiteral("key.pem")), "-----BEGIN PRIVATE KEY-----\n"),
         QStringLiteral("no certificate in PEM form")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const testsupport::ChildOutcome r = testsupport::runWithin(10, [&] {
            Connection c;
            c.setServer(QStringLiteral("127.0.0.1"));
            c.setPort(testdb::closedPort());
            c.setTlsCaFile(k.path);
            c.open();
        });
        EXPECT_FALSE(r.completed);
        EXPECT_TRUE(r.error.startsWith(QStringLiteral("The CA file %1 cannot be used: ").arg(k.path)))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(k.reason)) << r.error.toStdString();
    }

    // the command line: the same words on standard error, status 1; TLS without a CA file, or a
    // CA file without TLS, is wrong usage
    QTemporaryDir home;
    const QStringList to = {QStringLiteral("--check"),    QStringLiteral("monk-status"),
                            QStringLiteral("--server"),   QStringLiteral("127.0.0.1"),
                            QStringLiteral("--port"),     QString::number(testdb::closedPort()),
                            QStringLiteral("--user"),     QStringLiteral("u"),
                            QStringLiteral("--database"), QStringLiteral("d")};
    const QString missing = dir.filePath(QStringLiteral("none.pem"));
    Outcome o = runProgram(home.path(), to + QStringList{QStringLiteral("--tls"), QStringLiteral("--tls-ca"), missing});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, QStringLiteral("midras: The CA file %1 cannot be used: No such file or directory\n").arg(missing));
    o = runProgram(home.path(), to + QStringList{QStringLiteral("--tls")});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.contains(QStringLiteral("--tls needs --tls-ca FILE"))) << o.err.toStdString();
    o = runProgram(home.path(), to + QStringList{QStringLiteral("--tls-ca"), missing});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.contains(QStringLiteral("--tls-ca goes with --tls"))) << o.err.toStdString();
    // where the options would not reach every connection, they are refused rather than ignored
    o = runProgram(home.path(),
                   {QStringLiteral("--summary"), QStringLiteral("--servers"), missing, QStringLiteral("--tls")});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.contains(QStringLiteral("--tls does not go with --servers"))) << o.err.toStdString();
    o = runProgram(home.path(), {QStringLiteral("--history"), QStringLiteral("--tls-ca"), missing});
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.err.contains(QStringLiteral("--tls-ca does not go with --history"))) << o.err.toStdString();
}

// A session asked to be encrypted is made only with a server that speaks TLS and shows a
// certificate signed by the CA of the file, made out to the host connected to; the refusal
// carries the client library's reason, where it tried and the CA file. Not asked, a session
// with the same server stays plain, as the client library makes it.
TEST(Tls, TheServersCertificateDecides)
{
    ASSERT_TRUE(testdb::serverAvailable());
    TlsServer server;
    ASSERT_TRUE(server.started());
    const testdb::ClinicDb clinic(false, server.port());
    const struct {
        const char* what;
        TlsServer::Certificate offered;
        QString host;
        int port;   // 0: the TLS server
        QString caFile;   // empty: TLS not asked for
        QString refusal;   // empty: connects
    } cases[] = {
        {"valid, by address", TlsServer::Certificate::Valid, QStringLiteral("127.0.0.1"), 0, server.caFile(), {}},
        {"valid, by name", TlsServer::Certificate::Valid, QStringLiteral("localhost"), 0, server.caFile(), {}},
        {"not asked for", TlsServer::Certificate::Valid, QStringLiteral("127.0.0.1"), 0, QString(), {}},
        {"signed by another CA", TlsServer::Certificate::OtherCa, QStringLiteral("127.0.0.1"), 0, server.caFile(),
         QStringLiteral("unable to get local issuer certificate")},
        {"trusting another CA", TlsServer::Certificate::Valid, QStringLiteral("127.0.0.1"), 0, server.otherCaFile(),
         QStringLiteral("unable to get local issuer certificate")},
        {"made out to another host", TlsServer::Certificate::WrongHost, QStringLiteral("127.0.0.1"), 0, server.caFile(),
         QStringLiteral("Validation of SSL server certificate failed")},
        {"a server without TLS", TlsServer::Certificate::Valid, QStringLiteral("127.0.0.1"), testdb::port(),
         server.caFile(), QStringLiteral("the server does not support it")},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        server.offer(k.offered);
        Connection c;
        clinic.configure(c);
        c.setServer(k.host);
        c.setPort(k.port ? k.port : server.port());
        c.setTlsCaFile(k.caFile);
        if (k.refusal.isEmpty()) {
            ASSERT_NO_THROW(c.open());
            EXPECT_EQ(serverCipher(c).isEmpty(), k.caFile.isEmpty());
            continue;
        }
        try {
            c.open();
            ADD_FAILURE() << "connected";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), unsigned(CR_SSL_CONNECTION_ERROR));
            EXPECT_TRUE(e.message().contains(k.refusal)) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("(%1, CA file %2)").arg(c.address(), k.caFile)))
                << e.message().toStdString();
        }
        EXPECT_FALSE(c.isOpen());
    }
}

// The clinic's account, which the server lets in over TLS only: every session the program opens
// for it must be encrypted, or the server refuses it. A session made again after the server ended the idle
// one, ยกเลิก's second session, the command line (options and config.ini), the history store
// on a server and the clinics of --servers.
TEST(Tls, EverySessionOfTheProgramIsEncrypted)
{
    ASSERT_TRUE(testdb::serverAvailable());
    TlsServer server;
    ASSERT_TRUE(server.started());
    testdb::ClinicDb clinic(true, server.port());
    const QString user = clinic.user();
    clinic.exec(QStringLiteral("ALTER USER '%1'@'%' REQUIRE SSL; CREATE DATABASE store_%1; "
                               "GRANT SELECT, INSERT, CREATE ON store_%1.* TO '%1'@'%'")
                    .arg(user));
    const QString refused = QStringLiteral("Access denied for user '%1'").arg(user);
    auto c = clinic.connection();
    c->setTlsCaFile(server.caFile());
    const qlonglong first = one(*c, QStringLiteral("SELECT connection_id()")).toLongLong();
    // what TLS says on the socket between statements is no sign of a session ended
    EXPECT_EQ(one(*c, QStringLiteral("SELECT connection_id()")).toLongLong(), first);

    {
        SCOPED_TRACE("made again after the server ended the idle session");
        server.exec(QStringLiteral("KILL %1").arg(first));
        EXPECT_FALSE(serverCipher(*c).isEmpty());
        EXPECT_NE(one(*c, QStringLiteral("SELECT connection_id()")).toLongLong(), first);
    }
    {
        SCOPED_TRACE("ยกเลิก");
        QString cancelError;
        bool seen = false;
        std::thread hand([&] {
            seen = clinic.waitForStatement(QStringLiteral("SLEEP(60)"), QStringLiteral("User sleep"));
            cancelError = testdb::errorOf([&] { c->killRunningStatement(); });
        });
        bool stopped = false;
        try {
            // SLEEP ended early answers 1, or the statement fails; waited out, it answers 0
            stopped = one(*c, QStringLiteral("SELECT SLEEP(60)")).toInt() == 1;
        } catch (const std::exception&) {
            stopped = true;
        }
        hand.join();
        EXPECT_TRUE(seen);
        EXPECT_EQ(cancelError, QStringLiteral("<no error>"));
        EXPECT_TRUE(stopped);
    }

    // the command line, with the options and then with config.ini's keys
    QTemporaryDir home;
    const QString password = writeText(home.filePath(QStringLiteral("pw")), clinic.password().toUtf8() + "\n");
    const QStringList to = {QStringLiteral("--server"),        QStringLiteral("127.0.0.1"),
                            QStringLiteral("--port"),          QString::number(server.port()),
                            QStringLiteral("--database"),      clinic.name(),
                            QStringLiteral("--user"),          user,
                            QStringLiteral("--password-file"), password};
    const QStringList check = {QStringLiteral("--check"), QStringLiteral("monk-status")};
    Outcome o = runProgram(
        home.path(), check + to + QStringList{QStringLiteral("--tls"), QStringLiteral("--tls-ca"), server.caFile()});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    o = runProgram(home.path(), check + to);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains(refused)) << o.err.toStdString();
    o = runProgram(home.path(),
                   check + to + QStringList{QStringLiteral("--tls"), QStringLiteral("--tls-ca"), server.otherCaFile()});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.startsWith(QStringLiteral("midras: TLS/SSL error: unable to get local issuer certificate")))
        << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(server.otherCaFile())) << o.err.toStdString();

    // config.ini: the clinic and the history store on the server, each over TLS with a CA file
    // named relative to the folder of config.ini
    ASSERT_TRUE(QFile::copy(server.caFile(), home.filePath(QStringLiteral("clinic-ca.pem"))));
    const QString store = QStringLiteral("mysql://%1@127.0.0.1:%2/store_%1").arg(user).arg(server.port());
    writeText(home.filePath(QStringLiteral("config.ini")),
              QStringLiteral("[setting]\nserver=127.0.0.1\ndatabase=%1\nusername=%1\nport=%2\ntls=yes\n"
                             "tls-ca=clinic-ca.pem\n[history]\nstore=%3\npassword-file=pw\ntls=yes\n"
                             "tls-ca=clinic-ca.pem\n")
                  .arg(clinic.name())
                  .arg(server.port())
                  .arg(store)
                  .toUtf8());
    o = runProgram(home.path(), {QStringLiteral("--summary"), QStringLiteral("--password-file"), password});
    // counted (the audit sheets fail: no sample was drawn), and kept without a warning: its open
    // work came back from the store
    EXPECT_TRUE(
        QString::fromUtf8(o.out).contains(QRegularExpression(QStringLiteral("\nmonk-status,[^,]*,0,,0,0,0,0\r?\n"))))
        << o.out.toStdString();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    o = runProgram(home.path(),
                   {QStringLiteral("--history"), QStringLiteral("--check"), QStringLiteral("monk-status")});
    EXPECT_EQ(o.status, 0) << o.err.toStdString();
    EXPECT_EQ(o.out.count("monk-status"), 1) << o.out.toStdString();
    // --tls-ca stands in for the file's CA
    o = runProgram(home.path(),
                   check
                       + QStringList{QStringLiteral("--password-file"), password, QStringLiteral("--tls-ca"),
                                     server.otherCaFile()});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.err.contains(server.otherCaFile())) << o.err.toStdString();

    // --servers: a clinic whose section asks for TLS is counted; the same without is refused
    const QString section = QStringLiteral("server=127.0.0.1\nport=%1\ndatabase=%2\nusername=%2\n"
                                           "password-file=%3\n")
                                .arg(server.port())
                                .arg(clinic.name(), password);
    const QString clinics = writeText(home.filePath(QStringLiteral("clinics.ini")),
                                      (QStringLiteral("[encrypted]\n") + section
                                       + QStringLiteral("tls=yes\ntls-ca=%1\n[plain]\n").arg(server.caFile()) + section)
                                          .toUtf8());
    o = runProgram(home.path(), {QStringLiteral("--summary"), QStringLiteral("--servers"), clinics});
    EXPECT_EQ(o.status, 1);
    const QStringList lines = QString::fromUtf8(o.out).split(u'\n', Qt::SkipEmptyParts);
    const QStringList encrypted = lines.filter(QRegularExpression(QStringLiteral("^encrypted,")));
    const QStringList plain = lines.filter(QRegularExpression(QStringLiteral("^plain,")));
    EXPECT_GT(encrypted.size(), 1);
    EXPECT_TRUE(encrypted.filter(refused).isEmpty()) << o.out.toStdString();
    ASSERT_EQ(plain.size(), 1) << o.out.toStdString();
    EXPECT_TRUE(plain[0].contains(refused)) << o.out.toStdString();
}
