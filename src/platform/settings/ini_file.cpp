#include "platform/settings/ini_file.h"
#include "platform/db/tis620.h"
#include "platform/settings/safe_file.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <optional>

namespace settings {

IniWriteError::IniWriteError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Unable to write to %1: %2")
                             .arg(QDir::toNativeSeparators(path), reason)
                             .toStdString()),
      path_(path)
{
}

namespace {

// "[name]" -> name (trimmed), or nothing when the line is no section header. Looks at the
// first character before making any copy: a large file is scanned line by line.
std::optional<QString> sectionName(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    if (i == line.size() || line[i] != u'[')
        return std::nullopt;
    const QString t = line.trimmed();
    const qsizetype end = t.lastIndexOf(u']');
    return (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
}

struct Entry {
    QString key;
    QString value;
};

// A line inside a section: "key = value" or a bare key. Blank lines are no entry.
std::optional<Entry> entryOf(const QString& line)
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return Entry{t, QString()};
    return Entry{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString profileValue(QString v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    if (v.size() > IniFile::MaxValueLength)
        v.truncate(IniFile::MaxValueLength);
    return v;
}

// Line index range [begin, end) of the first section of that name; begin is the header.
struct Range {
    int begin = -1;
    int end = -1;
};

Range findSection(const QStringList& lines, const QString& section)
{
    Range r;
    for (int i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name)
            continue;
        if (r.begin >= 0) {
            r.end = i;
            return r;
        }
        if (same(*name, section))
            r.begin = i;
    }
    if (r.begin >= 0)
        r.end = int(lines.size());
    return r;
}

int findKey(const QStringList& lines, Range r, const QString& key)
{
    for (int i = r.begin + 1; i < r.end; ++i) {
        const auto e = entryOf(lines[i]);
        if (e && same(e->key, key))
            return i;
    }
    return -1;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

namespace {

// A control character other than tab, line ends, form feed or the old end-of-file mark:
// a binary file, not one to read keys from (or to rewrite line by line).
bool looksBinary(const QByteArray& bytes)
{
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A)
            return true;
    }
    return false;
}

} // namespace

void IniFile::load() const
{
    if (loaded_)
        return;
    loaded_ = true;
    QFile f(path_);
    if (!f.exists()) {
        state_ = State::Missing;
        return;
    }
    if (QFileInfo(path_).isDir()) {
        state_ = State::Unreadable;
        problem_ = QStringLiteral("it is a folder");
        return;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        state_ = State::Unreadable;
        problem_ = f.errorString();
        return;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        state_ = State::Unreadable;
        problem_ = f.errorString();
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (looksBinary(bytes)) {
        state_ = State::NotText;
        problem_ = QStringLiteral("it is not a text file");
        return;
    }
    state_ = State::Read;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = db::tis620::decode(bytes);
    bytes.clear();
    eol_ = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QString();
    if (!eol_.isEmpty())
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = text.split(u'\n');
    if (!lines_.isEmpty() && lines_.back().isEmpty())
        lines_.removeLast();   // the final line break
}

IniFile::State IniFile::state() const
{
    load();
    return state_;
}

QString IniFile::problem() const
{
    load();
    return problem_;
}

void IniFile::save()
{
    load();
    if (!dirty_)
        return;
    QString eol = eol_;
    if (eol.isEmpty()) {
#ifdef Q_OS_WIN
        eol = QStringLiteral("\r\n");
#else
        eol = QStringLiteral("\n");
#endif
    }
    QString text;
    for (const QString& l : std::as_const(lines_))
        text += l + eol;
    if (state_ == State::Unreadable || state_ == State::NotText) {
        // what could not be read is kept, not overwritten
        const QString kept = path_ + QStringLiteral(".bak");
        QFile::remove(kept);
        if (!QFile::rename(path_, kept))
            throw IniWriteError(path_, QStringLiteral("the unreadable file could not be moved to %1")
                                           .arg(QDir::toNativeSeparators(kept)));
        state_ = State::Missing;
        problem_.clear();
    }
    try {
        writeFile(path_, text.toUtf8());
    } catch (const FileError& e) {
        throw IniWriteError(path_, e.reason());
    }
    state_ = State::Read;
    dirty_ = false;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    load();
    const Range r = findSection(lines_, section);
    if (r.begin < 0)
        return defaultValue;
    const int i = findKey(lines_, r, key);
    if (i < 0)
        return defaultValue;
    return profileValue(entryOf(lines_[i])->value);
}

bool IniFile::sectionExists(const QString& section) const
{
    load();
    return findSection(lines_, section).begin >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    load();
    const Range r = findSection(lines_, section);
    return r.begin >= 0 && findKey(lines_, r, key) >= 0;
}

QStringList IniFile::readSection(const QString& section) const
{
    load();
    const Range r = findSection(lines_, section);
    QStringList keys;
    for (int i = r.begin + 1; r.begin >= 0 && i < r.end; ++i)
        if (const auto e = entryOf(lines_[i]))
            keys << e->key;
    return keys;
}

void IniFile::setString(const QString& section, const QString& key, const QString& value)
{
    load();
    dirty_ = true;
    Range r = findSection(lines_, section);
    if (r.begin < 0) {
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty())
            lines_ << QString();
        lines_ << QStringLiteral("[%1]").arg(section) << key + u'=' + value;
        return;
    }
    const int i = findKey(lines_, r, key);
    if (i >= 0) {
        lines_[i] = entryOf(lines_[i])->key + u'=' + value;
    } else {
        // after the section's last entry, before the blank lines that part it from the next
        int at = r.end;
        while (at > r.begin + 1 && lines_[at - 1].trimmed().isEmpty())
            --at;
        lines_.insert(at, key + u'=' + value);
    }
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    load();
    const Range r = findSection(lines_, section);
    if (r.begin < 0)
        return;
    const int i = findKey(lines_, r, key);
    if (i < 0)
        return;
    lines_.removeAt(i);
    dirty_ = true;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    setString(section, key, value);
    save();
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    removeKey(section, key);
    save();
}

} // namespace settings
