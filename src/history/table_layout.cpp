/*
 * Describes the store's tables once, column by column and index by index, each with the version it
 * came in, and builds the SQL for both dialects from that description. A new store gets whole
 * tables; an older one gets the additions of each version step. upgradeStatements picks between
 * the two from the Version a store reports, then creates the version table and marks the current
 * version. The same description gives runColumnsAt, the column list that a store of a given
 * version can be read with. Also holds the JSON text that record rows are stored as, and
 * TimeReader, which parses stored times and remembers each text it has read.
 */
#include "history/table_layout.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

namespace history {

namespace {

// One step of the layout, from its version N to N+1: steps()[N]. A step only adds (tables,
// indexes, columns that may be NULL or have a default), so that a program of an earlier version
// goes on writing a store that a later one has upgraded: a district does not update every
// workstation on one day.
using Step = std::function<QStringList(Dialect)>;

const QList<Step>& steps()
{
    // Built once. The number of steps is currentVersion(), so a new step must come with columns,
    // tables or indexes whose version is the new number. For example, a store at 1 runs steps()[1]
    // and then steps()[2].
    static const QList<Step> all = {
        // 0 -> 1: the runs
        [](Dialect d) { return runsTable().addedIn(1, d); },
        // 1 -> 2: the records each run listed, the marks, and each run's open work
        [](Dialect d) { return runsTable().addedIn(2, d) + recordsTable().addedIn(2, d) + marksTable().addedIn(2, d); },
        // 2 -> 3: a hash of each record's row, so that a search tells a changed row without
        // reading every row back
        [](Dialect d) { return recordsTable().addedIn(3, d); },
    };
    return all;
}

}   // namespace

namespace {

QString columnDefinition(const Column& c, Dialect dialect)
{
    // Each Column carries its type in both dialects: "clinic TEXT NOT NULL" for SQLite, a NOT NULL
    // VARCHAR of ClinicWidth for the server.
    return c.name + QLatin1Char(' ') + (dialect == Dialect::Sqlite ? c.sqlite : c.server);
}

QString createIndex(const QString& table, const Index& i)
{
    // For example, the "time" index of midras_history gives "CREATE INDEX IF NOT EXISTS
    // ix_midras_history_time ON midras_history (ran_at)". IF NOT EXISTS makes running it again
    // harmless.
    return QStringLiteral("CREATE %1INDEX IF NOT EXISTS ix_%2_%3 ON %2 (%4)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), table, i.suffix, i.columns.join(QStringLiteral(", ")));
}

QString serverKey(const QString& table, const Index& i)
{
    // The same index name, written as a key clause that goes inside CREATE TABLE or after ALTER
    // TABLE ... ADD.
    return QStringLiteral("%1KEY ix_%2_%3 (%4)")
        .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), table, i.suffix, i.columns.join(QStringLiteral(", ")));
}

}   // namespace

QStringList Table::createStatements(Dialect dialect, int version) const
{
    // Only columns and indexes that a store of this version holds are included.
    QStringList definitions;
    for (const Column& c : columns)
        if (c.since <= version)
            definitions << columnDefinition(c, dialect);
    // The server writes its indexes inside the one CREATE TABLE statement. The binary collation
    // compares text exactly as written, case included.
    if (dialect == Dialect::Server) {
        for (const Index& i : indexes)
            if (i.since <= version)
                definitions << serverKey(name, i);
        return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2) DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin")
                    .arg(name, definitions.join(QStringLiteral(", ")))};
    }
    // SQLite gets the table, then each index as a statement of its own.
    QStringList out{
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(name, definitions.join(QStringLiteral(", ")))};
    for (const Index& i : indexes)
        if (i.since <= version)
            out << createIndex(name, i);
    return out;
}

