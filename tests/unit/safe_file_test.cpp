#include "platform/export/formats.h"
#include "platform/export/text_export.h"
#include "platform/files/safe_file.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/ini_file.h"
#include "platform/xls/xls_writer.h"
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using testsupport::runWithFileSizeLimit;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

table::GridSnapshot snapshotOf(int rows, int width)
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("ลำดับ"), QStringLiteral("ชื่อ")};
    for (int i = 0; i < rows; ++i)
        s.rows.append(table::ShownRow{false, 0, {}, {i + 1, QString(width, QChar(0x0E01 + i % 40))}});
    return s;
}

}   // namespace

// A full disk, for real: the child may not grow a file past the limit. Each writer must say
// why, in the system's words, and leave the old file byte for byte, with no temporary file
// beside it, whether the new content is a little or a lot over the limit.
TEST(SafeFile, AFailedWriteOfAnySizeReportsTheReasonAndKeepsTheOldFile)
{
    const QByteArray old = QByteArray("the old export, ") + QByteArray(200, 'x');
    const struct {
        const char* name;
        long long limit;
        std::function<void(const QString& path)> write;
        const char* reason;
    } cases[] = {
        {"small csv over a tiny limit", 16,
         [](const QString& p) {
             output::exportSnapshot(snapshotOf(3, 5), p, *output::formatNamed(QStringLiteral("csv")));
         },
         "File too large"},
        {"large csv", 64 * 1024,
         [](const QString& p) {
             output::exportSnapshot(snapshotOf(20000, 30), p, *output::formatNamed(QStringLiteral("csv")));
         },
         "File too large"},
        {"small xls", 100,
         [](const QString& p) {
             output::exportSnapshot(snapshotOf(2, 5), p, *output::formatNamed(QStringLiteral("xls")));
         },
         "File too large"},
        {"large xls", 256 * 1024,
         [](const QString& p) {
             output::exportSnapshot(snapshotOf(30000, 20), p, *output::formatNamed(QStringLiteral("xls")));
         },
         "File too large"},
        {"config.ini key", 8,
         [](const QString& p) { settings::IniFile(p).writeString("setting", "server", "10.0.0.1"); }, "File too large"},
        {"connection settings", 8,
         [](const QString& p) {
             settings::saveConnectionSettings(p, {"10.0.0.1", "hosxp_pcu", "u", "pw", "3306"});
         },
         "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("target"));
        put(path, old);
        const auto outcome = runWithFileSizeLimit(c.limit, [&] { c.write(path); });
        EXPECT_FALSE(outcome.completed);
        EXPECT_TRUE(outcome.error.contains(QString::fromLatin1(c.reason))) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(QDir::toNativeSeparators(path))) << outcome.error.toStdString();
        EXPECT_FALSE(outcome.error.contains(QStringLiteral("Unknown error")));
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target")});

        // without the limit the same write goes through
        const auto free = runWithFileSizeLimit(RLIM_INFINITY, [&] { c.write(path); });
        EXPECT_TRUE(free.completed) << free.error.toStdString();
        EXPECT_NE(readAll(path), old);
    }
}

