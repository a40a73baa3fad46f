#include "report/counting.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/db/value_text.h"
#include "report/fiscal_year.h"
#include "report/report_open.h"
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <optional>

namespace report {

namespace {

constexpr unsigned int DuplicateColumnName = 1060;

// Errors that say nothing about the statement's text but about the server's time or the
// session: running the statement again the other way would only wait as long again.
bool worthAnotherWay(const db::DbError& e)
{
    const unsigned int code = e.code();
    return code != 0 && code < 2000   // the client's own errors: no session, no answer
        && code != 1205   // lock wait timeout
        && code != 1317   // interrupted
        && code != 1969   // max_statement_time (MariaDB)
        && code != 3024;   // max_execution_time (MySQL)
}

// A check file's error names the file, as its window names it.
db::DbError namedAsItsWindow(const ReportDef& def, const db::DbError& e)
{
    if (!def.readOnly())
        return e;
    return db::DbError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(def.checkFile), e.message()), e.code());
}

// The row count the server gives for the report's statement; nullopt when it cannot count
// that statement that way.
std::optional<int> countOnServer(db::Connection& connection, const ReportDef& def, const QStringList& dates)
{
    const QString statement = boundStatement(connection, def, dates);
    QString counting = countingStatement(statement, def.keyField);
    if (counting.isEmpty())
        return std::nullopt;
    db::Query q(&connection);
    q.setReadOnly(def.readOnly());
    try {
        try {
            q.setSql(counting);
            q.open();
        } catch (const db::DbError& e) {
            // two columns of one name (a lookup's name beside the table's own): renamed
            if (e.code() != DuplicateColumnName || !def.keyField.isEmpty())
                throw;
            q.setSql(countingStatement(statement, {}, connection.columnCount(statement)));
            q.open();
        }
    } catch (const db::ConnectFailed&) {
        throw;
    } catch (const db::DbError& e) {
        if (worthAnotherWay(e))
            return std::nullopt;
        throw namedAsItsWindow(def, e);
    }
    return q.value(0, 0).toInt();
}

// The end of the statement's last code, less the semicolons that end it; -1 when the text is
// more than one statement (or a quote is left open).
qsizetype statementEnd(const QString& statement)
{
    const QList<db::SqlSpan> spans = db::sqlSpans(statement, true);
    qsizetype end = 0;
    for (const db::SqlSpan& s : spans) {
        if (s.kind == db::SqlSpan::Unclosed)
            return -1;
        if (s.kind == db::SqlSpan::Comment)
            continue;
        qsizetype e = s.end;
        if (s.kind == db::SqlSpan::Code)
            while (e > s.begin && (statement[e - 1].isSpace() || statement[e - 1] == u';'))
                --e;
        if (e > s.begin)
            end = e;
    }
    for (const db::SqlSpan& s : spans)
        if (s.kind == db::SqlSpan::Code && s.begin < end
            && statement.mid(s.begin, std::min(s.end, end) - s.begin).contains(u';'))
            return -1;
    return end;
}

QString quotedName(const QString& name)
{
    return u'`' + QString(name).replace(u'`', QLatin1String("``")) + u'`';
}

}   // namespace

QString recordKeyOf(const QVariant& value)
{
    const QString key = db::valueText(value);
    return key.trimmed().isEmpty() ? QString() : key;
}

DistinctKeys distinctKeys(const QStringList& keyOfRow)
{
    DistinctKeys out;
    QSet<QString> seen;
    seen.reserve(keyOfRow.size());
    out.keys.reserve(keyOfRow.size());
    out.firstRows.reserve(keyOfRow.size());
    for (int r = 0; r < keyOfRow.size(); ++r) {
        const QString& key = keyOfRow[r];
        if (key.isEmpty()) {
            ++out.blank;
        } else if (!seen.contains(key)) {
            seen.insert(key);
            out.keys << key;
            out.firstRows << r;
        }
    }
    return out;
}

QString keysStatement(const QString& statement, const QString& keyField)
{
    const qsizetype end = statementEnd(statement);
    if (end < 0)
        return {};
    return QStringLiteral("SELECT counted.%1 FROM (\n%2\n) AS counted").arg(quotedName(keyField), statement.left(end));
}

QString countingStatement(const QString& statement, const QString& keyField, int columns)
{
    const qsizetype end = statementEnd(statement);
    if (end < 0)
        return {};
    QString key;
    if (!keyField.isEmpty())
        key = QStringLiteral(", MIN(counted.%1 IS NULL)").arg(quotedName(keyField));
    // the statement on lines of its own, so nothing of it can reach past them
    if (columns > 0) {
        QStringList names;
        for (int i = 1; i <= columns; ++i)
            names << QStringLiteral("c%1").arg(i);
        return QStringLiteral("WITH counted (%1) AS (\n%2\n) SELECT COUNT(*) FROM counted")
            .arg(names.join(u','), statement.left(end));
    }
    return QStringLiteral("SELECT COUNT(*)%1 FROM (\n%2\n) AS counted").arg(key, statement.left(end));
}

