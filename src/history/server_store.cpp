/*
 * Keeps check runs, the records they follow and the marks that set records aside in a shared
 * MySQL/MariaDB database, behind the Store interface. The connection opens lazily on each public
 * call. Writes go through prepareToWrite, which refuses a clinic's database once and brings the
 * tables up to date under a server lock, caching the layout version in version_. Reads never alter
 * the tables: they use the cached version or the one the store's mark gives, and a missing table
 * reads as empty. recordRuns is the only multi-statement write: inside one transaction,
 * followRecords updates each followed check's records, then insert writes the runs in size-limited
 * batches.
 */
#include "history/server_store.h"
#include "history/following.h"
#include "history/table_layout.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include <algorithm>

namespace history {

namespace {

// Server error numbers, compared against db::DbError::code().
constexpr unsigned NoSuchTable = 1146;
constexpr unsigned TableAccessDenied = 1142;

// Tables every clinic database has and a store of runs never does.
const QString ClinicTables = QStringLiteral("'person', 'ovst', 'patient'");

// A store that does not answer should not hold up the checks for long.
constexpr int ReadTimeoutSeconds = 60;

// How long a program waits for another that is bringing the same store up to date.
constexpr int UpgradeWaitSeconds = 20;

// Rows per INSERT statement, well under any server's max_allowed_packet; a statement that
// carries rows' texts goes before it passes StatementBytes.
constexpr int RowsPerStatement = 500;
// Counted with QString::size(), that is in characters of the text built so far.
constexpr qsizetype StatementBytes = 512 * 1024;

// Errors of a step made again by a program that another stopped half-way: what it adds is there.
constexpr unsigned DuplicateColumn = 1060;
// Both are skipped during an upgrade, so a program can redo the steps another left half-done
// without failing.
constexpr unsigned DuplicateKey = 1061;

// A time as text, to the millisecond, read without the driver's conversion of every value.
QString timeColumn(const QString& column)
{
    // The column comes back as formatted text that TimeReader parses, so the time never depends on
    // how the driver converts temporal values.
    return QStringLiteral("DATE_FORMAT(%1, '%Y-%m-%d %H:%i:%s.%f')").arg(column);
}

// The columns of a Run as a store of `version` gives them, of the table named `table` when given.
QString runSelectList(int version, const QString& table = {})
{
    // The list keeps its NULL placeholders for columns the layout lacks, so every column stays at
    // the position runAt reads it from. With table "h", ran_at becomes DATE_FORMAT(h.ran_at, ...).
    QStringList columns = runColumnsAt(version).split(QStringLiteral(", "));
    for (QString& c : columns) {
        if (c == QLatin1String("NULL"))
            continue;
        // The test is made on the bare name, before any table prefix is added.
        const bool time = c == QLatin1String("ran_at") || c == QLatin1String("oldest_open");
        if (!table.isEmpty())
            c = table + QLatin1Char('.') + c;
        if (time)
            c = timeColumn(c);
    }
    return columns.join(QStringLiteral(", "));
}

// Statements of many rows: `prefix` then the rows, each statement within the server's limits.
class Batch {
public:
    // The statement is prefix + rows + suffix; rows are only sent by add or flush, so the caller
    // must call flush after the last add.
    Batch(db::Connection& c, QString prefix, QString suffix = {})
        : c_(c), prefix_(std::move(prefix)), suffix_(std::move(suffix))
    { }
    void add(const QString& row)
    {
        // The check runs before the row is appended, so a row is never split. A single row larger
        // than StatementBytes still goes out alone. Example: 1201 rows make statements of 500, 500
        // and 201 rows.
        if (rows_ > 0 && (rows_ >= RowsPerStatement || text_.size() + row.size() > StatementBytes))
            flush();
        text_ += (rows_ == 0 ? QString() : QStringLiteral(", ")) + row;
        ++rows_;
    }
    void flush()
    {
        // Nothing is executed for an empty batch, so flushing twice, or after no rows, is
        // harmless.
        if (rows_ == 0)
            return;
        c_.execute(prefix_ + text_ + suffix_);
        text_.clear();
        rows_ = 0;
    }

private:
    db::Connection& c_;
    QString prefix_;
    QString suffix_;
    QString text_;
    int rows_ = 0;
};

// An invalid value (a NULL or placeholder column) gives -1, the count's "not known".
int countAt(const db::Query& q, int row, int column)
{
    const QVariant v = q.value(row, column);
    return v.isValid() ? v.toInt() : -1;
}

// Reads the columns in runSelectList's order. Columns of a layout before version 2 are NULL there,
// so site stays empty, follows is false and the counts are -1.
Run runAt(const db::Query& q, int i, TimeReader& time)
{
    Run r;
    r.clinic = q.value(i, 0).toString();
    r.ranAt = time(q.value(i, 1).toString());
    r.check = q.value(i, 2).toString();
    r.title = q.value(i, 3).toString();
    r.rows = countAt(q, i, 4);
    r.error = q.value(i, 5).toString();
    r.seconds = q.value(i, 6).toDouble();
    r.site = q.value(i, 7).toString();
    // A run follows its records exactly when the site column holds a value.
    r.follows = q.value(i, 7).isValid();
    r.open = countAt(q, i, 8);
    r.fresh = countAt(q, i, 9);
    r.resolved = countAt(q, i, 10);
    r.accepted = countAt(q, i, 11);
    r.oldestOpen = time(q.value(i, 12).toString());
    return r;
}

// `withRow` false: the open records, whose rows are the window's, read for their statuses only.
QString recordSelectList(bool withRow = true)
{
    // The column order matches recordsOf's indexes. Without the row, rowFromText is given empty
    // text.
    return QStringLiteral("site, check_name, record_key, %1, %2, %3, %4")
        .arg(timeColumn(QStringLiteral("first_seen")), timeColumn(QStringLiteral("last_seen")),
             timeColumn(QStringLiteral("resolved_at")), withRow ? QStringLiteral("row_text") : QStringLiteral("NULL"));
}

QList<Record> recordsOf(const db::Query& q)
{
    QList<Record> out;
    // One TimeReader serves all rows of the query.
    out.reserve(q.recordCount());
    TimeReader time;
    for (int i = 0; i < q.recordCount(); ++i)
        out << Record{q.value(i, 0).toString(),
                      q.value(i, 1).toString(),
                      q.value(i, 2).toString(),
                      time(q.value(i, 3).toString()),
                      time(q.value(i, 4).toString()),
                      time(q.value(i, 5).toString()),
                      rowFromText(q.value(i, 6).toString())};
    return out;
}

QString timeText(const QDateTime& t)
{
    // The time is converted to local time, then quoted for the statement.
    return QLatin1Char('\'') + t.toLocalTime().toString(RanAtFormat) + QLatin1Char('\'');
}

}   // namespace

// The connection is only configured here. Nothing reaches the server until connection() opens it.
ServerStore::ServerStore(StoreAddress address, QString password, const QString& tlsCaFile, const db::Waiter& waiter)
    : address_(std::move(address)), connection_(std::make_unique<db::Connection>(waiter))
{
    db::Connection& c = *connection_;
    c.setServer(address_.server);
    c.setPort(address_.port);
    c.setDatabase(address_.database);
    c.setUserName(address_.userName);
    c.setPassword(password);
    c.setCharset(QStringLiteral("utf8mb4"));
    c.setReadTimeout(ReadTimeoutSeconds);
    c.setTlsCaFile(tlsCaFile);
}

ServerStore::~ServerStore() = default;

QString ServerStore::name() const
{
    return address_.text();
}

// Declared [[noreturn]]: every path throws StoreError naming the store and whether it was being
// read or written.
void ServerStore::fail(bool write, const QString& reason) const
{
    throw StoreError(QStringLiteral("the history store %1 could not be %2: %3")
                         .arg(name(), write ? QStringLiteral("written") : QStringLiteral("read"), reason));
}

db::Connection& ServerStore::connection(bool write)
{
    try {
        // A failure to open becomes a StoreError, so callers never see db::DbError from opening.
        connection_->open();
    } catch (const db::DbError& e) {
        fail(write, e.message());
    }
    return *connection_;
}

QString ServerStore::quoted(const QString& text, int width)
{
    // The text is cut to the column's width before escaping, so what is compared or stored matches
    // what the column can hold. A width of 0 means no cut.
    return QLatin1Char('\'') + connection_->escape(width > 0 ? text.left(width) : text, QLatin1Char('\''))
        + QLatin1Char('\'');
}

void ServerStore::insert(const QList<Run>& runs, int version)
{
    // a store an account could not bring up to date takes what its columns hold
    QStringList names = runColumnsAt(version).split(QStringLiteral(", "));
    // Placeholders stand for columns this layout lacks; they are dropped here, since an INSERT
    // names only real columns.
    names.removeAll(QStringLiteral("NULL"));
    const QString columns = names.join(QStringLiteral(", "));
    const bool counts = version >= 2;
    // A count of -1 ("not known") is written as NULL.
    const auto count = [](int n) { return n < 0 ? QStringLiteral("NULL") : QString::number(n); };
    Batch batch(*connection_, QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(runsTable().name, columns));
    for (const Run& r : runs) {
        QString row =
            QStringLiteral("(%1, %2, %3, %4, %5, %6, %7")
                .arg(quoted(r.clinic, ClinicWidth), timeText(r.ranAt), quoted(r.check, CheckWidth),
                     quoted(r.title, TitleWidth), r.failed() ? QStringLiteral("NULL") : QString::number(r.rows),
                     r.error.isEmpty() ? QStringLiteral("NULL") : quoted(r.error), QString::number(r.seconds, 'f', 3));
        // The six following columns exist only from layout version 2. Their order must match
        // runColumnsAt's list after the first seven. Seconds are written with three decimals, so
        // 1.23456 becomes 1.235.
        if (counts)
            row += QStringLiteral(", %1, %2, %3, %4, %5, %6")
                       .arg(r.site.isEmpty() ? QStringLiteral("NULL") : quoted(r.site, ClinicWidth), count(r.open),
                            count(r.fresh), count(r.resolved), count(r.accepted),
                            r.oldestOpen.isValid() ? timeText(r.oldestOpen) : QStringLiteral("NULL"));
        // Statements are split by Batch. Being inside recordRuns' transaction, a failed batch
        // leaves no run behind.
        batch.add(row + QLatin1Char(')'));
    }
    batch.flush();
}

void ServerStore::followRecords(Run& r, int version)
{
    db::Connection& c = *connection_;
    // The site is fixed on the run here, so the records and the run's row name the same site.
    r.site = r.followedAt();
    const QString site = quoted(r.site, ClinicWidth);
    const QString check = quoted(r.check, CheckWidth);
    const QString at = timeText(r.ranAt);
    const QString ofCheck = QStringLiteral("site = %1 AND check_name = %2").arg(site, check);
    // without the hashes a row cannot be told changed: it keeps the row it was first listed with
    const bool hashes = version >= 3;

    // the open records, locked until the run is kept: another program following the same
    // check at the same site waits, and then finds what this one left
    QHash<QString, OpenRecord> open;
    {
        // FOR UPDATE only holds because recordRuns has already started a transaction. The row_hash
        // column is read only from layout 3.
        db::Query q(&c);
        q.setSql(QStringLiteral("SELECT id, record_key, %1, %2 FROM %3 WHERE %4 AND resolved_at IS NULL FOR UPDATE")
                     .arg(timeColumn(QStringLiteral("first_seen")),
                          hashes ? QStringLiteral("row_hash") : QStringLiteral("NULL"), recordsTable().name, ofCheck));
        q.open();
        TimeReader time;
        open.reserve(q.recordCount());
        for (int i = 0; i < q.recordCount(); ++i)
            open.insert(q.value(i, 1).toString(),
                        {q.value(i, 0).toLongLong(), time(q.value(i, 2).toString()),
                         q.value(i, 3).isValid() ? hashOfColumn(q.value(i, 3).toLongLong()) : 0});
    }
    QSet<QString> marked;
    {
        db::Query q(&c);
        // Marked keys are read without a lock. follow() gets them with the open records to decide
        // what is accepted.
        q.setSql(QStringLiteral("SELECT record_key FROM %1 WHERE %2").arg(marksTable().name, ofCheck));
        q.open();
        for (int i = 0; i < q.recordCount(); ++i)
            marked.insert(q.value(i, 0).toString());
    }
    // keys as the server keeps them, so that a key cut to the column's width is found again
    Run cut = r;
    // The copy is cut, not the run itself, so r.listed keeps full keys. Indexes stay aligned with
    // f.firstSeen, which is copied back below.
    for (Listed& l : cut.listed)
        l.key.truncate(KeyWidth);
    const Following f = follow(cut, open, marked);

    // An open record was listed by every run that followed the check since it was first listed,
    // so what a run closes was last seen by the run before it: its last_seen is written then,
    // not rewritten on every open record at every run.
    const QString before = QStringLiteral("GREATEST(last_seen, COALESCE((SELECT MAX(ran_at) FROM %1 WHERE %2 AND "
                                          "open_count IS NOT NULL AND ran_at < %3), last_seen))")
                               .arg(runsTable().name, ofCheck, at);
    // Closed ids go in chunks of RowsPerStatement. Example: 1201 closed records make three
    // UPDATEs.
    for (qsizetype from = 0; from < f.closed.size(); from += RowsPerStatement) {
        QStringList ids;
        for (qint64 id : f.closed.mid(from, RowsPerStatement))
            ids << QString::number(id);
        // resolved_at is this run's time. last_seen becomes the latest ran_at of an earlier
        // followed run (open_count not NULL), and is never lowered by GREATEST.
        c.execute(QStringLiteral("UPDATE %1 SET resolved_at = %2, last_seen = %3 WHERE id IN (%4)")
                      .arg(recordsTable().name, at, before, ids.join(QStringLiteral(", "))));
    }
    // Only on layout 3 and up, where row_hash exists. Each chunk sets text and hash per id with
    // CASE.
    for (qsizetype from = 0; hashes && from < f.rowChanges.size(); from += RowsPerStatement) {
        QString texts;
        QString rowHashes;
        QStringList ids;
        for (const auto& [id, l] : f.rowChanges.mid(from, RowsPerStatement)) {
            texts += QStringLiteral(" WHEN %1 THEN %2").arg(id).arg(quoted(storedRowText(cut, *l)));
            rowHashes += QStringLiteral(" WHEN %1 THEN %2").arg(id).arg(hashColumn(rowHashOf(*l)));
            ids << QString::number(id);
        }
        c.execute(QStringLiteral("UPDATE %1 SET row_text = CASE id%2 END, row_hash = CASE id%3 END WHERE id IN (%4)")
                      .arg(recordsTable().name, texts, rowHashes, ids.join(QStringLiteral(", "))));
    }
    Batch start(c,
                QStringLiteral("INSERT INTO %1 (site, check_name, record_key, first_seen, last_seen, row_text%2) "
                               "VALUES ")
                    .arg(recordsTable().name, hashes ? QStringLiteral(", row_hash") : QString()));
    for (const Listed* l : f.started) {
        const QString text = storedRowText(cut, *l);
        const quint64 h = rowHashOf(*l);
        // A new record is first and last seen at this run's time (%4 twice). Empty row text and a
        // zero hash are written as NULL.
        start.add(QStringLiteral("(%1, %2, %3, %4, %4, %5%6)")
                      .arg(site, check, quoted(l->key, KeyWidth), at,
                           text.isEmpty() ? QStringLiteral("NULL") : quoted(text),
                           !hashes ? QString()
                               : h ? QStringLiteral(", ") + QString::number(hashColumn(h))
                                   : QStringLiteral(", NULL")));
    }
    start.flush();

    // The counts from follow() go onto the run, so insert() writes them with it.
    for (qsizetype i = 0; i < r.listed.size(); ++i)
        r.listed[i].firstSeen = f.firstSeen[i];
    r.open = f.open;
    r.fresh = f.fresh;
    r.resolved = f.resolved;
    r.accepted = f.accepted;
    r.oldestOpen = f.oldestOpen;
}

Version ServerStore::storeVersion(db::Connection& c)
{
    // A marked store reports its highest version. A store with no version table falls through to
    // the presence of the runs table.
    db::Query mark(&c);
    mark.setSql(QStringLiteral("SELECT MAX(version) FROM %1").arg(versionTable().name));
    try {
        mark.open();
        if (mark.recordCount() == 1 && mark.value(0, 0).isValid())
            return {mark.value(0, 0).toInt(), true};
    } catch (const db::DbError& e) {
        // Only a missing version table is expected here. Any other error reaches the caller.
        if (e.code() != NoSuchTable)
            throw;
    }
    db::Query runs(&c);
    runs.setSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                               "WHERE table_schema = DATABASE() AND table_name = '%1'")
                    .arg(runsTable().name));
    runs.open();
    return unmarkedVersion(runs.recordCount() == 1 && runs.value(0, 0).toInt() > 0);
}