TEST(SafeFile, ADeviceOrPipeIsWrittenInPlaceAndAFolderRefused)
{
    QTemporaryDir dir;
    const QByteArray data = QByteArray("ลำดับ,ชื่อ\r\n") + QByteArray(200000, 'y');   // more than a pipe holds

    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            received = f.readAll();
    });
    files::writeFile(fifo, data);
    reader.join();
    EXPECT_EQ(received, data);
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pipe")});

    // the machine's /dev/null stays a device, and a device's own error is reported
    files::writeFile(QStringLiteral("/dev/null"), data);
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    try {
        files::writeFile(QStringLiteral("/dev/full"), data);
        ADD_FAILURE() << "wrote to /dev/full";
    } catch (const files::FileError& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("No space left on device"));
    }
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    EXPECT_THROW(files::writeFile(dir.path(), data), files::FileError);
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST(SafeFile, AReplacedFileKeepsItsPermissionsAndALinkStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    put(path, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const QString link = dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(path, link));
    files::writeFile(link, "new");
    EXPECT_EQ(readAll(path), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The kind of file a name stands for decides, never its spelling: under /dev/shm a file is a
// file, replaced whole or made anew; a link that points at nothing yet is written through, the
// file made where it points and the link kept.
TEST(SafeFile, WhatATargetIsDecidesHowItIsWritten)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/midras-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    QTemporaryDir elsewhere;
    const QByteArray data("ลำดับ,ชื่อ\r\n1,ก\r\n");
    const auto link = [](const QString& target, const QString& name) { EXPECT_TRUE(QFile::link(target, name)); };
    const struct {
        const char* what;
        std::function<void(const QDir&)> make;
        const char* given;
        QString written;   // relative to the folder, or absolute
        QStringList links;   // names that must still be links afterwards
    } cases[] = {
        {"a larger old file",
         [](const QDir& d) { put(d.filePath(QStringLiteral("x.csv")), QByteArray(5 << 20, 'o')); },
         "x.csv",
         QStringLiteral("x.csv"),
         {}},
        {"a new file", [](const QDir&) {}, "new.csv", QStringLiteral("new.csv"), {}},
        {"a link to nothing yet",
         [&](const QDir& d) { link(QStringLiteral("target.csv"), d.filePath(QStringLiteral("link.csv"))); },
         "link.csv",
         QStringLiteral("target.csv"),
         {QStringLiteral("link.csv")}},
        {"a chain of links ending at nothing",
         [&](const QDir& d) {
             link(QStringLiteral("b.csv"), d.filePath(QStringLiteral("a.csv")));
             link(QStringLiteral("c.csv"), d.filePath(QStringLiteral("b.csv")));
         },
         "a.csv",
         QStringLiteral("c.csv"),
         {QStringLiteral("a.csv"), QStringLiteral("b.csv")}},
        {"a link to nothing yet in another folder",
         [&](const QDir& d) {
             link(elsewhere.filePath(QStringLiteral("far.csv")), d.filePath(QStringLiteral("far-link.csv")));
         },
         "far-link.csv",
         elsewhere.filePath(QStringLiteral("far.csv")),
         {QStringLiteral("far-link.csv")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QDir dir(shm.path());
        c.make(dir);
        files::writeFile(dir.filePath(QString::fromUtf8(c.given)), data);
        EXPECT_EQ(readAll(dir.filePath(c.written)), data);
        for (const QString& name : c.links)
            EXPECT_TRUE(QFileInfo(dir.filePath(name)).isSymLink()) << name.toStdString();
        EXPECT_TRUE(dir.entryList(QDir::Files | QDir::Hidden | QDir::System).filter(QStringLiteral(".tmp")).isEmpty());
    }
}

// /dev/stdout while standard output is a file (`>> log`): written where the descriptor stands,
// after what is there, into the same file.
TEST(SafeFile, StandardOutputUnderAnotherNameIsWrittenAtItsDescriptor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    put(path, "head\n");
    struct stat before { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    const auto outcome = runWithFileSizeLimit(RLIM_INFINITY, [&] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
            throw std::runtime_error("cannot redirect standard output");
        files::writeFile(QStringLiteral("/dev/stdout"), "rows\n");
    });
    EXPECT_TRUE(outcome.completed) << outcome.error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("head\nrows\n"));
    struct stat after { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

// The disk reports the failure only when the file is synced (write-back of a failing disk):
// the kernel answers fsync with EIO. The new file is not put in place.
TEST(SafeFile, AFailedSyncIsAFailureAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("target"));
    put(path, "the old export");
    const auto outcome = testsupport::runWithFailingCalls({SYS_fsync, SYS_fdatasync}, EIO,
                                                          [&] { files::writeFile(path, "the new export"); });
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("Input/output error"))) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains(path)) << outcome.error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("the old export"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("target")});
}

// A password file or config.ini that is a named pipe with no writer: refused at once with
// the reason, never waited on; the next save keeps the pipe aside and writes a file.
TEST(SafeFile, ANamedPipeToReadIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("config.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* what;
        std::function<void()> read;
    } cases[] = {
        {"password file", [&] { settings::readPasswordFile(pipe); }},
        {"config.ini",
         [&] {
             const auto loaded = settings::loadConnectionSettings(pipe);
             if (loaded.unreadable)
                 throw std::runtime_error(loaded.problem.toStdString());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto outcome = testsupport::runWithin(10, c.read);
        EXPECT_FALSE(outcome.completed);
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("named pipe"))) << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(pipe)) << outcome.error.toStdString();
    }

    const auto saved = testsupport::runWithin(10, [&] {
        settings::saveConnectionSettings(pipe, {"10.0.0.1", "hosxp_pcu", "u", "pw", "3306"});
    });
    EXPECT_TRUE(saved.completed) << saved.error.toStdString();
    EXPECT_EQ(settings::loadConnectionSettings(pipe).values.server, QStringLiteral("10.0.0.1"));
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(pipe + QStringLiteral(".bak")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Permissions bind only an ordinary user: as root the test runs again as "nobody".
TEST(SafeFile, AnUnreadableConfigFileIsNamedAndKeptAsideAtTheNextSave)
{
    if (testsupport::rerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    // a config.ini that cannot be read: named with the reason, and kept aside at the next save
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    put(ini, "[setting]\nserver=10.0.0.9\n");
    QFile::setPermissions(ini, QFileDevice::WriteOwner);
    const auto loaded = settings::loadConnectionSettings(ini);
    EXPECT_TRUE(loaded.unreadable);
    EXPECT_TRUE(loaded.problem.contains(QDir::toNativeSeparators(ini))) << loaded.problem.toStdString();
    EXPECT_TRUE(loaded.problem.contains(QStringLiteral("Permission denied"))) << loaded.problem.toStdString();
    EXPECT_EQ(loaded.values.server, QStringLiteral("127.0.0.1"));
    settings::saveConnectionSettings(ini, {"10.0.0.1", "db", "u", "pw", "3306"});
    EXPECT_TRUE(QFile::exists(ini + QStringLiteral(".bak")));
    QFile::setPermissions(ini + QStringLiteral(".bak"), QFileDevice::ReadOwner);
    EXPECT_EQ(readAll(ini + QStringLiteral(".bak")), QByteArray("[setting]\nserver=10.0.0.9\n"));
    EXPECT_EQ(settings::loadConnectionSettings(ini).values.server, QStringLiteral("10.0.0.1"));
}