namespace {

CheckCount failedCount(const ReportDef& def, const QString& error)
{
    CheckCount c;
    c.cliName = def.cliName;
    c.title = def.title;
    c.ranAt = QDateTime::currentDateTime();
    c.error = error;
    return c;
}

// The rows' keys into `c`: the statement inside a derived table, so one column of each row
// crosses the network; one that cannot stand there (two columns of one name, a key it does not
// give) runs as its window runs it, and the key is read by name from its result.
void readKeysInto(db::Connection& connection, const ReportDef& def, const QStringList& dates, CheckCount& c)
{
    db::Query q(&connection);
    q.setReadOnly(def.readOnly());
    int field = -1;
    const QString keys = keysStatement(boundStatement(connection, def, dates), def.recordKey);
    if (!keys.isEmpty()) {
        try {
            q.setSql(keys);
            q.open();
            field = 0;
        } catch (const db::ConnectFailed&) {
            throw;
        } catch (const db::DbError& e) {
            if (!worthAnotherWay(e))
                throw namedAsItsWindow(def, e);
        }
    }
    if (field < 0) {
        openReport(q, def, dates);
        field = q.fieldIndex(def.recordKey);
        if (field < 0)
            throw db::DbError(
                QStringLiteral("the result has no column %1, the key that names each record").arg(def.recordKey));
    }
    const int rows = q.recordCount();
    QStringList keyOfRow;
    keyOfRow.reserve(rows);
    for (int r = 0; r < rows; ++r)
        keyOfRow << recordKeyOf(q.value(r, field));
    DistinctKeys distinct = distinctKeys(keyOfRow);
    c.keys = std::move(distinct.keys);
    c.blankKeys = distinct.blank;
    c.keysRead = true;
    c.rows = rows;
}

// The count of one check; a session that could not be made is thrown (db::ConnectFailed).
CheckCount countOne(db::Connection& connection, const ReportDef& def, const QStringList& dates, bool withKeys)
{
    CheckCount c = failedCount(def, QString());
    QElapsedTimer timer;
    timer.start();
    try {
        if (withKeys && !def.recordKey.isEmpty()) {
            readKeysInto(connection, def, dates, c);
        } else if (const std::optional<int> counted = countOnServer(connection, def, dates)) {
            c.rows = *counted;
        } else {
            db::Query q(&connection);
            openReport(q, def, dates);
            c.rows = q.recordCount();
        }
    } catch (const db::Cancelled&) {
        throw;
    } catch (const db::ConnectFailed&) {
        throw;
    } catch (const db::DbError& e) {
        c.error = e.message();
    } catch (const std::exception& e) {
        c.error = QString::fromUtf8(e.what());
    }
    c.elapsedMs = timer.elapsed();
    return c;
}

}   // namespace

CheckCount countRows(db::Connection& connection, const ReportDef& def, const QStringList& dates, bool readKeys)
{
    try {
        return countOne(connection, def, dates, readKeys);
    } catch (const db::ConnectFailed& e) {
        return failedCount(def, e.message());
    }
}

QStringList DefaultDates::datesFor(db::Connection& connection, const ReportDef& def)
{
    if (def.parameters.isEmpty())
        return {};
    if (dates_.isEmpty())
        dates_ = fiscalYearSoFar(serverDate(connection)).texts();
    return dates_;
}

QList<CheckCount> countAll(db::Connection& connection, const QList<ReportDef>& reports, const QStringList& dates,
                           const KeysWanted& readKeys)
{
    QList<CheckCount> out;
    DefaultDates range(dates);
    // a server found down is found once: each check after it would wait out its own connect
    QString unreachable;
    for (const ReportDef& def : reports) {
        if (!unreachable.isEmpty()) {
            out << failedCount(def, unreachable);
            continue;
        }
        try {
            const QStringList defDates = range.datesFor(connection, def);
            out << countOne(connection, def, defDates, readKeys && readKeys(def, defDates));
        } catch (const db::Cancelled&) {
            throw;
        } catch (const db::ConnectFailed& e) {
            unreachable = e.message();
            out << failedCount(def, unreachable);
        } catch (const db::DbError& e) {
            out << failedCount(def, e.message());
        }
    }
    return out;
}

}   // namespace report