int ServerStore::bringUpToDate(db::Connection& c)
{
    const Version before = storeVersion(c);
    // A store already current skips the lock entirely.
    if (upgradeStatements(before, Dialect::Server).isEmpty())
        return before.number;
    // Several programs write a district's store: one at a time brings it up to date, and the
    // others find it done. The lock's name stays within the server's 64 characters.
    const QString lockName = QStringLiteral("CONCAT('midras_store_', MD5(DATABASE()))");
    db::Query lock(&c);
    // GET_LOCK returns 1 once the lock is held, 0 when UpgradeWaitSeconds pass first, and NULL on
    // error. Anything but 1 is treated as failure.
    lock.setSql(QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(lockName).arg(UpgradeWaitSeconds));
    lock.open();
    if (lock.recordCount() != 1 || lock.value(0, 0).toLongLong() != 1)
        throw db::DbError(
            QStringLiteral("another program has been bringing the store's tables up to date for %1 seconds")
                .arg(UpgradeWaitSeconds));
    int version = currentVersion();
    try {
        // Read again under the lock: another program may have finished the upgrade while this one
        // waited, leaving no statements.
        const Version found = storeVersion(c);
        // A store marked newer than this program keeps its own number.
        version = qMax(found.number, currentVersion());
        for (const QString& statement : upgradeStatements(found, Dialect::Server)) {
            try {
                c.execute(statement);
            } catch (const db::DbError& e) {
                // what a program stopped half-way added is there already (DDL is not undone)
                if (e.code() == DuplicateColumn || e.code() == DuplicateKey)
                    continue;
                // An account that may only read and write rows (all the first layout asked of
                // it) keeps its runs in the layout the store has; what the store lacks waits
                // for a program whose account may create and alter its tables.
                if (e.code() == TableAccessDenied && found.number >= 1) {
                    // The version stays at what the store had. Statements after the denied one are
                    // not tried.
                    version = found.number;
                    break;
                }
                throw;
            }
        }
    } catch (const db::DbError&) {
        // Errors on release are swallowed, so the error that stopped the upgrade is the one
        // rethrown.
        if (c.isOpen()) {
            try {
                c.execute(QStringLiteral("DO RELEASE_LOCK(%1)").arg(lockName));
            } catch (const db::DbError&) {
            }
        }
        throw;
    }
    // On success the lock is released by the same session that took it.
    c.execute(QStringLiteral("DO RELEASE_LOCK(%1)").arg(lockName));
    return version;
}

