/*
 * Loads the text of an SQL statement from the :/sql/ resources.
 */
#include "platform/grid/report_def.h"
#include <QFile>
#include <stdexcept>

namespace grid {

// Throws std::runtime_error naming the resource when it is missing; trailing CR and LF characters
// are chopped, so text ending ";\r\n" returns ending ";".
QString statementText(const QString& resourceName)
{
    QFile f(QStringLiteral(":/sql/") + resourceName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("Missing statement " + resourceName).toStdString());
    QString text = QString::fromUtf8(f.readAll());
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

}   // namespace grid
