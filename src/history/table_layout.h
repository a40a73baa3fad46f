#pragma once
#include <QString>

namespace history {

// The one table a store keeps, the same name and columns in SQLite and on a server, so that a
// reporting tool reads either.
inline const QString TableName = QStringLiteral("midras_history");

// ran_at as both stores write it: the local time of the machine that ran the checks.
inline const QString RanAtFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

}   // namespace history
