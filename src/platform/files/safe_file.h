#pragma once
#include "platform/text/failure.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

class QFile;

// Every writer of the program (settings, exports, PDF) uses these; they keep the settings::
// names their callers know.
namespace files {

// A file that could not be written. message() names the file and the reason; reason() is
// the system's own text ("No space left on device", "File too large").
class FileError : public text::Failure {
public:
    FileError(const QString& message, const QString& reason) : text::Failure(message), reason_(reason) { }
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// The reader of standard output went away (a pipe into `head`). Not worth a message.
class BrokenPipe : public FileError {
public:
    using FileError::FileError;
};

// The system's text for an error number, never empty.
QString systemReason(int errorNumber);

// Opens `path` to read when it is a regular file (links followed). A folder, a named pipe, a
// device or a socket is refused without waiting on it. Returns why it could not be opened
// ("it is a named pipe, not a regular file", or the system's reason), empty when it is open.
QString openToRead(QFile& file, const QString& path);

// What writeFile can tell before any work: no name, no folder, a folder in the way.
void checkTarget(const QString& path);

// Writes the whole of `data` to `path`, every write, flush and rename checked. What the name
// is decides (links followed), never how it is spelled:
// - "-", or another name of the program's standard output or error (/dev/stdout): written
//   at that descriptor;
// - a device, a named pipe or a socket: opened and written as it is, never replaced;
// - a regular file or a new name: a temporary file beside it, synced, then renamed over
//   it, so the old file stays exactly as it was unless the new one is complete. The new
//   file keeps the old one's permissions (a new one gets the usual ones). A link stays and
//   the file it points at is replaced, or made when it points at nothing yet.
// Throws FileError (BrokenPipe for a closed pipe on standard output).
void writeFile(const QString& path, const QByteArray& data);

// Writes to standard output; throws FileError or BrokenPipe.
void writeStandardOutput(const QByteArray& data);

// writeFile piece by piece, for output too large to hold at once: opened by name with the
// same rules, every write checked; commit() puts the new file in place. Destroyed without a
// commit (a failure on the way), it removes its temporary file and leaves the old one as it was.
class OutputFile {
public:
    explicit OutputFile(const QString& path);   // throws FileError
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const char* data, qint64 size);   // throws FileError (BrokenPipe)
    void commit();   // throws FileError

private:
    [[noreturn]] void fail(int errorNumber);
    struct Private;
    std::unique_ptr<Private> d;
};

// A file of the program's own for output built in two passes (a part written before what
// precedes it is known): nobody else can open it and it goes when it is destroyed, whatever
// happens. It is made in the folder of `target` (the file being written, which its messages
// name) when that is a file to be replaced, else (standard output, a device, a pipe, or a
// folder that cannot hold it) in the system's temporary folder.
class ScratchFile {
public:
    explicit ScratchFile(const QString& target);   // throws FileError
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    void write(const char* data, qint64 size);   // at the end; throws FileError
    qint64 size() const;
    // `length` bytes from `offset` to `out`; throws FileError (BrokenPipe)
    void copyTo(OutputFile& out, qint64 offset, qint64 length);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}   // namespace files