QStringList Table::addedIn(int version, Dialect dialect) const
{
    // a table whose first column came with this version is made whole; else what was added
    if (!columns.isEmpty() && columns.first().since == version)
        return createStatements(dialect, version);
    QStringList out;
    for (const Column& c : columns)
        if (c.since == version)
            out << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(name, columnDefinition(c, dialect));
    for (const Index& i : indexes)
        if (i.since == version)
            out << (dialect == Dialect::Sqlite ? createIndex(name, i)
                                               : QStringLiteral("ALTER TABLE %1 ADD %2").arg(name, serverKey(name, i)));
    return out;
}

const Table& runsTable()
{
    // runAt and the insert in recordRuns go by this column order, so a new column goes at the end.
    // DATETIME(3) keeps milliseconds, as the SQLite text does.
    static const Table t{
        QStringLiteral("midras_history"),
        {
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY"),
             QStringLiteral("BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY")},
            {QStringLiteral("clinic"), QStringLiteral("TEXT NOT NULL"),
             QStringLiteral("VARCHAR(%1) NOT NULL").arg(ClinicWidth)},
            {QStringLiteral("ran_at"), QStringLiteral("TEXT NOT NULL"), QStringLiteral("DATETIME(3) NOT NULL")},
            {QStringLiteral("check_name"), QStringLiteral("TEXT NOT NULL"),
             QStringLiteral("VARCHAR(%1) NOT NULL").arg(CheckWidth)},
            {QStringLiteral("title"), QStringLiteral("TEXT NOT NULL"),
             QStringLiteral("VARCHAR(%1) NOT NULL").arg(TitleWidth)},
            {QStringLiteral("row_count"), QStringLiteral("INTEGER"), QStringLiteral("INT NULL")},
            {QStringLiteral("error"), QStringLiteral("TEXT"), QStringLiteral("TEXT NULL")},
            {QStringLiteral("seconds"), QStringLiteral("REAL NOT NULL"), QStringLiteral("DOUBLE NOT NULL")},
            // where a run that follows records followed them; NULL for the others
            {QStringLiteral("site"), QStringLiteral("TEXT"), QStringLiteral("VARCHAR(%1) NULL").arg(ClinicWidth), 2},
            {QStringLiteral("open_count"), QStringLiteral("INTEGER"), QStringLiteral("INT NULL"), 2},
            {QStringLiteral("new_count"), QStringLiteral("INTEGER"), QStringLiteral("INT NULL"), 2},
            {QStringLiteral("resolved_count"), QStringLiteral("INTEGER"), QStringLiteral("INT NULL"), 2},
            {QStringLiteral("accepted_count"), QStringLiteral("INTEGER"), QStringLiteral("INT NULL"), 2},
            {QStringLiteral("oldest_open"), QStringLiteral("TEXT"), QStringLiteral("DATETIME(3) NULL"), 2},
        },
        {
            {QStringLiteral("clinic"),
             {QStringLiteral("clinic"), QStringLiteral("check_name"), QStringLiteral("ran_at")}},
            {QStringLiteral("check"), {QStringLiteral("check_name"), QStringLiteral("ran_at")}},
            {QStringLiteral("time"), {QStringLiteral("ran_at")}},
            // the last run that followed a check at a site
            {QStringLiteral("site"),
             {QStringLiteral("site"), QStringLiteral("check_name"), QStringLiteral("ran_at")},
             false,
             2},
        },
    };
    return t;
}

