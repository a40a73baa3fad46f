/*
 * Holds the program's checks and the ribbon tabs their buttons go to, and builds the built-in list
 * once from the statement files in the resource folder. readBuiltIn reads each file with readCheck
 * as a program file and stops with std::logic_error on the first problem. It then sorts the checks
 * by each file's order header and turns each one into a plain check whose button gets ribbon order
 * 100, 101 and so on. builtIn hands out a copy of that shared list, and builtInReport looks a
 * check up by name, whatever its case.
 */
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include <QDir>
#include <algorithm>
#include <stdexcept>

namespace catalog {

QString FileProblem::text() const
{
    const QString where = QDir::toNativeSeparators(path);
    return line > 0 ? QStringLiteral("%1:%2: %3").arg(where).arg(line).arg(reason)
                    : QStringLiteral("%1: %2").arg(where, reason);
}

// The returned pointer points into checks, so it holds only while that list is left unchanged; of
// two names that differ only in case, the first one wins.
const Check* Catalog::find(const QString& name) const
{
    // names are typed: they match whatever their case, as formats do
    for (const Check& c : checks)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QList<report::ReportDef> Catalog::reports() const
{
    QList<report::ReportDef> out;
    for (const Check& c : checks)
        out << c.report;
    return out;
}

// The object name must match exactly, case included.
QString Catalog::tabCaption(const QString& tabName) const
{
    for (const RibbonTab& t : tabs)
        if (t.name == tabName)
            return t.caption;
    return QString();
}

// New names count the tabs already there, so with the four built-in tabs the first new caption
// gets checkFileTab5. Captions compare exactly, so two captions that differ only in case make two
// tabs. std::as_const keeps the range-for from detaching the non-const list.
QString Catalog::tabFor(const QString& caption)
{
    for (const RibbonTab& t : std::as_const(tabs))
        if (t.caption == caption)
            return t.name;
    const QString name = QStringLiteral("checkFileTab%1").arg(tabs.size() + 1);
    tabs.append({name, caption});
    return name;
}

report::ReportDef plainReport(const QString& name, const QString& title, const QString& statement,
                              table::ColumnDefs columns, QStringList parameters)
{
    report::ReportDef def;
    def.cliName = name;
    def.title = title;
    // The query is named after the check, e.g. "age" gives "check_age".
    def.queryName = QStringLiteral("check_") + name;
    def.statement = statement;
    def.columns = table::readOnlyColumns(std::move(columns));
    def.parameters = std::move(parameters);
    return def;
}

// Only the empty fields of place are filled in. A check named x that has no button gets
// checkButton_x and checkGroup_x, and its caption falls back to the report's title.
Check plainCheck(report::ReportDef def, const QString& explanation, RibbonPlace place)
{
    Check c;
    c.name = def.cliName;
    if (place.button.isEmpty())
        place.button = QStringLiteral("checkButton_") + c.name;
    if (place.group.isEmpty())
        place.group = QStringLiteral("checkGroup_") + c.name;
    if (place.caption.isEmpty())
        place.caption = def.title;
    // The report is moved only here, after its name and title have been read above.
    c.report = std::move(def);
    c.explanation = explanation;
    c.place = std::move(place);
    return c;
}

Check plainCheck(const QString& name, const QString& title, const QString& statement, const QString& explanation,
                 RibbonPlace place, table::ColumnDefs columns, QStringList parameters)
{
    return plainCheck(plainReport(name, title, statement, std::move(columns), std::move(parameters)), explanation,
                      std::move(place));
}

namespace {

// The program's own checks as their files say, read once: they are kept with the program and
// cannot change while it runs.
const Catalog& readBuiltIn()
{
    // A function-local static is built on the first call and shared by every later call. If the
    // build throws, it stays unbuilt and the next call tries again.
    static const Catalog checks = [] {
        Catalog c;
        c.tabs = {
            {QStringLiteral("dxRibbon1Tab1"), QStringLiteral("ข้อมูลพื้นฐาน")},
            {QStringLiteral("dxRibbon1Tab3"), QStringLiteral("งานทันตกรรม")},
            {QStringLiteral("dxRibbon1Tab4"), QStringLiteral("งานส่งเสริม")},
            {QStringLiteral("dxRibbon1Tab5"), QStringLiteral("สุ่มเวชระเบียบ")},
        };
        const QDir dir(QString::fromLatin1(builtInFolder));
        QList<ReadCheck> read;
        // Files are listed by name, so checks with equal order keep a fixed sequence through the
        // stable sort below.
        for (const QString& fileName : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(fileName);
            ReadCheck r = readCheck(path, Origin::Program);
            // the program's own files are read in every test: a broken one never ships
            if (!r.problem.isEmpty())
                throw std::logic_error(FileProblem{path, r.problemLine, r.problem}.text().toStdString());
            read << std::move(r);
        }
        std::stable_sort(read.begin(), read.end(),
                         [](const ReadCheck& a, const ReadCheck& b) { return a.order < b.order; });
        int order = 100;   // a plain window's button after those a tab has of its own
        for (ReadCheck& r : read) {
            // An empty place lets plainCheck make the button and group names. The tab stays empty,
            // so the button's tab comes from tabCaption.
            Check check = plainCheck(std::move(r.check.report), r.check.explanation, {});
            check.key = r.check.key;
            check.kind = r.check.kind;
            check.tabCaption = r.check.tabCaption;
            check.place.order = order++;
            c.checks << std::move(check);
        }
        return c;
    }();
    return checks;
}

}   // namespace

Catalog builtIn()
{
    return readBuiltIn();
}

report::ReportDef builtInReport(const QString& name)
{
    const Check* c = readBuiltIn().find(name);
    if (!c)
        throw std::logic_error(("The program has no check " + name).toStdString());
    // The report is returned by value, so a caller may change it without touching the shared list.
    return c->report;
}

}   // namespace catalog
