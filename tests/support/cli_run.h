#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace catalog {
class Catalog;
}

namespace testsupport {

// What the command line did when run in this process.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs the command line in this process on `checks`, with standard output and error kept in
// files of `folder`.
CliRun runCli(const QStringList& args, const catalog::Catalog& checks, const QString& folder);

// What the program did when run as a user runs it.
struct ProgramRun {
    int status = -1;
    QByteArray out;
    QString err;
    bool crashed = false;   // ended by a signal
};

// Runs the built program in a process of its own, its settings folder `home`, without a
// credential store. With `fileSizeLimit` (bytes), its files may not grow past it, as
// `ulimit -f` sets it in a shell (SIGXFSZ left as the system has it).
ProgramRun runProgram(const QString& home, const QStringList& args, long long fileSizeLimit = -1);

}   // namespace testsupport
