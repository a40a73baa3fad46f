#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace settings {

// Raised when an INI file cannot be written; the text is "Unable to write to <path>".
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString& path);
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
// The file is read on every call and written through a temporary file and a rename (UTF-8).
// A file that is not valid UTF-8 is read as Windows code page 874 (Thai ANSI).
class IniFile {
public:
    static constexpr int MaxValueLength = 2047;

    explicit IniFile(QString path);
    const QString& fileName() const { return path_; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList readSection(const QString& section) const;   // key names, in file order

    void writeString(const QString& section, const QString& key, const QString& value);
    // Removes a key; nothing happens (and nothing is written) when it is not there.
    void deleteKey(const QString& section, const QString& key);

private:
    QStringList readLines(QString* eol) const;
    void writeLines(const QStringList& lines, const QString& eol);
    QString path_;
};

} // namespace settings