int ServerStore::prepareToWrite()
{
    db::Connection& c = connection(true);
    // The clinic-table check is done once per object; the result only changes with the database,
    // which is fixed.
    if (!checkedNotClinic_) {
        db::Query q(&c);
        q.setSql(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                "WHERE table_schema = DATABASE() AND table_name IN (%1) LIMIT 1")
                     .arg(ClinicTables));
        q.open();
        // Any one of the listed clinic tables is enough to refuse the store with StoreError.
        if (q.recordCount() > 0)
            fail(true,
                 QStringLiteral("the database %1 holds the clinic table %2: a clinic's own database is "
                                "never written")
                     .arg(address_.database, q.value(0, 0).toString()));
        checkedNotClinic_ = true;
    }
    // The upgrade runs once per object, and before recordRuns' START TRANSACTION, since DDL on
    // MySQL commits any open transaction.
    if (version_ < 0)
        version_ = bringUpToDate(c);
    return version_;
}

QList<Run> ServerStore::recordRuns(const QList<Run>& runs)
{
    // An empty list returns without contacting the server.
    if (runs.isEmpty())
        return runs;
    db::Connection& c = connection(true);
    try {
        const int version = prepareToWrite();
        QList<Run> kept = runs;
        // all the runs or none, with the records they moved
        c.execute(QStringLiteral("START TRANSACTION"));
        for (Run& r : kept) {
            // Records are followed only from layout 2, whose runs table has the site and count
            // columns. Other runs are stored as not following: no site and counts -1, written as
            // NULL.
            if (version >= 2 && movesWorklist(r)) {
                followRecords(r, version);
            } else {
                r.site.clear();
                r.open = r.fresh = r.resolved = r.accepted = -1;
                r.oldestOpen = {};
            }
            // follows is recomputed from the site followRecords set, or the one cleared here.
            r.follows = !r.site.isEmpty();
        }
        insert(kept, version);
        // Only after every run and record change succeeds. The returned runs carry the sites and
        // counts as stored.
        c.execute(QStringLiteral("COMMIT"));
        return kept;
    } catch (const db::DbError& e) {
        try {
            // The rollback's own failure is ignored, so the StoreError reports the first error.
            c.execute(QStringLiteral("ROLLBACK"));
        } catch (const db::DbError&) {
        }
        fail(true, e.message());
    }
}

