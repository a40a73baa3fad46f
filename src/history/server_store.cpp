#include "history/server_store.h"
#include "history/table_layout.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"

namespace history {

namespace {

constexpr unsigned NoSuchTable = 1146;
constexpr unsigned TableAccessDenied = 1142;

// Tables every clinic database has and a store of runs never does.
const QString ClinicTables = QStringLiteral("'person', 'ovst', 'patient'");

// A store that does not answer should not hold up the checks for long.
constexpr int ReadTimeoutSeconds = 60;

// How long a program waits for another that is bringing the same store up to date.
constexpr int UpgradeWaitSeconds = 20;

// Rows per INSERT statement, well under any server's max_allowed_packet.
constexpr int RowsPerStatement = 500;

}   // namespace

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

void ServerStore::fail(bool write, const QString& reason) const
{
    throw StoreError(QStringLiteral("the history store %1 could not be %2: %3")
                         .arg(name(), write ? QStringLiteral("written") : QStringLiteral("read"), reason));
}

db::Connection& ServerStore::connection(bool write)
{
    try {
        connection_->open();
    } catch (const db::DbError& e) {
        fail(write, e.message());
    }
    return *connection_;
}

void ServerStore::insert(const QList<Run>& runs)
{
    db::Connection& c = *connection_;
    const auto text = [&c](const QString& v) {
        return QLatin1Char('\'') + c.escape(v, QLatin1Char('\'')) + QLatin1Char('\'');
    };
    for (qsizetype from = 0; from < runs.size(); from += RowsPerStatement) {
        QStringList values;
        for (const Run& r : runs.mid(from, RowsPerStatement))
            values << QStringLiteral("(%1, '%2', %3, %4, %5, %6, %7)")
                          .arg(text(r.clinic.left(ClinicWidth)), r.ranAt.toLocalTime().toString(RanAtFormat),
                               text(r.check.left(CheckWidth)), text(r.title.left(TitleWidth)),
                               r.failed() ? QStringLiteral("NULL") : QString::number(r.rows),
                               r.error.isEmpty() ? QStringLiteral("NULL") : text(r.error),
                               QString::number(r.seconds, 'f', 3));
        c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                      .arg(runsTable().name, runColumns(), values.join(QStringLiteral(", "))));
    }
}

Version ServerStore::storeVersion(db::Connection& c)
{
    db::Query mark(&c);
    mark.setSql(QStringLiteral("SELECT MAX(version) FROM %1").arg(versionTable().name));
    try {
        mark.open();
        if (mark.recordCount() == 1 && mark.value(0, 0).isValid())
            return {mark.value(0, 0).toInt(), true};
    } catch (const db::DbError& e) {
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

void ServerStore::bringUpToDate(db::Connection& c)
{
    if (upgradeStatements(storeVersion(c), Dialect::Server).isEmpty())
        return;
    // Several programs write a district's store: one at a time brings it up to date, and the
    // others find it done. The lock's name stays within the server's 64 characters.
    const QString lockName = QStringLiteral("CONCAT('midras_store_', MD5(DATABASE()))");
    db::Query lock(&c);
    lock.setSql(QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(lockName).arg(UpgradeWaitSeconds));
    lock.open();
    if (lock.recordCount() != 1 || lock.value(0, 0).toLongLong() != 1)
        throw db::DbError(
            QStringLiteral("another program has been bringing the store's tables up to date for %1 seconds")
                .arg(UpgradeWaitSeconds));
    try {
        const Version found = storeVersion(c);
        for (const QString& statement : upgradeStatements(found, Dialect::Server)) {
            try {
                c.execute(statement);
            } catch (const db::DbError& e) {
                // A store kept before versions were marked, whose account may only read and
                // insert (all the first run asked of it): it has the current tables, only the
                // mark is missing, which the next program with the right to create it adds.
                if (e.code() == TableAccessDenied && !found.marked && found.number >= currentVersion())
                    break;
                throw;
            }
        }
    } catch (const db::DbError&) {
        if (c.isOpen()) {
            try {
                c.execute(QStringLiteral("DO RELEASE_LOCK(%1)").arg(lockName));
            } catch (const db::DbError&) {
            }
        }
        throw;
    }
    c.execute(QStringLiteral("DO RELEASE_LOCK(%1)").arg(lockName));
}

void ServerStore::record(const QList<Run>& runs)
{
    if (runs.isEmpty())
        return;
    db::Connection& c = connection(true);
    try {
        if (!checkedNotClinic_) {
            db::Query q(&c);
            q.setSql(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                    "WHERE table_schema = DATABASE() AND table_name IN (%1) LIMIT 1")
                         .arg(ClinicTables));
            q.open();
            if (q.recordCount() > 0)
                fail(true,
                     QStringLiteral("the database %1 holds the clinic table %2: a clinic's own database is "
                                    "never written")
                         .arg(address_.database, q.value(0, 0).toString()));
            checkedNotClinic_ = true;
        }
        if (!upToDate_) {
            bringUpToDate(c);
            upToDate_ = true;
        }
        // all the runs or none
        c.execute(QStringLiteral("START TRANSACTION"));
        insert(runs);
        c.execute(QStringLiteral("COMMIT"));
    } catch (const db::DbError& e) {
        try {
            c.execute(QStringLiteral("ROLLBACK"));
        } catch (const db::DbError&) {
        }
        fail(true, e.message());
    }
}

QList<Run> ServerStore::read(const Filter& filter)
{
    db::Connection& c = connection(false);
    QStringList where;
    if (!filter.check.isEmpty())
        where << QStringLiteral("check_name = '%1'").arg(c.escape(filter.check, QLatin1Char('\'')));
    if (!filter.clinic.isEmpty())
        where << QStringLiteral("clinic = '%1'").arg(c.escape(filter.clinic, QLatin1Char('\'')));
    db::Query q(&c);
    q.setSql(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY ran_at, clinic, id")
                 .arg(runColumns(), runsTable().name,
                      where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))));
    try {
        q.open();
    } catch (const db::DbError& e) {
        if (e.code() == NoSuchTable)
            return {};
        fail(false, e.message());
    }
    QList<Run> out;
    out.reserve(q.recordCount());
    for (int i = 0; i < q.recordCount(); ++i) {
        Run r;
        r.clinic = q.value(i, 0).toString();
        r.ranAt = q.value(i, 1).toDateTime();
        r.check = q.value(i, 2).toString();
        r.title = q.value(i, 3).toString();
        const QVariant rows = q.value(i, 4);
        r.rows = rows.isValid() ? rows.toInt() : -1;
        r.error = q.value(i, 5).toString();
        r.seconds = q.value(i, 6).toDouble();
        out << r;
    }
    return out;
}

}   // namespace history
