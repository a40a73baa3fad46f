/*
 * Builds a throwaway TLS-enabled database server for tests. In a temporary folder, openssl makes
 * two CAs and three server certificates. The constructor copies the valid pair to offered.pem and
 * offered-key.pem and starts the server through the clinic-server script on a free port, passing
 * those paths in the environment. offer() later swaps which pair sits under the offered names and
 * has the server reload them through exec(), which opens a plain root session on the same port.
 * Every outside program runs through runProgram, where an empty result means success. A detached
 * watcher and the destructor both stop the server, so it goes with the object or with the test
 * process.
 */
#include "support/tls_server.h"
#include "platform/db/connection.h"
#include "support/test_db.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

// The path is fixed at build time from the source tree, so tests find the script whatever their
// working directory.
const QString ServerScript = QStringLiteral(MIDRAS_SOURCE_DIR "/scripts/clinic-server");

// Runs a program in `dir`: empty when it succeeded, else what went wrong and what it said.
QString runProgram(const QString& dir, const QString& program, const QStringList& args,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // The wait is at most 240000 ms (four minutes), and success needs all three: the program
    // finished, it exited normally, and its exit code was 0.
    const bool ended = p.waitForFinished(240000);
    if (ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    // Only a program that is still running is killed. One that finished with an error needs
    // nothing more.
    if (!ended)
        p.kill();
    // The message is the command line, then "failed" or "timed out", then standard error followed
    // by standard output, both decoded in the local 8-bit encoding.
    return program + u' ' + args.join(u' ') + (ended ? QStringLiteral(" failed: ") : QStringLiteral(" timed out: "))
        + QString::fromLocal8Bit(p.readAllStandardError()) + QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The same; a failure fails the test with what it said.
bool run(const QString& dir, const QString& program, const QStringList& args,
         const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    const QString failed = runProgram(dir, program, args, env);
    if (!failed.isEmpty())
        ADD_FAILURE() << failed.toStdString();
    // True only when the program succeeded. Callers chain these results with &&, so the first
    // failing step stops the rest.
    return failed.isEmpty();
}

// An elliptic-curve key: quick to make, and taken by the server and the client library alike.
const QStringList NewKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

// A self-signed CA from one openssl req -x509 call writes name-key.pem, unencrypted because of
// -nodes, and name.pem, valid for two days.
bool makeCa(const QString& dir, const QString& name)
{
    return run(dir, QStringLiteral("openssl"),
               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + NewKey
                   + QStringList{QStringLiteral("-keyout"), name + QStringLiteral("-key.pem"), QStringLiteral("-out"),
                                 name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                 QStringLiteral("-subj"), QStringLiteral("/CN=midras test ") + name});
}

// The extension file marks the certificate as no CA and carries the given subjectAltName. Then
// openssl makes a key and signing request for commonName, and the CA named by `ca` signs it into
// name.pem.
bool makeServerCertificate(const QString& dir, const QString& name, const QString& ca, const QString& commonName,
                           const QString& altNames)
{
    QFile ext(QDir(dir).filePath(name + QStringLiteral(".ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write(("basicConstraints=CA:FALSE\nsubjectAltName=" + altNames + "\n").toUtf8());
    ext.close();
    // -CAcreateserial lets openssl create the CA's serial file when it is missing, so the first
    // certificate signed by a CA needs no setup.
    return run(dir, QStringLiteral("openssl"),
               QStringList{QStringLiteral("req"), QStringLiteral("-new")} + NewKey
                   + QStringList{QStringLiteral("-keyout"), name + QStringLiteral("-key.pem"), QStringLiteral("-out"),
                                 name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                                 QStringLiteral("/CN=") + commonName})
        && run(dir, QStringLiteral("openssl"),
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                QStringLiteral("-CA"), ca + QStringLiteral(".pem"), QStringLiteral("-CAkey"),
                ca + QStringLiteral("-key.pem"), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-extfile"), name + QStringLiteral(".ext"), QStringLiteral("-out"),
                name + QStringLiteral(".pem")});
}

// These names are the file-name bases both when the certificates are made and when they are
// offered, so the two always agree. The empty return is reached only for a value outside the enum.
QString certificateName(TlsServer::Certificate which)
{
    switch (which) {
    case TlsServer::Certificate::Valid:
        return QStringLiteral("valid");
    case TlsServer::Certificate::OtherCa:
        return QStringLiteral("other-ca-signed");
    case TlsServer::Certificate::WrongHost:
        return QStringLiteral("wrong-host");
    }
    return QString();
}

// The old target is removed first because QFile::copy does not overwrite an existing file. The
// result is that of the copy.
bool replaceFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

}   // namespace

TlsServer::TlsServer()
{
    const QString dir = dir_.path();
    // Valid and OtherCa carry the same names and differ only in their signer. WrongHost has the
    // right signer but names only another host. Each certificate gets its own fresh key.
    const bool made = dir_.isValid() && makeCa(dir, QStringLiteral("ca")) && makeCa(dir, QStringLiteral("other-ca"))
        && makeServerCertificate(dir, certificateName(Certificate::Valid), QStringLiteral("ca"),
                                 QStringLiteral("localhost"), QStringLiteral("IP:127.0.0.1,DNS:localhost"))
        && makeServerCertificate(dir, certificateName(Certificate::OtherCa), QStringLiteral("other-ca"),
                                 QStringLiteral("localhost"), QStringLiteral("IP:127.0.0.1,DNS:localhost"))
        && makeServerCertificate(dir, certificateName(Certificate::WrongHost), QStringLiteral("ca"),
                                 QStringLiteral("db.elsewhere.example"), QStringLiteral("DNS:db.elsewhere.example"));
    // With any certificate missing, no server is started and started() stays false.
    if (!made)
        return;
    // The valid pair is offered first, so the server starts with a certificate that clients can
    // verify against caFile().
    const QString valid = QDir(dir).filePath(certificateName(Certificate::Valid));
    if (!replaceFile(valid + QStringLiteral(".pem"), QDir(dir).filePath(QStringLiteral("offered.pem")))
        || !replaceFile(valid + QStringLiteral("-key.pem"), QDir(dir).filePath(QStringLiteral("offered-key.pem"))))
        return;
    // The server takes its certificate and key paths from these variables. They name the offered
    // copies, which offer() later replaces in place.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIDRAS_SERVER_SQL_MODE"), QString());
    env.insert(QStringLiteral("MIDRAS_SERVER_TLS_CERT"), QDir(dir).filePath(QStringLiteral("offered.pem")));
    env.insert(QStringLiteral("MIDRAS_SERVER_TLS_KEY"), QDir(dir).filePath(QStringLiteral("offered-key.pem")));
    // the free port can be taken by another test between the look and the server's start:
    // then another one is tried
    QString failed;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each try takes a new port. The watcher is bash with $0 "watch", $1 this process's pid,
        // $2 the script, $3 the folder and $4 the port. It polls the pid with kill -0 every 2
        // seconds, then stops the server and deletes the folder.
        port_ = testdb::closedPort();
        // a test killed on its timeout leaves no server behind: stopped once this process is gone
        QProcess::startDetached(QStringLiteral("bash"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 2; done; "
                                                "bash \"$2\" stop \"$3/server\" \"$4\" >/dev/null 2>&1; rm -rf \"$3\""),
                                 QStringLiteral("watch"), QString::number(QCoreApplication::applicationPid()),
                                 ServerScript, dir, QString::number(port_)});
        // The server keeps its files in a "server" subfolder of the temporary folder, under the
        // environment built above.
        failed = runProgram(dir, QStringLiteral("bash"),
                            {ServerScript, QStringLiteral("start"), QDir(dir).filePath(QStringLiteral("server")),
                             QString::number(port_)},
                            env);
        // Only a port clash, recognised by that phrase in the script's message, leads to another
        // try. Success or any other failure ends the loop.
        if (failed.isEmpty() || !failed.contains(QStringLiteral("is taken by another program")))
            break;
    }
    // After five clashes, failed still holds the last message, so started_ is false.
    started_ = failed.isEmpty();
    // the script's message carries the server's own log (the folder goes with the test)
    if (!started_)
        ADD_FAILURE() << failed.toStdString();
}

TlsServer::~TlsServer()
{
    // port_ is nonzero once any start was tried, so stop runs even after a failed start.
    // QTemporaryDir removes the folder after this body.
    if (port_)
        run(dir_.path(), QStringLiteral("bash"),
            {ServerScript, QStringLiteral("stop"), QDir(dir_.path()).filePath(QStringLiteral("server")),
             QString::number(port_)});
}

QString TlsServer::caFile() const
{
    return QDir(dir_.path()).filePath(QStringLiteral("ca.pem"));
}

QString TlsServer::otherCaFile() const
{
    return QDir(dir_.path()).filePath(QStringLiteral("other-ca.pem"));
}

void TlsServer::offer(Certificate which)
{
    const QDir dir(dir_.path());
    const QString name = certificateName(which);
    // ASSERT_TRUE returns from offer() at the first failed copy, so FLUSH SSL is sent only after
    // both the certificate and its key are in place.
    ASSERT_TRUE(replaceFile(dir.filePath(name + QStringLiteral(".pem")), dir.filePath(QStringLiteral("offered.pem"))));
    ASSERT_TRUE(
        replaceFile(dir.filePath(name + QStringLiteral("-key.pem")), dir.filePath(QStringLiteral("offered-key.pem"))));
    exec(QStringLiteral("FLUSH SSL"));
}

void TlsServer::exec(const QString& sql)
{
    db::Connection c;
    c.setServer(QStringLiteral("127.0.0.1"));
    c.setPort(port_);
    c.setUserName(QStringLiteral("root"));
    c.execute(sql);
}

}   // namespace testsupport
