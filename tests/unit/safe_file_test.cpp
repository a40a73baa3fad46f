#include "platform/files/safe_file.h"
#include "platform/settings/connection_settings.h"
#include "platform/settings/ini_file.h"
#include "platform/xls/grid_export.h"
#include "platform/xls/text_export.h"
#include "support/child_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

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

grid::GridSnapshot snapshotOf(int rows, int width)
{
    grid::GridSnapshot s;
    s.captions = {QStringLiteral("ลำดับ"), QStringLiteral("ชื่อ")};
    for (int i = 0; i < rows; ++i)
        s.rows.append(grid::ShownRow{false, 0, {}, {i + 1, QString(width, QChar(0x0E01 + i % 40))}});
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
         [](const QString& p) { xls::writeSnapshot(snapshotOf(3, 5), p, xls::Format::Csv); }, "File too large"},
        {"large csv", 64 * 1024,
         [](const QString& p) { xls::writeSnapshot(snapshotOf(20000, 30), p, xls::Format::Csv); }, "File too large"},
        {"small xls", 100, [](const QString& p) { xls::writeSnapshot(snapshotOf(2, 5), p, xls::Format::Xls); },
         "File too large"},
        {"large xls", 256 * 1024,
         [](const QString& p) { xls::writeSnapshot(snapshotOf(30000, 20), p, xls::Format::Xls); }, "File too large"},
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
    settings::writeFile(fifo, data);
    reader.join();
    EXPECT_EQ(received, data);
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pipe")});

    // the machine's /dev/null stays a device, and a device's own error is reported
    settings::writeFile(QStringLiteral("/dev/null"), data);
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    try {
        settings::writeFile(QStringLiteral("/dev/full"), data);
        ADD_FAILURE() << "wrote to /dev/full";
    } catch (const settings::FileError& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("No space left on device"));
    }
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    EXPECT_THROW(settings::writeFile(dir.path(), data), settings::FileError);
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
    settings::writeFile(link, "new");
    EXPECT_EQ(readAll(path), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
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