const Table& recordsTable()
{
    // A NOT NULL VARCHAR of the given width, used for the server type only.
    const auto text = [](int width) { return QStringLiteral("VARCHAR(%1) NOT NULL").arg(width); };
    static const Table t{
        QStringLiteral("midras_records"),
        {
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY"),
             QStringLiteral("BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY"), 2},
            {QStringLiteral("site"), QStringLiteral("TEXT NOT NULL"), text(ClinicWidth), 2},
            {QStringLiteral("check_name"), QStringLiteral("TEXT NOT NULL"), text(CheckWidth), 2},
            {QStringLiteral("record_key"), QStringLiteral("TEXT NOT NULL"), text(KeyWidth), 2},
            {QStringLiteral("first_seen"), QStringLiteral("TEXT NOT NULL"), QStringLiteral("DATETIME(3) NOT NULL"), 2},
            {QStringLiteral("last_seen"), QStringLiteral("TEXT NOT NULL"), QStringLiteral("DATETIME(3) NOT NULL"), 2},
            {QStringLiteral("resolved_at"), QStringLiteral("TEXT"), QStringLiteral("DATETIME(3) NULL"), 2},
            {QStringLiteral("row_text"), QStringLiteral("TEXT"), QStringLiteral("MEDIUMTEXT NULL"), 2},
            {QStringLiteral("row_hash"), QStringLiteral("INTEGER"), QStringLiteral("BIGINT NULL"), 3},
        },
        {
            // the open records of a check at a site (resolved_at NULL), and those one run found gone
            {QStringLiteral("open"),
             {QStringLiteral("site"), QStringLiteral("check_name"), QStringLiteral("resolved_at")},
             false,
             2},
        },
    };
    return t;
}

const Table& marksTable()
{
    const auto text = [](int width) { return QStringLiteral("VARCHAR(%1) NOT NULL").arg(width); };
    // The unique key index is what lets accept's INSERT OR IGNORE keep one mark per key at a site
    // and check.
    static const Table t{
        QStringLiteral("midras_marks"),
        {
            {QStringLiteral("id"), QStringLiteral("INTEGER PRIMARY KEY"),
             QStringLiteral("BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY"), 2},
            {QStringLiteral("site"), QStringLiteral("TEXT NOT NULL"), text(ClinicWidth), 2},
            {QStringLiteral("check_name"), QStringLiteral("TEXT NOT NULL"), text(CheckWidth), 2},
            {QStringLiteral("record_key"), QStringLiteral("TEXT NOT NULL"), text(KeyWidth), 2},
            {QStringLiteral("reason"), QStringLiteral("TEXT NOT NULL"), QStringLiteral("TEXT NOT NULL"), 2},
            {QStringLiteral("user_name"), QStringLiteral("TEXT NOT NULL"), text(UserWidth), 2},
            {QStringLiteral("accepted_at"), QStringLiteral("TEXT NOT NULL"), QStringLiteral("DATETIME(3) NOT NULL"), 2},
        },
        {
            {QStringLiteral("key"),
             {QStringLiteral("site"), QStringLiteral("check_name"), QStringLiteral("record_key")},
             true,
             2},
        },
    };
    return t;
}

QString runColumns()
{
    // Every column of the current layout, the list that recordRuns writes.
    return runColumnsAt(currentVersion());
}

QString runColumnsAt(int version)
{
    // id is left out, and a column newer than the version reads as NULL. For example, version 1
    // gives the eight first columns after id and then six NULLs.
    QStringList names;
    for (const Column& c : runsTable().columns)
        if (c.name != QLatin1String("id"))
            names << (c.since <= version ? c.name : QStringLiteral("NULL"));
    return names.join(QStringLiteral(", "));
}

namespace {

// A JSON string: every run of a window writes one per column of each row it lists, so it is
// written directly rather than through a document.
void appendJsonString(QString& out, const QString& text)
{
    out += QLatin1Char('"');
    // the plain stretches go in whole: most texts need no escape at all
    qsizetype plain = 0;
    // Characters from 0x20 up, other than a quote and a backslash, are not copied one by one but
    // later in a single slice.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\')
            continue;
        // Copies the plain stretch that comes before the character being escaped.
        out += QStringView(text).sliced(plain, i - plain);
        plain = i + 1;
        switch (u) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        }
    }
    out += QStringView(text).sliced(plain);
    out += QLatin1Char('"');
}

}   // namespace

QString rowToText(const RowText& row)
{
    QString out;
    // Reserves room for about 16 characters per pair; it is a guess, and the string grows past it
    // when needed.
    out.reserve(16 * row.size() + 2);
    out += QLatin1Char('[');
    // Each pair becomes a two-string array, so a row holding the single pair ("a", "1") becomes
    // [["a","1"]].
    for (qsizetype i = 0; i < row.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('[');
        appendJsonString(out, row[i].first);
        out += QLatin1Char(',');
        appendJsonString(out, row[i].second);
        out += QLatin1Char(']');
    }
    out += QLatin1Char(']');
    return out;
}