int ServerStore::readableVersion(db::Connection& c)
{
    // Once prepareToWrite has run, its version is used. Otherwise the mark is read without
    // upgrading, so reading never changes the store.
    if (version_ >= 0)
        return version_;
    return storeVersion(c).number;
}

bool ServerStore::select(db::Query& q, const QString& sql)
{
    q.setSql(sql);
    try {
        q.open();
    } catch (const db::DbError& e) {
        // A missing table reads as "no rows yet". Other errors become StoreError.
        if (e.code() == NoSuchTable)
            return false;
        fail(false, e.message());
    }
    return true;
}

namespace {

// Values are escaped by the connection. An empty filter adds no WHERE, so every run matches.
QString runFilter(db::Connection& c, const Filter& filter, const QString& table = {})
{
    const QString prefix = table.isEmpty() ? QString() : table + QLatin1Char('.');
    QStringList where;
    if (!filter.check.isEmpty())
        where << QStringLiteral("%1check_name = '%2'").arg(prefix, c.escape(filter.check, QLatin1Char('\'')));
    if (!filter.clinic.isEmpty())
        where << QStringLiteral("%1clinic = '%2'").arg(prefix, c.escape(filter.clinic, QLatin1Char('\'')));
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

}   // namespace

QList<Run> ServerStore::read(const Filter& filter)
{
    db::Connection& c = connection(false);
    int version = 0;
    try {
        version = readableVersion(c);
    } catch (const db::DbError& e) {
        fail(false, e.message());
    }
    // A store without tables has no runs.
    if (version == 0)
        return {};
    db::Query q(&c);
    if (!select(q,
                QStringLiteral("SELECT %1 FROM %2%3 ORDER BY ran_at, clinic, id")
                    .arg(runSelectList(version), runsTable().name, runFilter(c, filter))))
        return {};
    QList<Run> out;
    out.reserve(q.recordCount());
    TimeReader time;
    for (int i = 0; i < q.recordCount(); ++i)
        out << runAt(q, i, time);
    return out;
}

QList<Run> ServerStore::latest(const Filter& filter, int perCheck)
{
    db::Connection& c = connection(false);
    int version = 0;
    try {
        version = readableVersion(c);
    } catch (const db::DbError& e) {
        fail(false, e.message());
    }
    if (version == 0 || perCheck < 1)
        return {};
    // The last runs of each clinic and check: the pairs read from the index, the time of each
    // pair's last `perCheck`-th run, then the runs from then on by the index. Runs kept at the
    // same time are cut to `perCheck` here.
    db::Query q(&c);
    // since is the ran_at of each pair's perCheck-th newest run (OFFSET perCheck-1), or a floor
    // date when the pair has fewer runs. Example, perCheck 2: runs at t1<t2<t3 give since t2, so
    // t3 and t2 are joined.
    if (!select(q,
                QStringLiteral("SELECT %1, h.id FROM (SELECT p.clinic, p.check_name, COALESCE((SELECT x.ran_at "
                               "FROM %2 AS x WHERE x.clinic = p.clinic AND x.check_name = p.check_name "
                               "ORDER BY x.ran_at DESC LIMIT 1 OFFSET %4), '1000-01-01') AS since "
                               "FROM (SELECT clinic, check_name FROM %2%3 GROUP BY clinic, check_name) AS p) AS t "
                               "JOIN %2 AS h ON h.clinic = t.clinic AND h.check_name = t.check_name "
                               "AND h.ran_at >= t.since ORDER BY h.clinic, h.check_name, h.ran_at DESC, h.id DESC")
                    .arg(runSelectList(version, QStringLiteral("h")), runsTable().name, runFilter(c, filter))
                    .arg(perCheck - 1)))
        return {};
    struct Kept {
        Run run;
        qint64 id;
    };
    QList<Kept> kept;
    kept.reserve(q.recordCount());
    TimeReader time;
    int taken = 0;
    // The query's ORDER BY keeps each pair's rows together and newest first, so counting resets at
    // each new pair. Example: two runs tied at t2 with perCheck 2 give three rows, and the third
    // is dropped.
    for (int i = 0; i < q.recordCount(); ++i) {
        Run r = runAt(q, i, time);
        const bool samePair = !kept.isEmpty() && kept.last().run.clinic == r.clinic && kept.last().run.check == r.check;
        taken = samePair ? taken + 1 : 1;
        if (taken <= perCheck)
            kept.append({std::move(r), q.value(i, RunColumnCount).toLongLong()});
    }
    // The result is re-sorted by time, clinic and id, matching read()'s order.
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.run.ranAt != b.run.ranAt)
            return a.run.ranAt < b.run.ranAt;
        if (a.run.clinic != b.run.clinic)
            return a.run.clinic < b.run.clinic;
        return a.id < b.id;
    });
    QList<Run> out;
    out.reserve(kept.size());
    for (Kept& k : kept)
        out << std::move(k.run);
    return out;
}

