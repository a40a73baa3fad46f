#include "platform/settings/ini_file.h"
#include "platform/db/tis620.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>

namespace settings {

IniWriteError::IniWriteError(const QString& path)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)).toStdString()),
      path_(path)
{
}

namespace {

// "[name]" -> name (trimmed), or nothing when the line is no section header.
std::optional<QString> sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return std::nullopt;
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

QStringList IniFile::readLines(QString* eol) const
{
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = db::tis620::decode(bytes);
    if (eol)
        *eol = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QString();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();   // the final line break
    return lines;
}

void IniFile::writeLines(const QStringList& lines, const QString& eol)
{
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        throw IniWriteError(path_);
    QString text;
    for (const QString& l : lines)
        text += l + eol;
    f.write(text.toUtf8());
    if (!f.commit())
        throw IniWriteError(path_);
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QStringList lines = readLines(nullptr);
    const Range r = findSection(lines, section);
    if (r.begin < 0)
        return defaultValue;
    const int i = findKey(lines, r, key);
    if (i < 0)
        return defaultValue;
    return profileValue(entryOf(lines[i])->value);
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(readLines(nullptr), section).begin >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const QStringList lines = readLines(nullptr);
    const Range r = findSection(lines, section);
    return r.begin >= 0 && findKey(lines, r, key) >= 0;
}

QStringList IniFile::readSection(const QString& section) const
{
    const QStringList lines = readLines(nullptr);
    const Range r = findSection(lines, section);
    QStringList keys;
    for (int i = r.begin + 1; r.begin >= 0 && i < r.end; ++i)
        if (const auto e = entryOf(lines[i]))
            keys << e->key;
    return keys;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QString eol;
    QStringList lines = readLines(&eol);
    if (eol.isEmpty()) {
#ifdef Q_OS_WIN
        eol = QStringLiteral("\r\n");
#else
        eol = QStringLiteral("\n");
#endif
    }
    Range r = findSection(lines, section);
    if (r.begin < 0) {
        if (!lines.isEmpty() && !lines.back().trimmed().isEmpty())
            lines << QString();
        lines << QStringLiteral("[%1]").arg(section) << key + u'=' + value;
        writeLines(lines, eol);
        return;
    }
    const int i = findKey(lines, r, key);
    if (i >= 0) {
        lines[i] = entryOf(lines[i])->key + u'=' + value;
    } else {
        // after the section's last entry, before the blank lines that part it from the next
        int at = r.end;
        while (at > r.begin + 1 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, key + u'=' + value);
    }
    writeLines(lines, eol);
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    QString eol;
    QStringList lines = readLines(&eol);
    const Range r = findSection(lines, section);
    if (r.begin < 0)
        return;
    const int i = findKey(lines, r, key);
    if (i < 0)
        return;
    lines.removeAt(i);
    writeLines(lines, eol.isEmpty() ? QStringLiteral("\n") : eol);
}

} // namespace settings
