#pragma once
#include "platform/text/failure.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <list>
#include <stdexcept>

namespace settings {

// Raised when an INI file cannot be written; the text is "Unable to write to <path>: <the
// system's reason>".
class IniWriteError : public text::Failure {
public:
    IniWriteError(const QString& path, const QString& reason);
    const QString& path() const { return path_; }

private:
    QString path_;
};

// An INI file with Windows profile semantics on every system:
// - section and key names match without regard to case (the first match counts);
// - values are trimmed, one pair of matching surrounding quotes is dropped, and at most
//   2047 characters are read;
// - a write replaces that one key (or adds it, with its section and the file when missing)
//   and keeps every other line of the file as it was; values are written as given,
//   unquoted and unescaped.
// The file is read once, at the first call, and kept in memory; every write goes out whole
// through a temporary file and a rename (UTF-8), each step checked. A file that is not valid
// UTF-8 is read as Windows code page 874 (Thai ANSI).
// A text file of the clinic's machines: UTF-8 (a byte-order mark dropped), or else TIS-620.
QString decodeLocalText(const QByteArray& bytes);

class IniFile {
public:
    static constexpr int MaxValueLength = 2047;

    // How the read went. A file that could not be read, or is not text, reads as empty; the
    // next write first moves it aside to "<name>.bak", so nothing of it is lost.
    enum class State { Read, Missing, Unreadable, NotText };

    explicit IniFile(QString path);
    const QString& fileName() const { return path_; }

    State state() const;
    // Why the file reads as empty, for a message ("Permission denied", "it is not a text
    // file"); empty when it was read or is missing.
    QString problem() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSection(const QString& section) const;   // key names, in file order
    // Every section header's name in file order, a repeated one as often as it appears.
    QStringList sections() const;

    void writeString(const QString& section, const QString& key, const QString& value);
    // Removes a key; nothing happens (and nothing is written) when it is not there.
    void deleteKey(const QString& section, const QString& key);

    // The same two changes kept in memory, for several keys written as one file by save().
    void setString(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    // Writes the file when something changed. Throws IniWriteError.
    void save();

    // Line indexes [begin, end) of a section, its header first; -1 when there is none.
    struct Range {
        int begin = -1;
        int end = -1;
    };

private:
    void load() const;
    Range findSection(const QString& section) const;
    QStringView own(QString line);   // a new line, kept alive for the views
    QString path_;
    mutable bool loaded_ = false;
    mutable State state_ = State::Missing;
    mutable QString problem_;
    // The file's text once, its lines as views into it or into owned_ (lines written since).
    mutable QString text_;
    std::list<QString> owned_;
    mutable QList<QStringView> lines_;
    mutable bool rangeValid_ = false;
    mutable QString rangeSection_;
    mutable int rangeBegin_ = -1;
    mutable int rangeEnd_ = -1;
    mutable QString eol_;   // the file's own line end; empty when it had none
    bool dirty_ = false;
};

}   // namespace settings
