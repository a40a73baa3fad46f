#include "platform/settings/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace settings {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileError cannotCreate(const QString& path, const QString& reason)
{
    return FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(native(path), reason), reason);
}

FileError cannotWrite(const QString& path, const QString& reason)
{
    return FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(native(path), reason), reason);
}

#ifndef Q_OS_WIN
// Every byte or the errno of the failure (0 when all went out).
int writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

// A device or pipe: written in place. Closing is checked too, as some devices report late.
void writeThrough(const QString& path, const QByteArray& data)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw cannotCreate(path, systemReason(errno));
    int err = writeAll(fd, data.constData(), data.size());
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err)
        throw cannotWrite(path, systemReason(err));
}

void replaceAtomically(const QString& path, const QByteArray& data, const struct stat* old)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    const mode_t mode = old ? (old->st_mode & 07777) : 0666;   // the umask trims a new one
    QString temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = QStringLiteral("%1/.%2.%3.tmp")
                   .arg(dir, info.fileName())
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || attempt > 100))
            throw cannotCreate(path, systemReason(errno));
    }
    const QByteArray tempName = QFile::encodeName(temp);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tempName.constData());
        throw cannotWrite(path, systemReason(err));
    };
    if (old && ::fchmod(fd, mode) != 0 && errno != EPERM)
        fail(errno);
    if (const int err = writeAll(fd, data.constData(), data.size()))
        fail(err);
    if (::fsync(fd) != 0 && errno != EINVAL)
        fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        throw cannotWrite(path, systemReason(err));
    }
    if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        throw cannotWrite(path, systemReason(err));
    }
    // the rename itself reaches the disk with the folder
    const int dfd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}
#endif

}   // namespace

QString systemReason(int errorNumber)
{
    const char* text = std::strerror(errorNumber);
    if (text && *text)
        return QString::fromLocal8Bit(text);
    return QStringLiteral("System error %1").arg(errorNumber);
}

void checkTarget(const QString& path)
{
    if (path.isEmpty())
        throw cannotCreate(path, QStringLiteral("No file name was given."));
    if (path == QLatin1String("-"))
        return;
    const QFileInfo info(path);
    if (info.isDir())
        throw cannotCreate(path, QStringLiteral("A folder of that name is in the way."));
    if (!info.absoluteDir().exists())
        throw cannotCreate(path, QStringLiteral("The folder \"%1\" does not exist.").arg(native(info.absolutePath())));
}

void writeStandardOutput(const QByteArray& data)
{
    fflush(stdout);   // anything printed through stdio goes first
#ifdef Q_OS_WIN
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(data) != data.size() || !out.flush())
        throw FileError(QStringLiteral("Cannot write to standard output. %1").arg(out.errorString()),
                        out.errorString());
#else
    if (const int err = writeAll(STDOUT_FILENO, data.constData(), data.size())) {
        const QString reason = systemReason(err);
        const QString message = QStringLiteral("Cannot write to standard output. %1").arg(reason);
        if (err == EPIPE)
            throw BrokenPipe(message, reason);
        throw FileError(message, reason);
    }
#endif
}

void writeFile(const QString& givenPath, const QByteArray& data)
{
    checkTarget(givenPath);
    // a link is followed: the file it points at is replaced, the link stays
    const QFileInfo given(givenPath);
    const QString path = given.isSymLink() && given.exists() ? given.canonicalFilePath() : givenPath;
    if (path == QLatin1String("-")) {
        writeStandardOutput(data);
        return;
    }
#ifdef Q_OS_WIN
    // Windows keeps no device or pipe under an ordinary file name; QSaveFile renames with
    // the rights of the folder. Its commit() does not see a failed buffered write, so every
    // write and the flush are checked here.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(path, file.errorString());
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw cannotWrite(path, reason);
    }
    if (!file.commit())
        throw cannotWrite(path, file.errorString());
#else
    // /dev/stdout and its kind stand for a descriptor the caller already holds (a shell's
    // redirection): written through, never replaced by what the link happens to point at
    if (givenPath.startsWith(QLatin1String("/dev/"))) {
        writeThrough(givenPath, data);
        return;
    }
    struct stat st { };
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw cannotCreate(path, QStringLiteral("A folder of that name is in the way."));
        if (!S_ISREG(st.st_mode)) {
            writeThrough(path, data);
            return;
        }
        replaceAtomically(path, data, &st);
    } else {
        replaceAtomically(path, data, nullptr);
    }
#endif
}

}   // namespace settings
