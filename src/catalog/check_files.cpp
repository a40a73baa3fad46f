/*
 * Reads one check statement file into a Check and adds the clinic's own files from the check
 * folders to a catalog. readCheck first checks the file's name, that it is a plain file, and its
 * size. It then decodes the text and reads the leading comment lines as "-- key: value" headers,
 * up to the first line that is not a comment. A program file keeps its path as the statement and
 * must give an order. A clinic file may not use the program-only keys; its statement is checked
 * for the date parameters with the header lines blanked. withCheckFiles records failures and
 * duplicate names as problems rather than stopping, and gives each accepted check a tab, a group
 * and the next button order from 100.
 */
#include "catalog/check_files.h"
#include "platform/db/sql_text.h"
#include "platform/settings/folders.h"
#include "platform/settings/ini_file.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <optional>
#include <variant>

namespace catalog {

namespace {

// A statement file is a page of text; anything far larger is not one.
constexpr qint64 MaxFileBytes = 1024 * 1024;

const QStringList& dateParameters()
{
    // Both names are handed to db::readStatement, and readCheck sets them together as a check's
    // parameters.
    static const QStringList names{QStringLiteral(":startdate"), QStringLiteral(":enddate")};
    return names;
}

// The file's text: UTF-8, or else TIS-620 (the clinic's own code page).
std::optional<QString> decodeText(const QByteArray& bytes)
{
    const QString text = settings::decodeLocalText(bytes);
    // A single replacement character, or any control character other than newline, carriage return
    // and tab, refuses the whole file.
    for (const QChar c : std::as_const(text))
        if (c == QChar::ReplacementCharacter || (c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t'))
            return std::nullopt;
    return text;
}

// What one file makes, or why it cannot be used.
struct Failure {
    int line;
    QString reason;
};

// A header value: in double quotes it keeps its blanks.
QString headerValue(const QString& raw)
{
    // Only a pair of quotes at both ends is removed: "  Total  " keeps its inner blanks, while a
    // value with one quote, such as "a, stays as written.
    const QString v = raw.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}

std::optional<int> number(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Negative numbers fail just as unparsable text does: "-5" and "12a" both give nothing, and
    // "0" gives 0.
    return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

// "field | caption | width | options" as a grid column; an error text when it is not one.
std::variant<table::ColumnDef, QString> columnLine(const QString& value)
{
    // Fewer than four parts is allowed, because value() reads missing parts as empty. For example
    // "hn" alone makes a column with an empty caption whose width is left as it is.
    const QStringList parts = value.split(QLatin1Char('|'));
    if (parts.size() > 4)
        return QStringLiteral("บรรทัด column ต้องเขียนเป็น \"field | caption | width | options\"");
    const QString field = parts.value(0).trimmed();
    if (field.isEmpty())
        return QStringLiteral("บรรทัด column ต้องระบุชื่อฟิลด์ (ใช้ # สำหรับคอลัมน์ลำดับ)");
    const QString caption = headerValue(parts.value(1));
    // # makes a row-number column instead of a field column. Both kinds start read-only, and only
    // the editable option undoes that.
    table::ColumnDef c = field == QLatin1String("#") ? table::rowNumberColumn(caption) : table::column(caption, field);
    c.readOnly = true;
    const QString width = parts.value(2).trimmed();
    if (!width.isEmpty()) {
        const std::optional<int> w = number(width);
        if (!w)
            return QStringLiteral("ความกว้างของคอลัมน์ %1 ไม่ใช่ตัวเลข: %2").arg(field, width);
        c.width = *w;
    }
    // Options are words separated by blanks, taken in turn; the first unknown or malformed one
    // ends the line with its error. For example "fixed min=40" makes an unmovable column with a
    // minimum width of 40.
    for (const QString& option : parts.value(3).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (option == QLatin1String("editable")) {
            c.readOnly = false;
        } else if (option == QLatin1String("fixed")) {
            c.movable = false;
        } else if (option.startsWith(QLatin1String("min="))) {
            const std::optional<int> w = number(option.mid(4));
            if (!w)
                return QStringLiteral("ความกว้างน้อยที่สุด (min=) ของคอลัมน์ %1 ไม่ใช่ตัวเลข: %2").arg(field, option.mid(4));
            c.minWidth = *w;
        } else if (option.startsWith(QLatin1String("lookup="))) {
            const QStringList l = option.mid(7).split(QLatin1Char(':'));
            // Exactly three non-empty parts are needed: lookup=wards:id:name gives list wards, key
            // field id and shown field name.
            if (l.size() != 3 || l.contains(QString()))
                return QStringLiteral("lookup ของคอลัมน์ต้องเขียนเป็น lookup=<list>:<key field>:<shown field>");
            c.lookup = table::LookupDef{l[0], l[1], l[2]};
        } else {
            return QStringLiteral("ตัวเลือกของคอลัมน์มีเพียง editable, fixed, min=<width> และ lookup=... ไม่มี %1").arg(option);
        }
    }
    return c;
}

const QStringList& headerKeys()
{
    // Keys are kept in lower case, and readCheck lowers a key before looking it up, so Title and
    // TITLE are accepted too.
    static const QStringList keys{QStringLiteral("title"),      QStringLiteral("caption"),  QStringLiteral("tab"),
                                  QStringLiteral("group"),      QStringLiteral("explain"),  QStringLiteral("key"),
                                  QStringLiteral("kind"),       QStringLiteral("query"),    QStringLiteral("columns"),
                                  QStringLiteral("column"),     QStringLiteral("lookup"),   QStringLiteral("order"),
                                  QStringLiteral("parameters"), QStringLiteral("owntable"), QStringLiteral("missing")};
    return keys;
}

// keys that a file may give more than once
bool repeats(const QString& key)
{
    return key == QLatin1String("explain") || key == QLatin1String("column") || key == QLatin1String("lookup");
}

bool programOnly(const QString& key)
{
    // A clinic file that gives one of these keys is refused.
    return key == QLatin1String("order") || key == QLatin1String("parameters") || key == QLatin1String("owntable")
        || key == QLatin1String("missing");
}

}   // namespace

ReadCheck readCheck(const QString& path, Origin origin)
{
    const bool clinic = origin == Origin::Clinic;
    ReadCheck r;
    Check& c = r.check;
    report::ReportDef& def = c.report;
    // Records the problem and hands r back, so each early return gives the check as read so far
    // together with why it failed. Callers go by problem being non-empty.
    const auto fail = [&r](int line, const QString& why) {
        r.problemLine = line;
        r.problem = why;
        return r;
    };
    const QFileInfo info(path);
    // The name is the file name up to its last dot, e.g. "late-visits.sql" gives "late-visits". It
    // serves as the command-line name and as the base of the query name.
    c.name = info.completeBaseName();
    static const QRegularExpression goodName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]*$"));
    if (!goodName.match(c.name).hasMatch())
        return fail(0,
                    QStringLiteral("ชื่อแฟ้ม (ไม่นับ .sql) ต้องเป็นอักษรภาษาอังกฤษ ตัวเลข - และ _ เท่านั้น "
                                   "ให้เปลี่ยนชื่อแฟ้ม"));
    if (c.name.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0)
        return fail(0, QStringLiteral("ชื่อ all หมายถึงทุกรายการตรวจ (--check all) ให้เปลี่ยนชื่อแฟ้ม"));
    // a pipe or a device would block or never end: only a plain file is read
    if (!info.isFile())
        return fail(0, QStringLiteral("ไม่ใช่แฟ้มข้อมูลธรรมดา"));
    if (info.size() > MaxFileBytes)
        return fail(0, QStringLiteral("แฟ้มใหญ่เกิน %1 ไบต์ แฟ้มตรวจหนึ่งแฟ้มมีคำสั่งเดียว").arg(MaxFileBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(0, QStringLiteral("เปิดอ่านแฟ้มไม่ได้ (%1)").arg(file.errorString()));
    // Reading is capped, so a file that grew after the size check is read no further than the
    // limit plus one byte.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    // the program's own files are UTF-8, as its sources are
    const std::optional<QString> text = clinic ? decodeText(bytes) : std::optional<QString>(QString::fromUtf8(bytes));
    if (!text)
        return fail(0, QStringLiteral("แฟ้มไม่ใช่ข้อความแบบ UTF-8 หรือ TIS-620"));

    // Group 1 is the key (letters only) and group 2 the rest of the line. A comment line of any
    // other shape gives an empty key, which the key list then refuses.
    static const QRegularExpression headerLine(QStringLiteral("^--\\s*([A-Za-z]+)\\s*:\\s*(.*)$"));
    // Only \n splits the text; the \r of a Windows line end is removed by the trimmed() below.
    const QStringList lines = text->split(QLatin1Char('\n'));
    int first = 0;   // the statement's first line
    QStringList seen;
    QStringList captions;
    QString title, caption, query;
    bool ordered = false;
    // The header ends at the first trimmed line that does not start with --, and first is left
    // pointing at it. Bare -- lines inside the header are skipped.
    for (; first < lines.size(); ++first) {
        const QString line = lines[first].trimmed();
        if (!line.startsWith(QLatin1String("--")))
            break;
        if (line.mid(2).trimmed().isEmpty())
            continue;
        const auto m = headerLine.match(line);
        const QString key = m.hasMatch() ? m.captured(1).toLower() : QString();
        const QString value = headerValue(m.captured(2));
        // Line numbers in messages count from 1.
        const int at = first + 1;
        if (!headerKeys().contains(key))
            return fail(at,
                        QStringLiteral("บรรทัดหัวแฟ้มต้องเขียนเป็น \"-- key: value\" โดย key เป็น title, caption, "
                                       "tab, group, explain, key, kind, query, columns, column หรือ lookup"));
        if (clinic && programOnly(key))
            return fail(at, QStringLiteral("%1 ใช้ได้เฉพาะรายการตรวจของโปรแกรมเอง").arg(key));
        // Only explain, column and lookup may appear more than once; a second title, for instance,
        // is refused.
        if (!repeats(key) && seen.contains(key))
            return fail(at, QStringLiteral("มี %1 สองบรรทัด ให้เหลือบรรทัดเดียว").arg(key));
        seen << key;
        if (key == QLatin1String("title")) {
            title = value;
        } else if (key == QLatin1String("caption")) {
            caption = value;
        } else if (key == QLatin1String("tab")) {
            c.tabCaption = value;
        } else if (key == QLatin1String("group")) {
            c.place.groupCaption = value;
        } else if (key == QLatin1String("explain")) {
            // Several explain lines are joined with one blank, so "Visits" and "without a
            // diagnosis" read as one sentence.
            c.explanation += (c.explanation.isEmpty() ? QString() : QStringLiteral(" ")) + value;
        } else if (key == QLatin1String("key")) {
            c.key = value;
        } else if (key == QLatin1String("kind")) {
            if (value != QLatin1String("fault") && value != QLatin1String("list"))
                return fail(at, QStringLiteral("kind ต้องเป็น fault หรือ list ไม่ใช่ %1").arg(value));
            c.kind = value == QLatin1String("list") ? Kind::List : Kind::Fault;
        } else if (key == QLatin1String("query")) {
            query = value;
        } else if (key == QLatin1String("columns")) {
            for (const QString& s : value.split(QLatin1Char(',')))
                captions << s.trimmed();
        } else if (key == QLatin1String("column")) {
            const auto column = columnLine(value);
            if (const QString* why = std::get_if<QString>(&column))
                return fail(at, *why);
            def.columns << std::get<table::ColumnDef>(column);
        } else if (key == QLatin1String("lookup")) {
            const QStringList parts = value.split(QLatin1Char('|'));
            if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
                return fail(at, QStringLiteral("บรรทัด lookup ต้องเขียนเป็น \"<list> | <statement file>\""));
            def.lookups << report::LookupQueryDef{parts[0].trimmed(), parts[1].trimmed()};
        } else if (key == QLatin1String("order")) {
            const std::optional<int> n = number(value);
            if (!n)
                return fail(at, QStringLiteral("order ต้องเป็นตัวเลข ไม่ใช่ %1").arg(value));
            r.order = *n;
            ordered = true;
        } else if (key == QLatin1String("parameters")) {
            for (const QString& s : value.split(QLatin1Char(',')))
                def.parameters << s.trimmed();
        } else if (key == QLatin1String("owntable")) {
            def.ownTable = value;
        } else {
            // Only missing is left here, because every other key in the list has its own branch
            // above.
            def.ownTableMissing = value;
        }
    }
    if (title.isEmpty())
        return fail(1, QStringLiteral("ไม่มีชื่อรายการตรวจ: แฟ้มต้องขึ้นต้นด้วย \"-- title: ...\""));
    // Both forms give the grid's columns, so a file may use only one of them.
    if (!captions.isEmpty() && !def.columns.isEmpty())
        return fail(1, QStringLiteral("มีทั้ง columns และ column ซึ่งต่างก็กำหนดคอลัมน์ ให้เหลือแบบเดียว"));
    // A program file must give an order, because the built-in list is sorted by it.
    if (!clinic && !ordered)
        return fail(1, QStringLiteral("ไม่มี order: รายการตรวจของโปรแกรมเองต้องบอกลำดับของตน"));
    // Each column's lookup must name a list that some lookup line reads. Because this runs after
    // the whole header, the order of those lines does not matter.
    for (const table::ColumnDef& column : std::as_const(def.columns))
        if (column.lookup
            && std::none_of(def.lookups.cbegin(), def.lookups.cend(),
                            [&](const report::LookupQueryDef& l) { return l.name == column.lookup->listSource; }))
            return fail(1,
                        QStringLiteral("คอลัมน์ %1 อ้างถึงรายการ %2 ซึ่งไม่มีบรรทัด lookup ใดอ่าน")
                            .arg(column.field, column.lookup->listSource));

    def.cliName = c.name;
    def.title = title;
    def.windowCaption = caption;
    def.queryName = query.isEmpty() ? QStringLiteral("check_") + c.name : query;
    def.fieldCaptions = captions;
    def.recordKey = c.key;
    // Only a fault check lists faults; a list check does not.
    def.listsFaults = c.kind == Kind::Fault;
    // A program file ends here, without the statement check that clinic files get below.
    if (!clinic) {
        // sent as written: report::statementText reads it past the header
        def.statement = path;
        return r;
    }

    // The statement keeps its place in the file (header lines left empty), so the server's line
    // numbers and ours are the editor's.
    QStringList body = lines;
    for (int i = 0; i < first; ++i)
        body[i].clear();
    QString statement = body.join(QLatin1Char('\n'));
    // Trailing blanks are dropped. The cleared header lines stay in front, so offsets still count
    // from the start of the file.
    while (!statement.isEmpty() && statement.back().isSpace())
        statement.chop(1);
    const db::ReadStatement read = db::readStatement(statement, dateParameters());
    if (!read.problem.isEmpty())
        return fail(int(QStringView(statement).left(read.at).count(QLatin1Char('\n'))) + 1, read.problem);
    // the dates go together: the window has both boxes
    if (!read.parameters.isEmpty())
        def.parameters = dateParameters();
    def.statement = path;
    def.checkFile = path;
    // The text that was checked, with its header lines blanked, is kept beside the path.
    def.checkedStatement = statement;
    def.keyField = c.key;
    return r;
}

QString defaultFileTab()
{
    // The caption of the tab for file checks that name no tab; tabFor adds this tab on first use.
    return QStringLiteral("ตรวจเพิ่มเติม");
}

QStringList checkFolders()
{
    // The folder beside the program comes first and withCheckFiles reads the folders in this
    // order. On a name clash, the file beside the program is kept and the other is recorded as a
    // problem.
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/checks"),
            settings::configFolder() + QStringLiteral("/checks")};
}

Catalog withCheckFiles(Catalog base, const QStringList& folders)
{
    QHash<QString, QString> fileOf;   // a file check's name (lower case) -> its path
    int order = 100;   // after any button a tab has of its own
    QMap<std::pair<QString, QString>, QString> groups;   // (tab, group caption) -> group name
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // A folder that does not exist is skipped without a problem.
        if (!dir.exists())
            continue;
        const QStringList names =
            dir.entryList({QStringLiteral("*.sql")}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
        for (const QString& fileName : names) {
            const QString path = dir.absoluteFilePath(fileName);
            ReadCheck f = readCheck(path, Origin::Clinic);
            if (!f.problem.isEmpty()) {
                base.problems.append({path, f.problemLine, f.problem});
                continue;
            }
            // A clash with a built-in check or an earlier file, whatever the case, is held against
            // the later file. fileOf holds file checks only, so an empty path means the clash is
            // with a built-in check.
            if (const Check* taken = base.find(f.check.name)) {
                const QString other = fileOf.value(taken->name.toLower());
                base.problems.append(
                    {path, 0,
                     other.isEmpty()
                         ? QStringLiteral("ชื่อ %1 ซ้ำกับรายการตรวจของโปรแกรมเอง ให้เปลี่ยนชื่อแฟ้ม").arg(f.check.name)
                         : QStringLiteral("ชื่อ %1 ซ้ำกับแฟ้ม %2 ให้เปลี่ยนชื่อแฟ้มใดแฟ้มหนึ่ง")
                               .arg(f.check.name, QDir::toNativeSeparators(other))});
                continue;
            }
            RibbonPlace place;
            place.tab = base.tabFor(f.check.tabCaption.isEmpty() ? defaultFileTab() : f.check.tabCaption);
            place.order = order++;
            // the files of one tab share a ribbon group (one a group caption they give)
            place.groupCaption = f.check.place.groupCaption;
            // Group names count every distinct (tab, caption) pair across all folders. For
            // example, two files on the same tab that give no group caption share checkFileGroup1.
            const auto groupKey = std::pair(place.tab, place.groupCaption);
            if (!groups.contains(groupKey))
                groups.insert(groupKey, QStringLiteral("checkFileGroup%1").arg(groups.size() + 1));
            place.group = groups.value(groupKey);
            Check check = plainCheck(std::move(f.check.report), f.check.explanation, std::move(place));
            check.key = f.check.key;
            check.kind = f.check.kind;
            check.tabCaption = f.check.tabCaption;
            // Keyed in lower case to match find, which ignores case.
            fileOf.insert(check.name.toLower(), path);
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
