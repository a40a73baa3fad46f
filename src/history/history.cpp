#include "history/history.h"
#include "platform/db/connection.h"

namespace history {

QString clinicName(const db::Connection& clinic)
{
    // the address as the connection reaches it, so "localhost" and "" name the same clinic
    QString where = clinic.address();
    if (clinic.port() == 3306)
        where.chop(QStringLiteral(":3306").size());
    return where + QLatin1Char('/') + clinic.database();
}

}   // namespace history
