#include "history/server_store.h"
#include "history/table_layout.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"

namespace history {

namespace {

constexpr unsigned NoSuchTable = 1146;

// The widths of the text columns; longer values are cut to fit rather than failing the run
// under a strict sql_mode.
constexpr int ClinicWidth = 190;   // an index on utf8mb4 stays within 767 bytes
constexpr int CheckWidth = 64;
constexpr int TitleWidth = 255;

// utf8mb4_bin: clinics and checks sort by code point, as SQLite sorts them, and match exactly.
const QString CreateTable = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                                           "id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                                           "clinic VARCHAR(%2) NOT NULL, "
                                           "ran_at DATETIME(3) NOT NULL, "
                                           "check_name VARCHAR(%3) NOT NULL, "
                                           "title VARCHAR(%4) NOT NULL, "
                                           "row_count INT NULL, "
                                           "error TEXT NULL, "
                                           "seconds DOUBLE NOT NULL, "
                                           "KEY ix_%1_clinic (clinic, check_name, ran_at), "
                                           "KEY ix_%1_check (check_name, ran_at), "
                                           "KEY ix_%1_time (ran_at)"
                                           ") DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin");

// Tables every clinic database has and a store of runs never does.
const QString ClinicTables = QStringLiteral("'person', 'ovst', 'patient'");

// A store that does not answer should not hold up the checks for long.
constexpr int ReadTimeoutSeconds = 60;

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
        c.execute(QStringLiteral("INSERT INTO %1 (clinic, ran_at, check_name, title, row_count, error, seconds) "
                                 "VALUES %2")
                      .arg(TableName, values.join(QStringLiteral(", "))));
    }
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
        // all the runs or none
        c.execute(QStringLiteral("START TRANSACTION"));
        try {
            insert(runs);
        } catch (const db::DbError& e) {
            c.execute(QStringLiteral("ROLLBACK"));
            if (e.code() != NoSuchTable)
                throw;
            // the first run into this database: the table is made then, so that an account
            // that may only insert and read is enough afterwards
            c.execute(CreateTable.arg(TableName).arg(ClinicWidth).arg(CheckWidth).arg(TitleWidth));
            c.execute(QStringLiteral("START TRANSACTION"));
            insert(runs);
        }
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
    q.setSql(QStringLiteral("SELECT clinic, ran_at, check_name, title, row_count, error, seconds FROM %1%2 "
                            "ORDER BY ran_at, clinic, id")
                 .arg(TableName,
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
