#include "catalog/check_files.h"
#include "platform/db/sql_text.h"
#include "platform/settings/folders.h"
#include "platform/settings/ini_file.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace catalog {

namespace {

// A statement file is a page of text; anything far larger is not one.
constexpr qint64 MaxFileBytes = 1024 * 1024;

const QStringList& dateParameters()
{
    static const QStringList names{QStringLiteral(":startdate"), QStringLiteral(":enddate")};
    return names;
}

struct Problem {
    int line;
    QString reason;
};

// The file's text: UTF-8, or else TIS-620 (the clinic's own code page).
std::optional<QString> decodeText(const QByteArray& bytes)
{
    const QString text = settings::decodeLocalText(bytes);
    for (const QChar c : std::as_const(text))
        if (c == QChar::ReplacementCharacter || (c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t'))
            return std::nullopt;
    return text;
}

// What one file makes, or why it cannot be used.
struct FileCheck {
    QString name;
    QString title, tab, explanation, key, statement;
    QStringList captions, parameters;
    std::optional<Problem> problem;
};

FileCheck readFile(const QString& path)
{
    FileCheck f;
    const auto fail = [&f](int line, const QString& why) {
        f.problem = Problem{line, why};
        return f;
    };
    const QFileInfo info(path);
    f.name = info.completeBaseName();
    static const QRegularExpression goodName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]*$"));
    if (!goodName.match(f.name).hasMatch())
        return fail(0,
                    QStringLiteral("a check's name (the file name without .sql) may hold only letters, digits, "
                                   "- and _"));
    if (f.name.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return fail(0, QStringLiteral("\"all\" stands for every check (--check all); rename the file"));
    // a pipe or a device would block or never end: only a plain file is read
    if (!info.isFile())
        return fail(0, QStringLiteral("not a plain file"));
    if (info.size() > MaxFileBytes)
        return fail(0, QStringLiteral("larger than %1 bytes; a check is one statement").arg(MaxFileBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(0, file.errorString());
    const std::optional<QString> text = decodeText(file.read(MaxFileBytes + 1));
    if (!text)
        return fail(0, QStringLiteral("not text in UTF-8 or TIS-620"));

    // the header: the first lines, each "-- key: value" (or a bare "--")
    static const QRegularExpression headerLine(QStringLiteral("^--\\s*([A-Za-z]+)\\s*:\\s*(.*)$"));
    const QStringList lines = text->split(QLatin1Char('\n'));
    int first = 0;   // the statement's first line
    QStringList seen;
    for (; first < lines.size(); ++first) {
        const QString line = lines[first].trimmed();
        if (!line.startsWith(QLatin1String("--")))
            break;
        if (line.mid(2).trimmed().isEmpty())
            continue;
        const auto m = headerLine.match(line);
        const QString key = m.hasMatch() ? m.captured(1).toLower() : QString();
        const QString value = m.captured(2).trimmed();
        static const QStringList keys{QStringLiteral("title"), QStringLiteral("tab"), QStringLiteral("explain"),
                                      QStringLiteral("key"), QStringLiteral("columns")};
        if (!keys.contains(key))
            return fail(first + 1,
                        QStringLiteral("a header line reads \"-- key: value\" with the key title, tab, "
                                       "explain, key or columns"));
        if (key != QLatin1String("explain") && seen.contains(key))
            return fail(first + 1, QStringLiteral("%1 is given twice").arg(key));
        seen << key;
        if (key == QLatin1String("title"))
            f.title = value;
        else if (key == QLatin1String("tab"))
            f.tab = value;
        else if (key == QLatin1String("explain"))
            f.explanation += (f.explanation.isEmpty() ? QString() : QStringLiteral(" ")) + value;
        else if (key == QLatin1String("key"))
            f.key = value;
        else
            for (const QString& c : value.split(QLatin1Char(',')))
                f.captions << c.trimmed();
    }
    if (f.title.isEmpty())
        return fail(1, QStringLiteral("no title: the file opens with \"-- title: ...\""));

    // The statement keeps its place in the file (header lines left empty), so the server's line
    // numbers and ours are the editor's.
    QStringList body = lines;
    for (int i = 0; i < first; ++i)
        body[i].clear();
    f.statement = body.join(QLatin1Char('\n'));
    while (!f.statement.isEmpty() && f.statement.back().isSpace())
        f.statement.chop(1);
    const db::ReadStatement read = db::readStatement(f.statement, dateParameters());
    if (!read.problem.isEmpty())
        return fail(int(QStringView(f.statement).left(read.at).count(QLatin1Char('\n'))) + 1, read.problem);
    // the dates go together: the window has both boxes
    if (!read.parameters.isEmpty())
        f.parameters = dateParameters();
    return f;
}

QString tabFor(Catalog& c, const QString& caption)
{
    for (const RibbonTab& t : std::as_const(c.tabs))
        if (t.caption == caption)
            return t.name;
    const QString name = QStringLiteral("checkFileTab%1").arg(c.tabs.size() + 1);
    c.tabs.append({name, caption});
    return name;
}

}   // namespace

QString defaultFileTab()
{
    return QStringLiteral("ตรวจเพิ่มเติม");
}

QStringList checkFolders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/checks"),
            settings::configFolder() + QStringLiteral("/checks")};
}

Catalog withCheckFiles(Catalog base, const QStringList& folders)
{
    QHash<QString, QString> fileOf;   // a file check's name (lower case) -> its path
    int order = 100;   // after any button a tab has of its own
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        const QStringList names =
            dir.entryList({QStringLiteral("*.sql")}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
        for (const QString& fileName : names) {
            const QString path = dir.absoluteFilePath(fileName);
            const FileCheck f = readFile(path);
            if (f.problem) {
                base.problems.append({path, f.problem->line, f.problem->reason});
                continue;
            }
            if (const Check* taken = base.find(f.name)) {
                const QString other = fileOf.value(taken->name.toLower());
                base.problems.append(
                    {path, 0,
                     other.isEmpty()
                         ? QStringLiteral("the name %1 is a check of the program's own; rename the file").arg(f.name)
                         : QStringLiteral("the name %1 is taken by %2; rename one of them")
                               .arg(f.name, QDir::toNativeSeparators(other))});
                continue;
            }
            RibbonPlace place;
            place.tab = tabFor(base, f.tab.isEmpty() ? defaultFileTab() : f.tab);
            place.order = order++;
            report::ReportDef def = plainReport(f.name, f.title, path, {}, f.parameters);
            def.checkFile = path;
            def.checkedStatement = f.statement;
            def.fieldCaptions = f.captions;
            def.keyField = f.key;
            Check check = plainCheck(std::move(def), f.explanation, std::move(place));
            fileOf.insert(f.name.toLower(), path);
            base.checks.append(std::move(check));
        }
    }
    return base;
}

Catalog installed(Catalog base)
{
    return withCheckFiles(std::move(base), checkFolders());
}

}   // namespace catalog
