/*
 * Reads a report's statement text from the program's resources or from a file, and binds its
 * parameters. Where a report defines no columns, it derives grid columns from an opened result.
 */
#include "report/report_def.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include <QFile>
#include <stdexcept>

namespace report {

QString statementText(const QString& statement)
{
    // A name that starts with ':' or '/' is opened as a path as it stands; any other name, such as
    // c_sex.sql, is opened as :/sql/c_sex.sql.
    const bool path = statement.startsWith(QLatin1Char(':')) || statement.startsWith(QLatin1Char('/'));
    QFile f(path ? statement : QStringLiteral(":/sql/") + statement);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Missing statement " + statement).toStdString());
    QString text = QString::fromUtf8(f.readAll());
    // a check's header (its lines of "-- key: value") is the catalogue's, not the server's
    while (text.startsWith(QLatin1String("--"))) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        text = end < 0 ? QString() : text.mid(end + 1);
    }
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

QString boundStatement(db::Connection& connection, const ReportDef& def, const QStringList& values)
{
    // A check file's statement was already read into checkedStatement, so only built-in reports
    // read their text here.
    const QString text = def.readOnly() ? def.checkedStatement : statementText(def.statement);
    return def.parameters.isEmpty() ? text : db::bindParameters(connection, text, def.parameters, values);
}

table::ColumnDefs columnsFor(const ReportDef& def, const db::Query& opened)
{
    if (!def.columns.isEmpty())
        return def.columns;
    table::ColumnDefs out;
    const QStringList& fields = opened.fieldNames();
    for (int i = 0; i < fields.size(); ++i) {
        // A caption that is missing or empty falls back to the field's own name.
        const QString caption =
            i < def.fieldCaptions.size() && !def.fieldCaptions[i].isEmpty() ? def.fieldCaptions[i] : fields[i];
        out << table::column(caption, fields[i]);
    }
    return table::readOnlyColumns(std::move(out));
}

}   // namespace report
