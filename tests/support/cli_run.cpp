/*
 * Runs the program's command line either inside this process, with standard output and error sent
 * to files and read back, or as the built binary in a process of its own. The second way uses its
 * own settings folder, has no credential store and can take an optional file-size limit.
 */
#include "support/cli_run.h"
#include "app/cli.h"
#include "catalog/catalog.h"
#include <QFile>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// One standard stream sent to a file while it lives.
class Redirect {
public:
    // Flushing before the dup makes output buffered so far go to the old target, and saved_ keeps
    // the old descriptor so finish can restore it.
    Redirect(int fd, const QString& path) : fd_(fd), path_(path)
    {
        fflush(nullptr);
        saved_ = dup(fd);
        const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, fd);
        ::close(file);
    }
    // Flushes, puts the old descriptor back, then reads what the file got; a file that cannot be
    // opened gives an empty string.
    QString finish()
    {
        fflush(nullptr);
        dup2(saved_, fd_);
        ::close(saved_);
        saved_ = -1;
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    ~Redirect()
    {
        // A Redirect that was never finished still restores its stream when it goes out of scope.
        if (saved_ >= 0)
            finish();
    }

private:
    int fd_;
    QString path_;
    int saved_ = -1;
};

}   // namespace

CliRun runCli(const QStringList& args, const catalog::Catalog& checks, const QString& folder)
{
    // argv[0] is "midras"; the byte arrays in bytes stay alive while argv points into them.
    QList<QByteArray> bytes{QByteArrayLiteral("midras")};
    for (const QString& a : args)
        bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    CliRun r;
    Redirect out(STDOUT_FILENO, folder + QStringLiteral("/stdout"));
    Redirect err(STDERR_FILENO, folder + QStringLiteral("/stderr"));
    // argc excludes the trailing null pointer, hence size minus one.
    r.status = app::runCommandLine(int(argv.size()) - 1, argv.data(), checks);
    r.err = err.finish();
    r.out = out.finish();
    return r;
}

ProgramRun runProgram(const QString& home, const QStringList& args, long long fileSizeLimit)
{
    QProcess p;
    if (fileSizeLimit >= 0)
        p.setChildProcessModifier([fileSizeLimit] {
            // Unlike runWithFileSizeLimit, SIGXFSZ is set to its default here, so a write past the
            // limit ends the program by signal and crashed is true.
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit rl { };
            ::getrlimit(RLIMIT_FSIZE, &rl);
            rl.rlim_cur = rlim_t(fileSizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &rl);
        });
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIDRAS_HOME"), home);
    env.insert(QStringLiteral("MIDRAS_NO_KEYCHAIN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIDRAS_BINARY_DIR "/midras"), args);
    // Waits at most 180000 ms, three minutes.
    p.waitForFinished(180000);
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()),
            p.exitStatus() == QProcess::CrashExit};
}

}   // namespace testsupport
