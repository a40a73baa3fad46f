/*
 * Writes files so that a failed write leaves the old contents in place, opens only regular files
 * for reading, and keeps scratch data in files no other process can open. On POSIX, the OutputFile
 * constructor decides what a name refers to: standard output, another name for the program's own
 * stdout or stderr, a device or pipe written in place, or a regular or new file. That last case is
 * replaced through a temporary file beside it, which commit() syncs, closes and renames. On
 * Windows, QSaveFile does the replacing. Calls go constructor, any number of writes, then one
 * commit; without a commit the destructor discards the temporary. ScratchFile appends to a file
 * that has no name or loses it at once, and copyTo streams ranges of it into an OutputFile.
 */
#include "platform/files/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <QSaveFile>
#include <QTemporaryFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileError cannotCreate(const QString& path, const QString& reason)
{
    // The message names the path in the platform's separators, and FileError also keeps the bare
    // reason so callers can show it alone.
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
        // Each call asks for at most 1<<30 bytes. A partial write advances data and size and
        // loops, so 3 GiB takes at least three calls.
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
        if (n < 0) {
            // An interrupted call is retried instead of reported.
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that moves no bytes would loop forever, so it is reported as EIO.
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

#endif

}   // namespace

QString systemReason(int errorNumber)
{
    // A null or empty text falls back to a numbered one, such as "System error 1234", so the
    // result is never empty.
    const char* text = std::strerror(errorNumber);
    if (text && *text)
        return QString::fromLocal8Bit(text);
    return QStringLiteral("System error %1").arg(errorNumber);
}

namespace {

#ifndef Q_OS_WIN
QString notRegular(mode_t mode)
{
    // Anything that is not a folder, FIFO or socket reaches the last line, so character and block
    // devices both get the device text.
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is a device, not a regular file");
}
#endif

}   // namespace

QString openToRead(QFile& file, const QString& path)
{
#ifdef Q_OS_WIN
    // QFileInfo follows links. A name that does not exist passes this check, and the open then
    // reports the system's error.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return info.isDir() ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
#else
    // opened without waiting (a pipe with no writer would hold the open), then looked at
    int fd;
    // The open is retried while a signal interrupts it.
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return systemReason(errno);
    struct stat st { };
    // The descriptor is checked with fstat rather than the name with stat, so the file that was
    // checked is the one that will be read even if the name changes meanwhile.
    if (::fstat(fd, &st) != 0) {
        const QString reason = systemReason(errno);
        ::close(fd);
        return reason;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(st.st_mode);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    // With AutoCloseHandle, QFile closes the descriptor when it closes. If QFile cannot take it,
    // it is closed here so it does not leak.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    // An empty reason tells the caller the file is open.
    return QString();
#endif
}

void checkTarget(const QString& path)
{
    // An empty name is refused first. "-" means standard output and needs no folder.
    if (path.isEmpty())
        throw cannotCreate(path, QStringLiteral("No file name was given."));
    if (path == QLatin1String("-"))
        return;
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder is refused too. A relative name is resolved
    // against the current folder: "out/a.txt" needs "out" to exist.
    if (info.isDir())
        throw cannotCreate(path, QStringLiteral("A folder of that name is in the way."));
    if (!info.absoluteDir().exists())
        throw cannotCreate(path, QStringLiteral("The folder \"%1\" does not exist.").arg(native(info.absolutePath())));
}

namespace {

// Only the POSIX OutputFile::fail calls this, hence maybe_unused. EPIPE becomes BrokenPipe so
// callers can tell a reader that went away from other failures.
[[maybe_unused]] [[noreturn]] void throwStandardOutputError(int err)
{
    const QString reason = systemReason(err);
    const QString message = QStringLiteral("Cannot write to standard output. %1").arg(reason);
    if (err == EPIPE)
        throw BrokenPipe(message, reason);
    throw FileError(message, reason);
}

}   // namespace

void writeStandardOutput(const QByteArray& data)
{
    // One-shot form: construct, write, commit. If write or commit throws, the destructor discards
    // what was written and the old file stays as it was.
    OutputFile out(QStringLiteral("-"));
    out.write(data.constData(), data.size());
    out.commit();
}

void writeFile(const QString& path, const QByteArray& data)
{
    OutputFile out(path);
    out.write(data.constData(), data.size());
    out.commit();
}

#ifdef Q_OS_WIN
// Windows keeps no device or pipe under an ordinary file name; QSaveFile renames with the
// rights of the folder. Its commit() does not see a failed buffered write, so every write
// and the flush are checked here.
struct OutputFile::Private {
    QString path;
    QFile standardOutput;
    QSaveFile file;
    bool toStandardOutput = false;
};

OutputFile::OutputFile(const QString& givenPath) : d(std::make_unique<Private>())
{
    checkTarget(givenPath);
    const QFileInfo given(givenPath);
    // A link that resolves is replaced through its canonical target, so QSaveFile replaces the
    // file and leaves the link itself in place. A dangling link keeps the given name.
    d->path = given.isSymLink() && given.exists() ? given.canonicalFilePath() : givenPath;
    d->toStandardOutput = d->path == QLatin1String("-");
    if (d->toStandardOutput) {
        // C stdio buffers are flushed first so earlier printf output comes out before what QFile
        // writes to the same stream.
        fflush(stdout);
        if (!d->standardOutput.open(stdout, QIODevice::WriteOnly))
            throw FileError(QStringLiteral("Cannot write to standard output. %1").arg(d->standardOutput.errorString()),
                            d->standardOutput.errorString());
        return;
    }
    d->file.setFileName(d->path);
    if (!d->file.open(QIODevice::WriteOnly))
        throw cannotCreate(d->path, d->file.errorString());
}

OutputFile::~OutputFile()
{
    // Without a commit the temporary is discarded and the target is untouched.
    if (!d->toStandardOutput && d->file.isOpen())
        d->file.cancelWriting();
}

void OutputFile::write(const char* data, qint64 size)
{
    if (d->toStandardOutput) {
        // Standard output is flushed after every write so a failure shows up at this call rather
        // than later.
        if (d->standardOutput.write(data, size) != size || !d->standardOutput.flush())
            throw FileError(QStringLiteral("Cannot write to standard output. %1").arg(d->standardOutput.errorString()),
                            d->standardOutput.errorString());
        return;
    }
    if (d->file.write(data, size) != size) {
        const QString reason = d->file.errorString();
        d->file.cancelWriting();
        throw cannotWrite(d->path, reason);
    }
}

void OutputFile::commit()
{
    if (d->toStandardOutput)
        return;
    if (!d->file.flush()) {
        const QString reason = d->file.errorString();
        d->file.cancelWriting();
        throw cannotWrite(d->path, reason);
    }
    if (!d->file.commit())
        throw cannotWrite(d->path, d->file.errorString());
}
#else
struct OutputFile::Private {
    // StandardOutput writes to STDOUT_FILENO without owning it. Through owns a descriptor to a
    // device, a pipe, or a duplicate of stdout or stderr, all written in place. Replace owns a
    // descriptor to a temporary file that commit renames over path.
    enum Kind { StandardOutput, Through, Replace } kind = Replace;
    QString path;   // the file the messages name
    QByteArray tempName;   // Replace: the temporary file beside it
    // The folder of path, synced after the rename so the new name reaches the disk.
    QString dir;
    // Set to -1 once commit has taken the descriptor; later write and commit calls treat that as
    // closed.
    int fd = -1;
    // Set by fail(), so any write after a failure is refused instead of leaving a gap in the
    // output.
    bool failed = false;
};

namespace {

bool sameFile(const struct stat& a, int fd)
{
    struct stat b { };
    // Equal device and inode numbers mean the same file whatever names reach it. A failing fstat,
    // such as on a closed descriptor, counts as not the same.
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a chain of symbolic links ends at, when its last link points at nothing: the file
// to create there. Empty when `path` is no dangling link.
QString danglingLinkTarget(const QString& path)
{
    QString at = path;
    // At most 40 links are followed, so a loop of links ends with an empty result instead of
    // spinning.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st { };
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0)
            return hops == 0 ? QString() : at;
        if (!S_ISLNK(st.st_mode))
            return QString();
        char buf[4096];
        const ssize_t n = ::readlink(QFile::encodeName(at).constData(), buf, sizeof buf);
        // A failed read, or a target as long as the buffer and so possibly cut short, gives up.
        if (n <= 0 || size_t(n) >= sizeof buf)
            return QString();
        const QString link = QFile::decodeName(QByteArray(buf, n));
        // A relative link target is resolved from the link's own folder, not the current one.
        at = QDir::isAbsolutePath(link) ? link : QFileInfo(at).absolutePath() + QLatin1Char('/') + link;
    }
    return QString();
}

}   // namespace

OutputFile::OutputFile(const QString& givenPath) : d(std::make_unique<Private>())
{
    checkTarget(givenPath);
    d->path = givenPath;
    if (givenPath == QLatin1String("-")) {
        fflush(stdout);   // anything printed through stdio goes first
        d->kind = Private::StandardOutput;
        d->fd = STDOUT_FILENO;
        return;
    }
    // What the name is decides, never how it is spelled: the system follows every link.
    struct stat st { };
    const QByteArray given = QFile::encodeName(givenPath);
    // stat follows links, so exists tells whether the end of the chain exists.
    const bool exists = ::stat(given.constData(), &st) == 0;
    QString path = givenPath;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            throw cannotCreate(givenPath, QStringLiteral("A folder of that name is in the way."));
        // the program's own standard output or error under another name (/dev/stdout, a
        // shell's redirection): written at the descriptor's place, never replaced
        for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            // This runs before the file-type test, so a regular file that the shell redirected
            // stdout into is written through the descriptor instead of being replaced behind the
            // program's back.
            if (!sameFile(st, fd))
                continue;
            fflush(fd == STDOUT_FILENO ? stdout : stderr);
            d->kind = Private::Through;
            // The duplicate belongs to this object and is closed by it, which leaves the program's
            // own descriptor open.
            d->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (d->fd < 0)
                throw cannotCreate(givenPath, systemReason(errno));
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            // a device, a named pipe or a socket: written in place
            d->kind = Private::Through;
            // Without O_CREAT or O_TRUNC, the device or pipe is opened exactly as it is.
            do
                d->fd = ::open(given.constData(), O_WRONLY | O_CLOEXEC);
            while (d->fd < 0 && errno == EINTR);
            if (d->fd < 0)
                throw cannotCreate(givenPath, systemReason(errno));
            return;
        }
        // a link to a file: the file it points at is replaced, the link stays
        path = QFileInfo(givenPath).canonicalFilePath();
    } else if (const QString target = danglingLinkTarget(givenPath); !target.isEmpty()) {
        path = target;   // a link to nothing yet: the file is made where it points
    }
    d->path = path;
    const QFileInfo info(path);
    d->dir = info.absolutePath();
    // An existing file's permission bits (setuid, setgid and sticky included, via 07777) carry
    // over. A new file asks for 0666, which the umask narrows: umask 022 gives 0644.
    const mode_t mode = exists ? (st.st_mode & 07777) : 0666;   // the umask trims a new one
    for (int attempt = 0; d->fd < 0; ++attempt) {
        // A hidden name beside the target keeps the rename within one folder. For example,
        // report.csv gets .report.csv.0a1b2c3d.tmp, with the random number written as eight hex
        // digits.
        const QString temp = QStringLiteral("%1/.%2.%3.tmp")
                                 .arg(d->dir, info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        d->tempName = QFile::encodeName(temp);
        // O_EXCL fails when the name is taken, so a clash draws a new random name. After more than
        // a hundred clashes, or on any other error, the constructor throws.
        d->fd = ::open(d->tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (d->fd < 0 && (errno != EEXIST || attempt > 100))
            throw cannotCreate(path, systemReason(errno));
    }
    // fchmod sets the old bits again because open's mode was trimmed by the umask. EPERM is
    // tolerated, and the temporary then keeps the mode it was created with.
    if (exists && ::fchmod(d->fd, mode) != 0 && errno != EPERM) {
        const int err = errno;   // the destructor does not run for a failed constructor
        ::close(d->fd);
        ::unlink(d->tempName.constData());
        throw cannotWrite(path, systemReason(err));
    }
}

OutputFile::~OutputFile()
{
    // The program's standard output is never closed. An uncommitted temporary is unlinked; after a
    // successful commit tempName is empty and nothing is removed.
    if (d->kind != Private::StandardOutput && d->fd >= 0)
        ::close(d->fd);
    if (d->kind == Private::Replace && !d->tempName.isEmpty())
        ::unlink(d->tempName.constData());
}

void OutputFile::fail(int err)
{
    // The object is marked failed before throwing, so any later write or commit is refused.
    d->failed = true;
    if (d->kind == Private::StandardOutput)
        throwStandardOutputError(err);
    throw cannotWrite(d->path, systemReason(err));
}

void OutputFile::write(const char* data, qint64 size)
{
    if (d->failed || d->fd < 0)
        throw cannotWrite(d->path, QStringLiteral("The file was already closed."));
    if (const int err = writeAll(d->fd, data, size))
        fail(err);
}

void OutputFile::commit()
{
    if (d->failed || d->fd < 0)
        throw cannotWrite(d->path, QStringLiteral("The file was already closed."));
    if (d->kind == Private::StandardOutput) {
        // Standard output is only marked done; nothing is closed or synced.
        d->fd = -1;
        return;
    }
    // Only the temporary is synced. EINVAL means the descriptor cannot be synced and is not
    // treated as a failure.
    if (d->kind == Private::Replace && ::fsync(d->fd) != 0 && errno != EINVAL)
        fail(errno);
    // closing is checked too, as some devices and file systems report late
    const int fd = d->fd;
    d->fd = -1;
    // EINTR from close is tolerated for devices and pipes but counts as failure for the temporary,
    // whose contents must be known complete before the rename.
    if (::close(fd) != 0 && (d->kind == Private::Replace || errno != EINTR))
        fail(errno);
    if (d->kind == Private::Through)
        return;
    // The rename replaces the target in one step: readers see either the old file or the whole new
    // one.
    if (::rename(d->tempName.constData(), QFile::encodeName(d->path).constData()) != 0)
        fail(errno);
    // Cleared so the destructor does not unlink a name that now belongs to the target.
    d->tempName.clear();
    // the rename itself reaches the disk with the folder
    const int dfd = ::open(QFile::encodeName(d->dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder is not reported, because the file is already in place.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}
#endif

#ifdef Q_OS_WIN
struct ScratchFile::Private {
    QString target;
    QTemporaryFile file;
};

ScratchFile::ScratchFile(const QString& target) : d(std::make_unique<Private>())
{
    d->target = target;
    const QString folder = QFileInfo(target).absolutePath();
    // The target's folder is tried first, then the system's temporary folder.
    for (const QString& at : {folder, QDir::tempPath()}) {
        d->file.setFileTemplate(at + QStringLiteral("/.midras-XXXXXX.tmp"));
        if (d->file.open())
            return;
    }
    throw cannotCreate(target, d->file.errorString());
}

ScratchFile::~ScratchFile() = default;

void ScratchFile::write(const char* data, qint64 size)
{
    // Seeks to the end first, because copyTo may have moved the read position.
    d->file.seek(d->file.size());
    if (d->file.write(data, size) != size)
        throw cannotWrite(d->target, d->file.errorString());
}

qint64 ScratchFile::size() const
{
    return d->file.size();
}

void ScratchFile::copyTo(OutputFile& out, qint64 offset, qint64 length)
{
    QByteArray buffer;
    if (!d->file.seek(offset))
        throw cannotWrite(d->target, d->file.errorString());
    while (length > 0) {
        // Reads at most 1 MiB at a time. An empty read before length runs out is reported as a
        // failure.
        buffer = d->file.read(qMin<qint64>(length, 1 << 20));
        if (buffer.isEmpty())
            throw cannotWrite(d->target, d->file.errorString());
        out.write(buffer.constData(), buffer.size());
        length -= buffer.size();
    }
}
#else
struct ScratchFile::Private {
    QString target;
    int fd = -1;
    // Bytes written so far, counted here because writes append at the descriptor's own position.
    qint64 size = 0;
};

namespace {

// A file without a name in `folder`, or -1 with errno set.
int unnamedFile(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder);
    int fd = -1;
#ifdef O_TMPFILE
    do
        fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    // Only the errors meaning unnamed files are unsupported fall through to the named fallback.
    // Any other error is returned as it is, with errno set.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    // a file system without unnamed files: a name that is removed at once
    QByteArray name = dir + "/.midras-XXXXXX";
    // mkostemp fills in the XXXXXX in place and creates the file exclusively. The unlink leaves it
    // reachable only through fd.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.constData());
    return fd;
}

}   // namespace

ScratchFile::ScratchFile(const QString& target) : d(std::make_unique<Private>())
{
    d->target = target;
    // beside a file that will be replaced; a device's or a pipe's folder is no place for it
    struct stat st { };
    // True for a name that does not exist yet or is a regular file. For "-", a device or a pipe,
    // the scratch file goes to the system's temporary folder.
    const bool replaced = target != QLatin1String("-")
        && (::stat(QFile::encodeName(target).constData(), &st) != 0 || S_ISREG(st.st_mode));
    if (replaced)
        d->fd = unnamedFile(QFileInfo(target).absolutePath());
    // A failure beside the target, such as in a read-only folder, falls back to the system's
    // temporary folder.
    if (d->fd < 0)
        d->fd = unnamedFile(QDir::tempPath());
    if (d->fd < 0)
        throw cannotCreate(target, systemReason(errno));
}

ScratchFile::~ScratchFile()
{
    if (d->fd >= 0)
        ::close(d->fd);
}

void ScratchFile::write(const char* data, qint64 size)
{
    if (const int err = writeAll(d->fd, data, size))
        throw cannotWrite(d->target, systemReason(err));
    d->size += size;
}

qint64 ScratchFile::size() const
{
    return d->size;
}

void ScratchFile::copyTo(OutputFile& out, qint64 offset, qint64 length)
{
    // Copies in 256 KiB pieces. The buffer is never larger than length, so a short copy allocates
    // little.
    constexpr qint64 piece = qint64(256) << 10;
    const auto buffer = std::make_unique<char[]>(size_t(qMin(length, piece)));
    while (length > 0) {
        // pread reads at an explicit offset and leaves the descriptor's position at the end, where
        // write appends.
        const ssize_t n = ::pread(d->fd, buffer.get(), size_t(qMin(length, piece)), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes before length is reached means the range runs past the file's end; it is
        // reported as EIO.
        if (n <= 0)
            throw cannotWrite(d->target, systemReason(n < 0 ? errno : EIO));
        out.write(buffer.get(), n);
        offset += n;
        length -= n;
    }
}
#endif

}   // namespace files
