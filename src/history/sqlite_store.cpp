/*
 * Keeps runs, the records that following runs list, and the marks that set records aside in one
 * SQLite file, through the Database and Statement wrappers. recordRuns and accept open the file to
 * write, take the write lock with BEGIN IMMEDIATE and bring an earlier layout up to date inside
 * that same transaction. Any StoreError rolls the transaction back and is rethrown. The readers
 * open only a file that exists, learn its layout version and ask only for the columns that version
 * holds, so an older store reads with the rest as none. recordRuns runs follow() for each
 * following run before inserting the runs, so the counts it writes match the record changes it
 * made.
 */
#include "history/sqlite_store.h"
#include "history/following.h"
#include "history/sqlite_database.h"
#include "history/table_layout.h"
#include <QFileInfo>
#include <optional>

namespace history {

using sqlite::Database;
using sqlite::Statement;

namespace {

bool hasTable(Database& db, const QString& table, bool write)
{
    // The table name is bound, not spliced; any row at all means the table exists.
    Statement st(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"), write);
    st.bind(1, table);
    return st.step();
}

// The layout the file holds: its mark, else what an unmarked file holds.
Version storeVersion(Database& db, bool write)
{
    // A mark is the highest version in the version table; an empty table gives a NULL MAX and
    // falls through. For example, a marked 3 gives {3, true}, an unmarked file with runs gives {1,
    // false}, and a new empty file gives {0, false}.
    if (hasTable(db, versionTable().name, write)) {
        Statement st(db, QStringLiteral("SELECT MAX(version) FROM %1").arg(versionTable().name), write);
        if (st.step() && !st.isNull(0))
            return {int(st.integer(0)), true};
    }
    return unmarkedVersion(hasTable(db, runsTable().name, write));
}

QString timeText(const QDateTime& t)
{
    // Stored as local-time text in RanAtFormat; TimeReader turns the same text back into a local
    // QDateTime.
    return t.toLocalTime().toString(RanAtFormat);
}

void bindCount(Statement& st, int at, int count)
{
    // A negative count stands for none and is stored as NULL; countAt turns NULL back into -1.
    if (count < 0)
        st.bindNull(at);
    else
        st.bind(at, qint64(count));
}

void bindText(Statement& st, int at, const QString& text)
{
    // Empty text is stored as NULL; Statement::text reads NULL as an empty QString, so the value
    // round-trips.
    if (text.isEmpty())
        st.bindNull(at);
    else
        st.bind(at, text);
}

int countAt(const Statement& st, int column)
{
    return st.isNull(column) ? -1 : int(st.integer(column));
}

// A row of runColumns() as a Run.
Run runAt(const Statement& st, TimeReader& time)
{
    // Reads by position in the order runColumnsAt lists, id left out. The site column is NULL for
    // a run that did not follow records and for every run of a version-1 file, so follows is false
    // there. A NULL oldest_open reads as an invalid time.
    Run r;
    r.clinic = st.text(0);
    r.ranAt = time(st.text(1));
    r.check = st.text(2);
    r.title = st.text(3);
    r.rows = countAt(st, 4);
    r.error = st.text(5);
    r.seconds = st.real(6);
    r.site = st.text(7);
    r.follows = !st.isNull(7);
    r.open = countAt(st, 8);
    r.fresh = countAt(st, 9);
    r.resolved = countAt(st, 10);
    r.accepted = countAt(st, 11);
    r.oldestOpen = time(st.text(12));
    return r;
}

// Kept in the order recordAt reads by position.
const QString RecordColumns =
    QStringLiteral("site, check_name, record_key, first_seen, last_seen, resolved_at, row_text");
// The open records' rows are not read: they serve the statuses, and the rows are the window's.
const QString OpenRecordColumns =
    QStringLiteral("site, check_name, record_key, first_seen, last_seen, resolved_at, NULL");

Record recordAt(const Statement& st, TimeReader& time)
{
    // A NULL resolved_at reads as an invalid time, meaning the record is still open. A NULL
    // row_text, including the NULL that OpenRecordColumns selects, reads as an empty row.
    return {st.text(0),
            st.text(1),
            st.text(2),
            time(st.text(3)),
            time(st.text(4)),
            time(st.text(5)),
            rowFromText(st.text(6))};
}

// Works out what a run that follows changes and writes it; fills in the run's open work.
void followRecords(Database& db, Run& r)
{
    // at is the run's time as stored text; it becomes first_seen for started records, resolved_at
    // for closed ones and the bound for finding the run before.
    r.site = r.followedAt();
    const QString at = timeText(r.ranAt);
    QHash<QString, OpenRecord> open;
    open.reserve(r.listed.size());   // most runs list again what was open
    TimeReader time;
    {
        // Loads this check's open records at this site, keyed by record key: id, first_seen and
        // the stored row hash. NULL reads as 0; rows from before version 3 hold NULL, and so do
        // rows whose hash was 0.
        Statement st(db,
                     QStringLiteral("SELECT id, record_key, first_seen, row_hash FROM %1 "
                                    "WHERE site = ?1 AND check_name = ?2 AND resolved_at IS NULL")
                         .arg(recordsTable().name),
                     true);
        st.bind(1, r.site);
        st.bind(2, r.check);
        while (st.step())
            open.insert(st.text(1), {st.integer(0), time(st.text(2)), st.isNull(3) ? 0 : hashOfColumn(st.integer(3))});
    }
    QSet<QString> marked;
    {
        // The keys set aside for this check at this site; follow() weighs them with the open
        // records.
        Statement st(
            db, QStringLiteral("SELECT record_key FROM %1 WHERE site = ?1 AND check_name = ?2").arg(marksTable().name),
            true);
        st.bind(1, r.site);
        st.bind(2, r.check);
        while (st.step())
            marked.insert(st.text(0));
    }
    // follow() decides from the listed, open and marked records which to close, which rows
    // changed, which start, and the counts. Everything below only writes those decisions.
    const Following f = follow(r, open, marked);

    // An open record was listed by every run that followed the check since it was first listed,
    // so what a run closes was last seen by the run before it: its last_seen is written then,
    // not rewritten on every open record at every run.
    QString before;
    if (!f.closed.isEmpty()) {
        // The newest earlier run that followed this check at this site (open_count not NULL). If
        // there is none, before stays empty and binds as NULL.
        Statement st(db,
                     QStringLiteral("SELECT MAX(ran_at) FROM %1 WHERE site = ?1 AND check_name = ?2 "
                                    "AND open_count IS NOT NULL AND ran_at < ?3")
                         .arg(runsTable().name),
                     true);
        st.bind(1, r.site);
        st.bind(2, r.check);
        st.bind(3, at);
        if (st.step() && !st.isNull(0))
            before = st.text(0);
    }
    // COALESCE keeps last_seen when ?3 is NULL, and MAX never moves it back. For example,
    // last_seen 09:00 with the run before at 10:00 gives 10:00, and with no run before it stays
    // 09:00.
    Statement close(
        db,
        QStringLiteral(
            "UPDATE %1 SET resolved_at = ?1, last_seen = MAX(last_seen, COALESCE(?3, last_seen)) WHERE id = ?2")
            .arg(recordsTable().name),
        true);
    // Prepared once and reused: each id is bound, stepped and reset, and reset also clears the
    // bindings.
    for (qint64 id : f.closed) {
        close.bind(1, at);
        close.bind(2, id);
        bindText(close, 3, before);
        close.step();
        close.reset();
    }
    // An open record that is listed again with a changed row gets its new stored text and hash.
    Statement row(
        db, QStringLiteral("UPDATE %1 SET row_text = ?1, row_hash = ?3 WHERE id = ?2").arg(recordsTable().name), true);
    for (const auto& [id, l] : f.rowChanges) {
        row.bind(1, storedRowText(r, *l));
        row.bind(2, id);
        row.bind(3, hashColumn(rowHashOf(*l)));
        row.step();
        row.reset();
    }
    // ?4 fills both first_seen and last_seen, and resolved_at is left NULL, so a started record is
    // open and was last seen by this run.
    Statement start(db,
                    QStringLiteral("INSERT INTO %1 (site, check_name, record_key, first_seen, last_seen, row_text, "
                                   "row_hash) VALUES (?1, ?2, ?3, ?4, ?4, ?5, ?6)")
                        .arg(recordsTable().name),
                    true);
    for (const Listed* l : f.started) {
        start.bind(1, r.site);
        start.bind(2, r.check);
        start.bind(3, l->key);
        start.bind(4, at);
        bindText(start, 5, storedRowText(r, *l));
        // A hash of 0 is stored as NULL, and the load above reads NULL back as 0.
        if (const quint64 h = rowHashOf(*l))
            start.bind(6, hashColumn(h));
        else
            start.bindNull(6);
        start.step();
        start.reset();
    }
    // f.firstSeen runs parallel to r.listed, index by index.
    for (qsizetype i = 0; i < r.listed.size(); ++i)
        r.listed[i].firstSeen = f.firstSeen[i];
    // These counts go into this run's row when recordRuns inserts it.
    r.open = f.open;
    r.fresh = f.fresh;
    r.resolved = f.resolved;
    r.accepted = f.accepted;
    r.oldestOpen = f.oldestOpen;
}

// `where` and its values, bound from ?1 on.
struct Where {
    QStringList terms;
    QStringList values;

    void add(const QString& column, const QString& value)
    {
        if (value.isEmpty())
            return;
        values << value;
        terms << QStringLiteral("%1 = ?%2").arg(column).arg(values.size());
    }
    // A term with no value of its own; any placeholders in it refer to values already added.
    void raw(const QString& term) { terms << term; }
    QString text() const
    {
        // With no terms this is empty, so "FROM table%3" reads the whole table.
        return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    }
    void bind(Statement& st) const
    {
        for (qsizetype i = 0; i < values.size(); ++i)
            st.bind(int(i + 1), values[i]);
    }
};

// The columns of a list as columns of the table named h.
QString prefixed(const QString& columns)
{
    // For example, "site, NULL" becomes "h.site, NULL": the NULL that runColumnsAt puts for a
    // missing column stays bare. The split relies on runColumnsAt joining with ", ".
    QStringList out;
    for (const QString& c : columns.split(QStringLiteral(", ")))
        out << (c == QLatin1String("NULL") ? c : QStringLiteral("h.") + c);
    return out.join(QStringLiteral(", "));
}

Where runFilter(const Filter& filter)
{
    Where w;
    w.add(QStringLiteral("check_name"), filter.check);
    w.add(QStringLiteral("clinic"), filter.clinic);
    return w;
}

}   // namespace

SqliteStore::SqliteStore(QString path) : path_(std::move(path)) { }

QString SqliteStore::name() const
{
    return QDir::toNativeSeparators(path_);
}

namespace {

// The file opened to read, and its layout's version; none when there is no store to read.
struct Reading {
    // Callers test version, not db: a file that exists but has no tables reads as version 0 with
    // its handle open.
    std::unique_ptr<Database> db;
    int version = 0;
};

Reading openToRead(const QString& path)
{
    // reading never creates the file
    if (!QFileInfo::exists(path))
        return {};
    // Opened without create, so a missing file has already returned none above.
    auto db = std::make_unique<Database>(path, false);
    const int version = storeVersion(*db, false).number;
    return {std::move(db), version};
}

}   // namespace

QList<Run> SqliteStore::recordRuns(const QList<Run>& runs)
{
    // With nothing to write, the file is not opened, and so not created either.
    if (runs.isEmpty())
        return runs;
    Database db(path_, true);
    // The write lock is taken at once, so the version read, the upgrade, the following and the
    // inserts see no other writer in between. A second writer waits up to BusyWaitMs.
    db.exec(QStringLiteral("BEGIN IMMEDIATE"), true);
    try {
        // a file of an earlier layout is brought up to date with the runs, or not at all
        for (const QString& statement : upgradeStatements(storeVersion(db, true), Dialect::Sqlite))
            db.exec(statement, true);
        // The copy is what gets returned, with site, counts and follows filled in.
        QList<Run> kept = runs;
        for (Run& r : kept) {
            if (movesWorklist(r)) {
                followRecords(db, r);
            } else {
                // A run that does not move the worklist is stored with no site and NULL counts,
                // since bindCount turns -1 into NULL.
                r.site.clear();
                r.open = r.fresh = r.resolved = r.accepted = -1;
                r.oldestOpen = {};
            }
        }
        // Placeholders ?1 to ?RunColumnCount, in the order runColumns() names the columns; the
        // binds below follow that order.
        QStringList places;
        for (int i = 1; i <= RunColumnCount; ++i)
            places << QStringLiteral("?%1").arg(i);
        Statement insert(db,
                         QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(runsTable().name, runColumns(), places.join(QStringLiteral(", "))),
                         true);
        for (const Run& r : kept) {
            insert.bind(1, r.clinic);
            insert.bind(2, timeText(r.ranAt));
            insert.bind(3, r.check);
            insert.bind(4, r.title);
            // A failed run stores NULL rows, whatever r.rows holds.
            bindCount(insert, 5, r.failed() ? -1 : r.rows);
            bindText(insert, 6, r.error);
            insert.bind(7, r.seconds);
            bindText(insert, 8, r.site);
            bindCount(insert, 9, r.open);
            bindCount(insert, 10, r.fresh);
            bindCount(insert, 11, r.resolved);
            bindCount(insert, 12, r.accepted);
            // An invalid oldestOpen becomes empty text and so NULL.
            bindText(insert, 13, r.oldestOpen.isValid() ? timeText(r.oldestOpen) : QString());
            insert.step();
            insert.reset();
        }
        db.exec(QStringLiteral("COMMIT"), true);
        // follows is set only once the commit has succeeded, from whether followRecords set a
        // site.
        for (Run& r : kept)
            r.follows = !r.site.isEmpty();
        return kept;
    } catch (const StoreError&) {
        // ROLLBACK's own result is ignored so that the first error is the one rethrown; db closes
        // as the exception leaves.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QList<Run> SqliteStore::read(const Filter& filter)
{
    Reading reading = openToRead(path_);
    // Version 0 means no file, or a file with no runs table: no runs.
    if (reading.version == 0)
        return {};
    const Where where = runFilter(filter);
    // runColumnsAt puts NULL for columns this version lacks, so a version-1 store reads with no
    // site and -1 counts.
    Statement select(*reading.db,
                     QStringLiteral("SELECT %1 FROM %2%3 ORDER BY ran_at, clinic, id")
                         .arg(runColumnsAt(reading.version), runsTable().name, where.text()),
                     false);
    where.bind(select);
    QList<Run> out;
    TimeReader time;
    while (select.step())
        out << runAt(select, time);
    return out;
}

QList<Run> SqliteStore::latest(const Filter& filter, int perCheck)
{
    Reading reading = openToRead(path_);
    // A perCheck below 1 asks for no runs.
    if (reading.version == 0 || perCheck < 1)
        return {};
    const Where where = runFilter(filter);
    // the last runs of each clinic and check: the pairs from the index, then each pair's newest
    // rows from it, never the whole history
    Statement select(*reading.db,
                     QStringLiteral("SELECT %1 FROM (SELECT DISTINCT clinic, check_name FROM %2%3) AS p "
                                    "JOIN %2 AS h ON h.id IN (SELECT x.id FROM %2 AS x WHERE x.clinic = p.clinic "
                                    "AND x.check_name = p.check_name ORDER BY x.ran_at DESC, x.id DESC LIMIT %4) "
                                    "ORDER BY h.ran_at, h.clinic, h.id")
                         .arg(prefixed(runColumnsAt(reading.version)), runsTable().name, where.text())
                         .arg(perCheck),
                     false);
    where.bind(select);
    QList<Run> out;
    TimeReader time;
    while (select.step())
        out << runAt(select, time);
    return out;
}

namespace {

// The records of a file of the version that keeps them, `columns` of those `where` picks.
QList<Record> readRecords(const QString& path, const QString& columns, const Where& where, const QString& order)
{
    Reading reading = openToRead(path);
    // Records and marks came with version 2; an older file holds none.
    if (reading.version < 2)
        return {};
    Statement select(
        *reading.db,
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4").arg(columns, recordsTable().name, where.text(), order),
        false);
    where.bind(select);
    QList<Record> out;
    TimeReader time;
    while (select.step())
        out << recordAt(select, time);
    return out;
}

}   // namespace

QList<Record> SqliteStore::openRecords(const QString& site, const QString& check)
{
    // An empty site or check adds no term, so it matches every site or every check.
    Where where;
    where.add(QStringLiteral("site"), site);
    where.add(QStringLiteral("check_name"), check);
    where.raw(QStringLiteral("resolved_at IS NULL"));
    // Oldest first, the order in which the open records were first seen.
    return readRecords(path_, OpenRecordColumns, where, QStringLiteral("first_seen, check_name, record_key"));
}

QList<Record> SqliteStore::resolvedByLastRun(const QString& site, const QString& check)
{
    // Records closed by the newest run at this site and check: close writes the run's time as
    // resolved_at, so equal times match. With both site and check given, ?1 and ?2 in the subquery
    // are those same two values.
    Where where;
    where.add(QStringLiteral("site"), site);
    where.add(QStringLiteral("check_name"), check);
    where.raw(QStringLiteral("resolved_at = (SELECT MAX(ran_at) FROM %1 WHERE site = ?1 AND check_name = ?2)")
                  .arg(runsTable().name));
    return readRecords(path_, RecordColumns, where, QStringLiteral("record_key"));
}

QList<Mark> SqliteStore::marks(const QString& site, const QString& check)
{
    Reading reading = openToRead(path_);
    // No marks table before version 2: no marks.
    if (reading.version < 2)
        return {};
    Where where;
    where.add(QStringLiteral("site"), site);
    where.add(QStringLiteral("check_name"), check);
    Statement select(*reading.db,
                     QStringLiteral("SELECT site, check_name, record_key, reason, user_name, accepted_at FROM %1%2 "
                                    "ORDER BY check_name, record_key")
                         .arg(marksTable().name, where.text()),
                     false);
    where.bind(select);
    QList<Mark> out;
    TimeReader time;
    while (select.step())
        out << Mark{select.text(0), select.text(1), select.text(2),
                    select.text(3), select.text(4), time(select.text(5))};
    return out;
}

void SqliteStore::accept(const QString& site, const QString& check, const QStringList& keys, const QString& reason,
                         const QString& user, const QDateTime& at)
{
    // A blank reason is refused before the file is opened or created.
    if (reason.trimmed().isEmpty())
        throw StoreError(QStringLiteral("a record is set aside with a reason"));
    Database db(path_, true);
    db.exec(QStringLiteral("BEGIN IMMEDIATE"), true);
    try {
        // The upgrade makes sure the marks table exists before any mark is inserted.
        for (const QString& statement : upgradeStatements(storeVersion(db, true), Dialect::Sqlite))
            db.exec(statement, true);
        // The unique key index on site, check_name and record_key makes a key that is already
        // marked keep its first mark; the new reason and user are dropped.
        Statement insert(db,
                         QStringLiteral("INSERT OR IGNORE INTO %1 (site, check_name, record_key, reason, user_name, "
                                        "accepted_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                             .arg(marksTable().name),
                         true);
        for (const QString& key : keys) {
            if (key.isEmpty())
                continue;
            insert.bind(1, site);
            insert.bind(2, check);
            insert.bind(3, key);
            insert.bind(4, reason);
            insert.bind(5, user);
            insert.bind(6, timeText(at));
            insert.step();
            insert.reset();
        }
        db.exec(QStringLiteral("COMMIT"), true);
    } catch (const StoreError&) {
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int SqliteStore::unaccept(const QString& site, const QString& check, const QStringList& keys)
{
    // No marks table means nothing to take back: 0 is returned and no file is created.
    Reading reading = openToRead(path_);
    if (reading.version < 2)
        return 0;
    Database& db = *reading.db;
    // All the keys are removed, or none.
    db.exec(QStringLiteral("BEGIN IMMEDIATE"), true);
    int taken = 0;
    try {
        Statement remove(db,
                         QStringLiteral("DELETE FROM %1 WHERE site = ?1 AND check_name = ?2 AND record_key = ?3")
                             .arg(marksTable().name),
                         true);
        for (const QString& key : keys) {
            remove.bind(1, site);
            remove.bind(2, check);
            remove.bind(3, key);
            remove.step();
            // changes() counts the rows this delete removed, so a key that was not marked adds 0
            // to the total.
            taken += remove.changes();
            remove.reset();
        }
        db.exec(QStringLiteral("COMMIT"), true);
    } catch (const StoreError&) {
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return taken;
}

}   // namespace history
