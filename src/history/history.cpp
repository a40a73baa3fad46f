#include "history/history.h"
#include "platform/db/connection.h"
#include "report/counting.h"

namespace history {

QString clinicName(const db::Connection& clinic)
{
    // the address as the connection reaches it, so "localhost" and "" name the same clinic
    QString where = clinic.address();
    if (clinic.port() == 3306)
        where.chop(QStringLiteral(":3306").size());
    return where + QLatin1Char('/') + clinic.database();
}

QList<Run> runsOf(const QString& clinic, const QDateTime& ranAt, const QList<report::CheckCount>& counts)
{
    QList<Run> out;
    out.reserve(counts.size());
    for (const report::CheckCount& c : counts) {
        Run r;
        r.clinic = clinic;
        r.ranAt = ranAt;
        r.check = c.cliName;
        r.title = c.title;
        r.rows = c.rows;
        r.error = c.error;
        r.seconds = double(c.elapsedMs) / 1000.0;
        out << r;
    }
    return out;
}

}   // namespace history
