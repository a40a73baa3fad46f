/*
 * Test helpers that run a function in a forked child and report whether it returned or what it
 * threw, with the child first put under a lowered file-size limit, a seccomp filter that fails
 * chosen system calls, or an alarm. runInChild does the fork, the result pipe and the wait for all
 * three, and each public runner only supplies its own preparation step. FileSizeLimit lowers the
 * limit in this process itself and restores it on destruction. rerunAsUnprivilegedUser, when
 * running as root, runs the current test again as nobody through setpriv.
 */
#include "support/child_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <csignal>
#include <cstddef>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {
#if defined(__x86_64__)
// The filter compares seccomp_data.arch with this value, and a call made under any other
// architecture is allowed unchecked.
constexpr __u32 ThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr __u32 ThisArch = AUDIT_ARCH_AARCH64;
#else
#error "the seccomp filter of the tests knows x86-64 and AArch64"
#endif
}   // namespace

namespace {

// fn in a forked child prepared by `prepare`; what it threw comes back through a pipe.
ChildOutcome runInChild(const std::function<void()>& prepare, const std::function<void()>& fn)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // prepare runs in the child only, after the fork, so the limit, filter or alarm binds fn
        // and never the test process.
        prepare();
        QByteArray report;
        int status = 0;
        try {
            fn();
            report = "ok";
        } catch (const std::exception& e) {
            // Only std::exception is caught here; the "threw:" prefix is how the parent tells a
            // thrown error from any other output.
            report = QByteArray("threw:") + e.what();
            status = 1;
        }
        // a pipe is no file: a file-size limit does not apply to it
        (void)!::write(fds[1], report.constData(), size_t(report.size()));
        ::_exit(status);
    }
    ::close(fds[1]);
    QByteArray got;
    char buf[4096];
    // Reads until end of stream, which comes only once the child has exited, because the parent
    // has already closed its own write end; EINTR retries, any other error stops reading.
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
    // Completed needs a zero exit status and exactly "ok". For example, a child that _exit(3)s in
    // prepare leaves got empty and raw status 768, so the message reads "status 768 and said ''".
    out.completed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == "ok";
    // mid(6) drops the six characters of "threw:".
    if (got.startsWith("threw:"))
        out.error = QString::fromUtf8(got.mid(6));
    else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        out.error = QStringLiteral("the child did not end in time");
    else if (!out.completed)
        out.error =
            QStringLiteral("the child ended with status %1 and said '%2'").arg(status).arg(QString::fromUtf8(got));
    return out;
}

}   // namespace

ChildOutcome runWithFileSizeLimit(long long limitBytes, const std::function<void()>& fn)
{
    return runInChild(
        [limitBytes] {
            // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
            // child.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl { };
            ::getrlimit(RLIMIT_FSIZE, &rl);
            // Only the soft limit is lowered; the hard limit stays as it was.
            rl.rlim_cur = rlim_t(limitBytes);
            ::setrlimit(RLIMIT_FSIZE, &rl);
        },
        fn);
}

ChildOutcome runWithFailingCalls(std::initializer_list<long> calls, int error, const std::function<void()>& fn)
{
    // If the architecture matches, the filter jumps over the allow and loads the call number;
    // otherwise it allows.
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ThisArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const long call : calls) {
        // Each call adds a pair: on a match it falls into the errno return, otherwise it jumps
        // over it to the next pair or to the final allow.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 1));
        // Masking with SECCOMP_RET_DATA keeps only the low 16 bits of error.
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (__u32(error) & SECCOMP_RET_DATA)));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return runInChild(
        [&filter] {
            // filter is captured by reference, which holds because runInChild calls prepare before
            // it returns. The length field is an unsigned short.
            const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
            // An unprivileged process must set no_new_privs before it may install a filter; on
            // refusal the child exits with 3.
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
                || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
                (void)!::write(STDERR_FILENO, "seccomp filter refused\n", 23);
                ::_exit(3);
            }
        },
        fn);
}

ChildOutcome runWithin(int seconds, const std::function<void()>& fn)
{
    // alarm(0) sets no alarm, so zero seconds means no time limit.
    return runInChild([seconds] { ::alarm(unsigned(seconds)); }, fn);
}

FileSizeLimit::FileSizeLimit(long long limitBytes)
{
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl { };
    ::getrlimit(RLIMIT_FSIZE, &rl);
    // The old soft limit is kept as long long and cast back in the destructor, together with the
    // saved SIGXFSZ handler.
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
    // The filter "Suite.Name" makes the child run only the current test.
    const QString filter =
        QStringLiteral("%1.%2").arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    auto env = QProcessEnvironment::systemEnvironment();
    // The child gets /tmp for home and temporary files and no XDG_RUNTIME_DIR, so it does not work
    // in root's own folders.
    env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
             QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter});
    // Waits at most 120000 ms, two minutes.
    if (!p.waitForFinished(120000))
        ADD_FAILURE() << "the run as nobody did not end";
    const QByteArray out = p.readAll();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // Also requires exactly one passed test, so a filter that matched nothing and exited 0 still
    // fails.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
    return true;
}

}   // namespace testsupport