QString ServerStore::ofSite(const QString& site, const QString& check)
{
    // Site and check are cut to their widths, matching how they were stored.
    QString where = QStringLiteral("site = %1").arg(quoted(site, ClinicWidth));
    if (!check.isEmpty())
        where += QStringLiteral(" AND check_name = %1").arg(quoted(check, CheckWidth));
    return where;
}

QList<Record> ServerStore::openRecords(const QString& site, const QString& check)
{
    db::Connection& c = connection(false);
    const QString where = ofSite(site, check);
    db::Query q(&c);
    // Open records are read without their row text; only the statuses are needed.
    if (!select(q,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND resolved_at IS NULL "
                               "ORDER BY first_seen, check_name, record_key")
                    .arg(recordSelectList(false), recordsTable().name, where)))
        return {};
    return recordsOf(q);
}

QList<Record> ServerStore::resolvedByLastRun(const QString& site, const QString& check)
{
    db::Connection& c = connection(false);
    const QString ofCheck = ofSite(site, check);
    db::Query q(&c);
    // Records closed at exactly the time of the latest run at the site (and check, when given).
    // The subquery repeats the same site and check condition on the runs table.
    if (!select(q,
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND resolved_at = "
                               "(SELECT MAX(ran_at) FROM %4 WHERE %3) ORDER BY record_key")
                    .arg(recordSelectList(), recordsTable().name, ofCheck, runsTable().name)))
        return {};
    return recordsOf(q);
}

