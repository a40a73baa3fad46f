#include "history/worklist.h"
#include <QtGlobal>
#include <pwd.h>
#include <unistd.h>

namespace history {

bool followsRecords(const report::ReportDef& def, const QStringList& dates, const QStringList& keptRange)
{
    if (!def.listsFaults || def.recordKey.isEmpty())
        return false;
    return def.parameters.isEmpty() || dates == keptRange;
}

QString statusOf(const QDateTime& firstSeen, const QDateTime& ranAt)
{
    return !firstSeen.isValid() || firstSeen >= ranAt ? NewStatus : WaitingStatus;
}

QString operatingSystemUser()
{
    // the account that is logged in, not a variable any program may set
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? QStringLiteral("uid %1").arg(geteuid()) : user;
}

}   // namespace history
