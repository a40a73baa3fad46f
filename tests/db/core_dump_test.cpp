#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray procFile(qint64 pid, const char* name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The owner of /proc/PID/status: the process's user while it may be dumped, root once it may not.
uid_t procOwner(qint64 pid)
{
    struct stat st { };
    return ::stat(QStringLiteral("/proc/%1/status").arg(pid).toLocal8Bit().constData(), &st) == 0 ? st.st_uid
                                                                                                  : uid_t(-1);
}

// "Max core file size  0  0  bytes" -> {"0", "0"}
QList<QByteArray> coreLimits(qint64 pid)
{
    for (const QByteArray& line : procFile(pid, "limits").split('\n'))
        if (line.startsWith("Max core file size"))
            return line.mid(int(qstrlen("Max core file size"))).simplified().split(' ').mid(0, 2);
    return {};
}

}   // namespace

// The program may hold a password from its first moments (the dialog, a password file, the
// store), so no core dump may be made of it: in a window and on the command line, the kernel
// gives the program's /proc files to root (it may not be dumped) and the core limit is 0.
// An ordinary user is needed to see the difference: as root the program runs as "nobody".
TEST(CoreDumps, TheRunningProgramCannotBeDumped)
{
    // a server that takes the connection and never answers: the run waits, its password read
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const bool root = ::geteuid() == 0;
    const QString password = home.filePath(QStringLiteral("pw"));
    {
        QFile f(password);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("secret\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(password).constData(), 0600), 0);
    if (root) {
        ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0777), 0);
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(password).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    const struct {
        const char* what;
        QStringList args;
    } cases[] = {
        {"the window", {}},
        {"the command line",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--server"),
          QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(ntohs(a.sin_port)),
          QStringLiteral("--password-file"), password}},
    };
    const QString program = QStringLiteral(MIDRAS_BINARY_DIR "/midras");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIDRAS_HOME"), home.path());
        env.insert(QStringLiteral("MIDRAS_NO_KEYCHAIN"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (root) {
            env.insert(QStringLiteral("HOME"), home.path());
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        }
        p.setProcessEnvironment(env);
        if (root)
            p.start(QStringLiteral("setpriv"),
                    QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                QStringLiteral("--clear-groups"), program}
                        + c.args);
        else
            p.start(program, c.args);
        ASSERT_TRUE(p.waitForStarted());
        const qint64 pid = p.processId();
        // once the program itself runs (not the fork before it, nor setpriv), its user owns
        // its /proc files until it makes itself non-dumpable
        QElapsedTimer t;
        t.start();
        while (procFile(pid, "comm").trimmed() != "midras" && t.elapsed() < 10000)
            QThread::msleep(5);
        ASSERT_EQ(procFile(pid, "comm").trimmed(), QByteArray("midras"));
        while (procOwner(pid) != 0 && t.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_EQ(procOwner(pid), 0u) << "the program may be dumped";
        EXPECT_EQ(coreLimits(pid), (QList<QByteArray>{"0", "0"}));
        EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
        p.kill();
        p.waitForFinished();
    }
    ::close(listener);
}