RowText rowFromText(const QString& text)
{
    RowText row;
    // An empty text, including a NULL column, is an empty row.
    if (text.isEmpty())
        return row;
    // Text that is not a JSON array reads as an empty array and so an empty row. A missing element
    // of a pair reads as an empty string.
    const QJsonArray pairs = QJsonDocument::fromJson(text.toUtf8()).array();
    row.reserve(pairs.size());
    for (const QJsonValue& p : pairs) {
        const QJsonArray pair = p.toArray();
        row.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    return row;
}

namespace {

// The digits of `s` from `at`, `n` of them; -1 when one is not a digit.
int digits(const QString& s, qsizetype at, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // Past the end reads as a non-digit, so a short text gives -1. For example,
        // digits("12:05", 3, 2) gives 5, and digits("12", 1, 2) gives -1.
        const char16_t c = at + i < s.size() ? s.at(at + i).unicode() : u'x';
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

}   // namespace

QDateTime TimeReader::operator()(const QString& text)
{
    if (text.isEmpty())
        return {};
    // A text already read returns its cached result; many runs share the same times.
    if (const auto found = seen_.constFind(text); found != seen_.cend())
        return *found;
    // "yyyy-MM-dd HH:mm:ss.zzz", the fraction optional (a server may send more digits)
    const QDate day(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
    // Only the first three digits of the fraction are read, so ".123456" gives 123 ms. A fraction
    // that is not digits counts as 0.
    const int ms = text.size() > 20 ? digits(text, 20, 3) : 0;
    const QTime time(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2), ms < 0 ? 0 : ms);
    // A text the fixed reading cannot parse goes to QDateTime::fromString. The result, valid or
    // not, is cached either way. Both paths give local time, as timeText writes it.
    QDateTime at = day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime::fromString(text, RanAtFormat);
    seen_.insert(text, at);
    return at;
}

const Table& versionTable()
{
    // One integer per version marked; storeVersion reads the largest.
    static const Table t{
        QStringLiteral("midras_store_version"),
        {{QStringLiteral("version"), QStringLiteral("INTEGER NOT NULL PRIMARY KEY"),
          QStringLiteral("INT NOT NULL PRIMARY KEY")}},
        {},
    };
    return t;
}

int currentVersion()
{
    // One step per version, so a store with every step applied is at this number.
    return int(steps().size());
}

Version unmarkedVersion(bool hasRunsTable)
{
    // Without a mark, a runs table can only mean the first layout; no runs table means an empty
    // store.
    return {hasRunsTable ? 1 : 0, false};
}

QStringList upgradeStatements(Version found, Dialect dialect)
{
    // Only a marked store at or past the current version needs nothing. An unmarked store is
    // always marked here, even if nothing else changes.
    if (found.marked && found.number >= currentVersion())
        return {};
    QStringList out;
    // For example, {0, false} gets every table whole, {1, false} gets steps()[1] and steps()[2],
    // and {2, true} gets steps()[2] only.
    if (found.number <= 0) {
        // an empty store gets the current tables at once: no step alters what it just made
        for (const Table* t : {&runsTable(), &recordsTable(), &marksTable()})
            out << t->createStatements(dialect);
    } else {
        for (qsizetype n = found.number; n < steps().size(); ++n)
            out << steps()[n](dialect);
    }
    out << versionTable().createStatements(dialect);
    // The primary key makes a second mark of the same version a no-op, while a later version adds
    // its own row, which MAX then picks.
    out << QStringLiteral("INSERT %1 INTO %2 (version) VALUES (%3)")
               .arg(dialect == Dialect::Sqlite ? QStringLiteral("OR IGNORE") : QStringLiteral("IGNORE"),
                    versionTable().name)
               .arg(currentVersion());
    return out;
}

}   // namespace history
