#include "support/child_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ChildOutcome runWithFileSizeLimit(long long limitBytes, const std::function<void()>& fn)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl { };
        ::getrlimit(RLIMIT_FSIZE, &rl);
        rl.rlim_cur = rlim_t(limitBytes);
        ::setrlimit(RLIMIT_FSIZE, &rl);
        QByteArray report;
        int status = 0;
        try {
            fn();
            report = "ok";
        } catch (const std::exception& e) {
            report = QByteArray("threw:") + e.what();
            status = 1;
        }
        // a pipe is no file: the limit does not apply to it
        (void)!::write(fds[1], report.constData(), size_t(report.size()));
        ::_exit(status);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        got.append(buf, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildOutcome out;
    out.completed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == "ok";
    if (got.startsWith("threw:"))
        out.error = QString::fromUtf8(got.mid(6));
    else if (!out.completed)
        out.error =
            QStringLiteral("the child ended with status %1 and said '%2'").arg(status).arg(QString::fromUtf8(got));
    return out;
}

FileSizeLimit::FileSizeLimit(long long limitBytes)
{
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl { };
    ::getrlimit(RLIMIT_FSIZE, &rl);
    oldSoft_ = (long long)rl.rlim_cur;
    rl.rlim_cur = rlim_t(limitBytes);
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit rl { };
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = rlim_t(oldSoft_);
    ::setrlimit(RLIMIT_FSIZE, &rl);
    std::signal(SIGXFSZ, oldHandler_);
}

bool rerunAsUnprivilegedUser()
{
    if (::geteuid() != 0)
        return false;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
             QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter});
    if (!p.waitForFinished(120000))
        ADD_FAILURE() << "the run as nobody did not end";
    const QByteArray out = p.readAll();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
    return true;
}

}   // namespace testsupport