QList<Mark> ServerStore::marks(const QString& site, const QString& check)
{
    db::Connection& c = connection(false);
    const QString where = ofSite(site, check);
    db::Query q(&c);
    if (!select(q,
                QStringLiteral("SELECT site, check_name, record_key, reason, user_name, %1 FROM %2 WHERE %3 "
                               "ORDER BY check_name, record_key")
                    .arg(timeColumn(QStringLiteral("accepted_at")), marksTable().name, where)))
        return {};
    QList<Mark> out;
    TimeReader time;
    // Columns follow the SELECT order above. accepted_at is read as text through TimeReader.
    for (int i = 0; i < q.recordCount(); ++i)
        out << Mark{q.value(i, 0).toString(), q.value(i, 1).toString(), q.value(i, 2).toString(),
                    q.value(i, 3).toString(), q.value(i, 4).toString(), time(q.value(i, 5).toString())};
    return out;
}

void ServerStore::accept(const QString& site, const QString& check, const QStringList& keys, const QString& reason,
                         const QString& user, const QDateTime& at)
{
    // A blank reason fails before any connection is made.
    if (reason.trimmed().isEmpty())
        throw StoreError(QStringLiteral("a record is set aside with a reason"));
    db::Connection& c = connection(true);
    try {
        // Marks need layout 2. fail throws StoreError, which the DbError handler below does not
        // catch.
        if (prepareToWrite() < 2)
            fail(true,
                 QStringLiteral("its tables have not been brought up to date for marks: a program whose "
                                "account may create and alter them has to record a run first"));
        // INSERT IGNORE lets the server skip a row its keys already hold instead of failing the
        // whole statement.
        Batch batch(c,
                    QStringLiteral("INSERT IGNORE INTO %1 (site, check_name, record_key, reason, user_name, "
                                   "accepted_at) VALUES ")
                        .arg(marksTable().name));
        // Empty keys are skipped. When all are empty, flush sends nothing.
        for (const QString& key : keys)
            if (!key.isEmpty())
                batch.add(QStringLiteral("(%1, %2, %3, %4, %5, %6)")
                              .arg(quoted(site, ClinicWidth), quoted(check, CheckWidth), quoted(key, KeyWidth),
                                   quoted(reason), quoted(user, UserWidth), timeText(at)));
        batch.flush();
    } catch (const db::DbError& e) {
        fail(true, e.message());
    }
}

int ServerStore::unaccept(const QString& site, const QString& check, const QStringList& keys)
{
    db::Connection& c = connection(true);
    QStringList quotedKeys;
    for (const QString& key : keys)
        quotedKeys << quoted(key, KeyWidth);
    // Nothing to delete: 0 without touching the server.
    if (quotedKeys.isEmpty())
        return 0;
    try {
        // A store before layout 2 has no marks table, so nothing can be removed.
        if (readableVersion(c) < 2)
            return 0;
        c.execute(QStringLiteral("DELETE FROM %1 WHERE site = %2 AND check_name = %3 AND record_key IN (%4)")
                      .arg(marksTable().name, quoted(site, ClinicWidth), quoted(check, CheckWidth),
                           quotedKeys.join(QStringLiteral(", "))));
        db::Query q(&c);
        // ROW_COUNT() reports the DELETE just above only because it is the next statement on the
        // same session.
        q.setSql(QStringLiteral("SELECT ROW_COUNT()"));
        q.open();
        return q.value(0, 0).toInt();
    } catch (const db::DbError& e) {
        fail(true, e.message());
    }
}

}   // namespace history
