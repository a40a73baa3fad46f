/*
 * Creates named queries and opens a report's bound statement on one, turning database errors into
 * messages about the report. A missing own table gives the definition's own text, and a check
 * file's failure is prefixed with its path. A result that lacks the key column is closed and
 * reported with the columns it does have. Connection failures pass through unchanged.
 */
#include "report/report_open.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include <QDir>

namespace report {

db::Query* reportQuery(const QString& name, db::Connection& connection, QObject* owner)
{
    auto* q = new db::Query(&connection, owner);
    q->setObjectName(name);
    return q;
}

namespace {

constexpr unsigned int NoSuchTable = 1146;

// "Table 'db.result_audit_ruvo' doesn't exist": the table named is the report's own.
bool ownTableMissing(const db::DbError& e, const ReportDef& def)
{
    // An empty ownTable never matches. The needle is a dot, the name and a closing quote, so for
    // result_audit_ruvo the message "Table 'db.result_audit_ruvo' doesn't exist" matches, while
    // "'db.old_result_audit_ruvo'" does not.
    return !def.ownTable.isEmpty() && e.code() == NoSuchTable
        && e.message().contains(QStringLiteral(".%1'").arg(def.ownTable), Qt::CaseInsensitive);
}

}   // namespace

void openReport(db::Query& query, const ReportDef& def, const QStringList& values)
{
    query.setReadOnly(def.readOnly());
    try {
        query.setSql(boundStatement(*query.connection(), def, values));
        query.open();
    } catch (const db::ConnectFailed&) {
        throw;   // about the server, not the file
    } catch (const db::DbError& e) {
        if (ownTableMissing(e, def))
            throw db::DbError(def.ownTableMissing, e.code());
        if (!def.readOnly())
            throw;
        throw db::DbError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(def.checkFile), e.message()), e.code());
    }
    const QString file = QDir::toNativeSeparators(def.checkFile);
    if (!def.keyField.isEmpty() && query.fieldIndex(def.keyField) < 0) {
        query.close();
        throw db::DbError(QStringLiteral("%1: the key column %2 is not among the columns of the result (%3)")
                              .arg(file, def.keyField, query.fieldNames().join(QStringLiteral(", "))));
    }
}

}   // namespace report
