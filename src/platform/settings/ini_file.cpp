#include "platform/settings/ini_file.h"
#include "platform/files/safe_file.h"
#include "platform/text/tis620.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstring>
#include <optional>

namespace settings {

IniWriteError::IniWriteError(const QString& path, const QString& reason)
    : text::Failure(QStringLiteral("Unable to write to %1: %2").arg(QDir::toNativeSeparators(path), reason)),
      path_(path)
{ }

QString decodeLocalText(const QByteArray& bytes)
{
    const QByteArray body =
        bytes.startsWith("\xEF\xBB\xBF") ? QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(body);
    if (utf8.hasError())
        text = text::tis620::decode(body);
    return text;
}

using Range = IniFile::Range;

namespace {

// "[name]" -> name (trimmed), or nothing when the line is no section header. Looks at the
// first character before anything else: a large file is scanned line by line.
std::optional<QStringView> sectionName(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    if (i == line.size() || line[i] != u'[')
        return std::nullopt;
    const QStringView t = line.trimmed();
    const qsizetype end = t.lastIndexOf(u']');
    return (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
}

struct Entry {
    QStringView key;
    QStringView value;
};

// A line inside a section: "key = value" or a bare key. Blank lines are no entry.
std::optional<Entry> entryOf(QStringView line)
{
    const QStringView t = line.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return Entry{t, QStringView()};
    return Entry{t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

bool same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString profileValue(QStringView v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    if (v.size() > IniFile::MaxValueLength)
        v.truncate(IniFile::MaxValueLength);
    return v.toString();
}

Range scanForSection(const QList<QStringView>& lines, QStringView section)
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

int findKey(const QList<QStringView>& lines, Range r, QStringView key)
{
    for (int i = r.begin + 1; i < r.end; ++i) {
        const auto e = entryOf(lines[i]);
        if (e && same(e->key, key))
            return i;
    }
    return -1;
}

}   // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) { }

namespace {

// A NUL anywhere, or near the start a control character other than tab, line ends, form feed
// or the old end-of-file mark: a binary file, not one to read keys from (or to rewrite line
// by line). Only the start is looked at closely, as a large file should not cost much more
// than its reading.
bool looksBinary(const QByteArray& bytes)
{
    if (std::memchr(bytes.constData(), 0, size_t(bytes.size())))
        return true;
    const qsizetype head = qMin<qsizetype>(bytes.size(), 64 * 1024);
    for (qsizetype i = 0; i < head; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A)
            return true;
    }
    return false;
}

}   // namespace

void IniFile::load() const
{
    if (loaded_)
        return;
    loaded_ = true;
    QFile f;
    if (!QFileInfo::exists(path_)) {
        state_ = State::Missing;
        return;
    }
    // a folder, a named pipe or a device is refused as it is, never waited on
    if (const QString reason = files::openToRead(f, path_); !reason.isEmpty()) {
        state_ = State::Unreadable;
        problem_ = reason;
        return;
    }
    // a mapped file is decoded straight from the page cache, without a copy of its bytes
    QByteArray bytes;
    if (f.size() > 0) {
        if (uchar* mapped = f.map(0, f.size()))
            bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), f.size());
        else
            bytes = f.readAll();
    }
    if (f.error() != QFileDevice::NoError) {
        state_ = State::Unreadable;
        problem_ = f.errorString();
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = QByteArray::fromRawData(bytes.constData() + 3, bytes.size() - 3);
    if (looksBinary(bytes)) {
        state_ = State::NotText;
        problem_ = QStringLiteral("it is not a text file");
        return;
    }
    state_ = State::Read;
    text_ = decodeLocalText(bytes);
    bytes = QByteArray();
    f.close();   // unmaps
    // lines are views into the one text: no copy per line of a large file. The first line
    // tells the line end the file uses.
    const QStringView text(text_);
    const qsizetype firstEnd = text.indexOf(u'\n');
    eol_ = firstEnd > 0 && text[firstEnd - 1] == u'\r' ? QStringLiteral("\r\n") : QString();
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf(u'\n', at);
        if (end < 0)
            end = text.size();
        QStringView line = text.mid(at, end - at);
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines_.append(line);
        at = end + 1;
    }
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
    for (const QStringView l : std::as_const(lines_)) {
        text += l;
        text += eol;
    }
    if (state_ == State::Unreadable || state_ == State::NotText) {
        // what could not be read is kept, not overwritten
        const QString kept = path_ + QStringLiteral(".bak");
        QFile::remove(kept);
        if (!QFile::rename(path_, kept))
            throw IniWriteError(
                path_,
                QStringLiteral("the unreadable file could not be moved to %1").arg(QDir::toNativeSeparators(kept)));
        state_ = State::Missing;
        problem_.clear();
    }
    try {
        files::writeFile(path_, text.toUtf8());
    } catch (const files::FileError& e) {
        throw IniWriteError(path_, e.reason());
    }
    state_ = State::Read;
    dirty_ = false;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    load();
    const Range r = findSection(section);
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
    return findSection(section).begin >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    load();
    const Range r = findSection(section);
    return r.begin >= 0 && findKey(lines_, r, key) >= 0;
}

QStringList IniFile::sections() const
{
    load();
    QStringList names;
    for (const QStringView line : std::as_const(lines_))
        if (const auto name = sectionName(line))
            names << name->toString();
    return names;
}

QStringList IniFile::readSection(const QString& section) const
{
    load();
    const Range r = findSection(section);
    QStringList keys;
    for (int i = r.begin + 1; r.begin >= 0 && i < r.end; ++i)
        if (const auto e = entryOf(lines_[i]))
            keys << e->key.toString();
    return keys;
}

void IniFile::setString(const QString& section, const QString& key, const QString& value)
{
    load();
    dirty_ = true;
    rangeValid_ = false;
    Range r = findSection(section);
    if (r.begin < 0) {
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty())
            lines_ << QStringView();
        lines_ << own(QStringLiteral("[%1]").arg(section)) << own(key + u'=' + value);
        return;
    }
    const int i = findKey(lines_, r, key);
    if (i >= 0) {
        lines_[i] = own(entryOf(lines_[i])->key.toString() + u'=' + value);
    } else {
        // after the section's last entry, before the blank lines that part it from the next
        int at = r.end;
        while (at > r.begin + 1 && lines_[at - 1].trimmed().isEmpty())
            --at;
        lines_.insert(at, own(key + u'=' + value));
    }
}

// The last section looked up is remembered until the lines change: reading the four keys of
// one section scans a large file once.
Range IniFile::findSection(const QString& section) const
{
    if (!rangeValid_ || rangeSection_ != section) {
        const Range r = scanForSection(lines_, section);
        rangeSection_ = section;
        rangeBegin_ = r.begin;
        rangeEnd_ = r.end;
        rangeValid_ = true;
    }
    return Range{rangeBegin_, rangeEnd_};
}

QStringView IniFile::own(QString line)
{
    rangeValid_ = false;
    owned_.push_back(std::move(line));
    return owned_.back();
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    load();
    rangeValid_ = false;
    const Range r = findSection(section);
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

}   // namespace settings
