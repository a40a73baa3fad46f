#include "report/report_def.h"
#include "platform/db/bind_parameters.h"
#include <QFile>
#include <stdexcept>

namespace report {

QString statementText(const QString& statement)
{
    const bool path = statement.startsWith(QLatin1Char(':')) || statement.startsWith(QLatin1Char('/'));
    QFile f(path ? statement : QStringLiteral(":/sql/") + statement);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Missing statement " + statement).toStdString());
    QString text = QString::fromUtf8(f.readAll());
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

QString boundStatement(db::Connection& connection, const ReportDef& def, const QStringList& values)
{
    const QString text = statementText(def.statement);
    return def.parameters.isEmpty() ? text : db::bindParameters(connection, text, def.parameters, values);
}

}   // namespace report
