#include "support/test_db.h"
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// The tests' own server script, on a port something else holds: the test server itself (which
// answers a ping as any server does) or a program that is no database server. It fails with
// the port in its message and starts nothing, and the other server goes on.
TEST(ClinicServerScript, APortAnotherServerHoldsIsAFailure)
{
    ASSERT_TRUE(testdb::serverAvailable());
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);

    const struct {
        const char* holder;
        int port;
    } cases[] = {{"the test server", testdb::port()}, {"a program that is no database server", ntohs(a.sin_port)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral(MIDRAS_SOURCE_DIR "/scripts/clinic-server"), QStringLiteral("start"), dir.path(),
                 QString::number(c.port)});
        ASSERT_TRUE(p.waitForFinished(180000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_NE(p.exitCode(), 0) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("started"))) << out.toStdString();
        EXPECT_TRUE(err.contains(QString::number(c.port))) << err.toStdString();

        p.start(QStringLiteral("bash"),
                {QStringLiteral(MIDRAS_SOURCE_DIR "/scripts/clinic-server"), QStringLiteral("status"), dir.path(),
                 QString::number(c.port)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("stopped"));
    }
    EXPECT_TRUE(testdb::serverAvailable());
    ::close(listener);
}
