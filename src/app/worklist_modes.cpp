/*
 * The worklist command-line modes: setting records aside as right and taking them back, writing a
 * check's rows with three status columns in front, and listing one person's open problems across
 * every fault check. Each mode names the site through the Configure callback and
 * history::clinicName, then reads and writes the history store under that site and the check's
 * name. Accept and unaccept only configure a connection and never query the server. They read the
 * marks before changing the store, so each key's output line can say whether it was already
 * marked. The status and person modes read rows from the server and write a table.
 */
#include "app/worklist_modes.h"
#include "catalog/catalog.h"
#include "history/history.h"
#include "history/person_search.h"
#include "history/worklist.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/export/formats.h"
#include "platform/export/row_writer.h"
#include "platform/export/text_export.h"
#include "platform/files/safe_file.h"
#include "platform/text/thai_calendar.h"
#include "report/counting.h"
#include "report/fiscal_year.h"
#include "report/stream_export.h"
#include <QHash>
#include <cstdio>

namespace app {

namespace {

// The line is prefixed with "midras: " and written as UTF-8 bytes through fwrite, so Thai text
// reaches standard error unchanged. It is flushed at once, so the line is out before the mode goes
// on.
void printErr(const QString& text)
{
    const QByteArray b = (QStringLiteral("midras: ") + text + QLatin1Char('\n')).toUtf8();
    fwrite(b.constData(), 1, size_t(b.size()), stderr);
    fflush(stderr);
}

// The fault check the user named, whatever its case.
const catalog::Check& faultCheck(const catalog::Catalog& checks, const QString& name)
{
    // Returns a reference into the catalog, valid for as long as `checks` lives.
    const catalog::Check* check = checks.find(name);
    if (!check)
        throw UsageError(QStringLiteral("unknown check '%1' (midras --list shows them)").arg(name).toStdString());
    // Only a check that lists faults and has a record key qualifies. Without that key no record
    // can be named, so there would be nothing to mark.
    if (!check->report.listsFaults || check->report.recordKey.isEmpty())
        throw UsageError(QStringLiteral("%1 is a list to read through, not faults to correct: its records are not "
                                        "followed or set aside")
                             .arg(check->name)
                             .toStdString());
    return *check;
}

// Where the records are followed: the clinic as the connection options name it, unopened.
QString siteOf(const Configure& configure)
{
    // The connection is configured but never opened, so the site's name is found even when the
    // server is down.
    db::Connection c;
    configure(c);
    return history::clinicName(c);
}

QString markText(const history::Mark& m)
{
    // For example, a mark with reason R and user U reads "R (U, day)", where the day is
    // worklistDay's text of the mark's time.
    return QStringLiteral("%1 (%2, %3)").arg(m.reason, m.user, history::worklistDay(m.at));
}

// QHash::insert replaces an existing key, so when the store lists two marks for one key, the later
// one wins.
QHash<QString, history::Mark> marksByKey(history::Store& store, const QString& site, const QString& check)
{
    QHash<QString, history::Mark> out;
    for (const history::Mark& m : store.marks(site, check))
        out.insert(m.key, m);
    return out;
}

// Only keys that are empty or all whitespace are refused. Any other key goes to the store
// untrimmed. An empty list passes.
void checkKeys(const QStringList& keys)
{
    for (const QString& k : keys)
        if (k.trimmed().isEmpty())
            throw UsageError("a blank key names no record: it cannot be set aside");
}

// A row of the check with the worklist's three columns before its own.
class StatusRow : public output::Row {
public:
    // Holds references, not copies: `rows` and `front` must outlive the row. The caller refills
    // `front` before each write, so one StatusRow serves every line.
    StatusRow(const report::ReportRows& rows, const QStringList& front) : rows_(rows), front_(front) { }
    int size() const override { return int(front_.size()) + rows_.size(); }
    QVariant value(int column) const override
    {
        // Columns below front_.size() come from `front`, and the rest come from the check's row
        // shifted left. For example, with three front cells, column 5 reads row column 2.
        return column < front_.size() ? QVariant(front_[column]) : rows_.value(column - int(front_.size()));
    }

private:
    const report::ReportRows& rows_;
    const QStringList& front_;
};

}   // namespace

// The marks are read before store.accept, so each key's line reports the state it found. A key
// named twice gives two lines, both judged against that earlier state.
int acceptRecords(const Options& o, const catalog::Catalog& checks, const Configure& configure, history::Store& store)
{
    const catalog::Check& check = faultCheck(checks, o.check);
    checkKeys(o.keys);
    const QString site = siteOf(configure);
    const QHash<QString, history::Mark> before = marksByKey(store, site, check.name);
    // A missing --reason is passed to the store as empty text. A given reason is trimmed.
    const QString reason = o.reason.value_or(QString()).trimmed();
    store.accept(site, check.name, o.keys, reason, history::operatingSystemUser(), QDateTime::currentDateTime());
    QByteArray out;
    for (const QString& key : o.keys) {
        const auto kept = before.constFind(key);
        // For a key already marked, the line shows the earlier mark's reason, user and day, not
        // the reason just given.
        out +=
            (kept == before.cend()
                 ? QStringLiteral("set aside as right: %1 %2 at %3\n").arg(check.name, key, site)
                 : QStringLiteral("already set aside: %1 %2 at %3: %4\n").arg(check.name, key, site, markText(*kept)))
                .toUtf8();
    }
    files::writeStandardOutput(out);
    return 0;
}

// Mirrors acceptRecords. The marks read before unaccept decide between "taken back" and "was not
// set aside".
int unacceptRecords(const Options& o, const catalog::Catalog& checks, const Configure& configure, history::Store& store)
{
    const catalog::Check& check = faultCheck(checks, o.check);
    checkKeys(o.keys);
    const QString site = siteOf(configure);
    const QHash<QString, history::Mark> before = marksByKey(store, site, check.name);
    store.unaccept(site, check.name, o.keys);
    QByteArray out;
    for (const QString& key : o.keys)
        out += (before.contains(key) ? QStringLiteral("taken back: %1 %2 at %3\n")
                                     : QStringLiteral("was not set aside: %1 %2 at %3\n"))
                   .arg(check.name, key, site)
                   .toUtf8();
    files::writeStandardOutput(out);
    return 0;
}

int checkWithStatus(const catalog::Check& check, const QStringList& dates, const Configure& configure,
                    history::Store& store, const output::Format& format, const QString& path)
{
    // This test repeats faultCheck's, because this mode receives a Check directly rather than by
    // name.
    const report::ReportDef& def = check.report;
    if (!def.listsFaults || def.recordKey.isEmpty())
        throw UsageError(QStringLiteral("%1 is a list to read through, not faults to correct: it has no status")
                             .arg(check.name)
                             .toStdString());
    // The target is checked before any connection or writer, so a bad path fails before the server
    // is queried.
    output::checkTarget(path);
    db::Connection c;
    configure(c);
    const QString site = history::clinicName(c);
    // Only open records give a first-seen time. The status and mark are looked up by the key text
    // that recordKeyOf makes from the row.
    QHash<QString, QDateTime> firstSeen;
    for (const history::Record& r : store.openRecords(site, check.name))
        firstSeen.insert(r.key, r.firstSeen);
    const QHash<QString, history::Mark> marks = marksByKey(store, site, check.name);

    output::Heading heading;
    heading.caption = def.shownCaption();
    heading.subtitle = def.windowCaption.isEmpty() ? QString() : def.title;
    const std::unique_ptr<output::RowWriter> writer = format.open(path, heading);
    report::ReportRows rows(c, def, dates);
    const int keyField = rows.fieldIndex(def.recordKey);
    // The key column comes from the server's result, so its absence is raised as a database error
    // rather than a usage error.
    if (keyField < 0)
        throw db::DbError(QStringLiteral("%1: the result has no column %2, the key that names each record")
                              .arg(check.name, def.recordKey));
    const QDateTime now = QDateTime::currentDateTime();
    writer->begin(QStringList{QStringLiteral("สถานะ"), QStringLiteral("พบครั้งแรก"), QStringLiteral("ยืนยันแล้ว")}
                      + rows.captions(),
                  rows.rowCount(), rows.resultBytes());
    QStringList front;
    // Built once over `front`. `front` is cleared and refilled for every row before each write.
    const StatusRow row(rows, front);
    for (int r = 0; r < rows.rowCount(); ++r) {
        rows.read(r);
        const QString k = report::recordKeyOf(rows.field(keyField));
        front.clear();
        if (k.isEmpty()) {
            front << QString() << QString() << QString();   // open, but not to be followed
        } else {
            // QHash::value gives a null QDateTime when the store holds no open record for the key.
            const QDateTime first = firstSeen.value(k);
            const auto mark = marks.constFind(k);
            front << history::statusOf(first, now) << history::worklistDay(first)
                  << (mark == marks.cend() ? QString() : markText(*mark));
        }
        writer->write(row);
    }
    // Reached only when every row was written. An exception before this leaves the writer
    // uncommitted.
    writer->commit();
    return 0;
}

// Only delimited output goes to standard output. The matched persons, failures and the "no person"
// message go to standard error, so the table can be redirected alone.
int personProblems(const Options& o, const catalog::Catalog& checks, const Configure& configure, history::Store& store)
{
    const output::Format& format = o.format ? *o.format : *output::formatNamed(QStringLiteral("csv"));
    if (o.html || !format.delimited())
        throw UsageError(QStringLiteral("--person writes csv or tsv, not '%1'").arg(o.formatName).toStdString());
    if (o.from.has_value() != o.to.has_value())
        throw UsageError("--from and --to go together");
    QList<report::ReportDef> faults;
    bool withDates = false;
    // The checks are selected by the same test faultCheck uses. `withDates` is set when any of
    // them takes parameters.
    for (const catalog::Check& c : checks.checks)
        if (c.report.listsFaults && !c.report.recordKey.isEmpty()) {
            faults << c.report;
            withDates = withDates || !c.report.parameters.isEmpty();
        }
    db::Connection c;
    configure(c);
    c.open();
    QStringList dates = o.dates();
    // Without --from and --to, and only when some check needs dates, the range defaults to the
    // fiscal year so far by the server's date.
    if (dates.isEmpty() && withDates)
        dates = report::fiscalYearSoFar(report::serverDate(c)).texts();
    const history::PersonSearch found = history::findPerson(c, faults, o.person, dates, &store, history::clinicName(c));
    if (found.persons.isEmpty()) {
        printErr(QStringLiteral("ไม่พบบุคคลที่มีเลขบัตรประจำตัว HN หรือชื่อ \"%1\" ในทะเบียนบุคคลและทะเบียนผู้ป่วย").arg(o.person));
        return 1;
    }
    for (const history::PersonFound& p : found.persons)
        printErr(QStringLiteral("พบ %1 (เลขบัตรประจำตัว %2, HN %3)")
                     .arg(p.name.isEmpty() ? QStringLiteral("-") : p.name,
                          p.cid.isEmpty() ? QStringLiteral("-") : p.cid, p.hn.isEmpty() ? QStringLiteral("-") : p.hn));
    for (const QString& f : found.failures)
        printErr(f);
    // With no problems, the Thai sentence is printed only when no check failed. Any failure makes
    // the status 1 even with no table.
    if (found.problems.isEmpty()) {
        if (found.failures.isEmpty())
            files::writeStandardOutput(QStringLiteral("ไม่พบปัญหาที่ยังค้างอยู่ของบุคคลนี้ในการตรวจคุณภาพข้อมูลทุกรายการ\n").toUtf8());
        return found.failures.isEmpty() ? 0 : 1;
    }
    QList<QVariantList> lines;
    for (const history::PersonProblem& p : found.problems) {
        QStringList cells;
        // Each column becomes "caption=value". The pairs are joined with "; " into the last cell.
        for (const auto& [caption, value] : p.row)
            cells << caption + u'=' + value;
        lines << QVariantList{p.check, p.title, p.key, p.status, history::worklistDay(p.firstSeen), cells.join(u"; ")};
    }
    const QStringList header{QStringLiteral("check"), QStringLiteral("title"),    QStringLiteral("key"),
                             QStringLiteral("สถานะ"), QStringLiteral("พบครั้งแรก"), QStringLiteral("ข้อมูล")};
    // The byte-order mark follows the chosen format.
    files::writeStandardOutput(output::toDelimited(header, lines, format.separator, format.bom));
    return found.failures.isEmpty() ? 0 : 1;
}

}   // namespace app
