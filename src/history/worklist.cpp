/*
 * Turns a check's counts into the runs a history store keeps, and derives what a worklist shows of
 * them: whether a run follows its records, a key's status and its day as text. runsOf builds one
 * Run per count through runOfCount, all sharing the run's clinic, site and time.
 */
#include "history/worklist.h"
#include "platform/text/thai_calendar.h"
#include <QtGlobal>
#include <pwd.h>
#include <unistd.h>

namespace history {

bool followsRecords(const report::ReportDef& def, const QStringList& dates, const QStringList& keptRange)
{
    if (!def.listsFaults || def.recordKey.isEmpty())
        return false;
    // Dates are compared as whole lists, so a follow needs exactly the kept range, in the same
    // order.
    return def.parameters.isEmpty() || dates == keptRange;
}

QString statusOf(const QDateTime& firstSeen, const QDateTime& ranAt)
{
    // An invalid firstSeen, a key the store does not follow, also counts as new.
    return !firstSeen.isValid() || firstSeen >= ranAt ? NewStatus : WaitingStatus;
}

QString worklistDay(const QDateTime& at)
{
    return at.isValid() ? text::dateText(at.date(), {.buddhistEra = true, .yearFirst = true}) : QString();
}

Run runOfCount(const QString& clinic, const QString& site, const QDateTime& ranAt, const report::CheckCount& count)
{
    Run r;
    r.clinic = clinic;
    r.site = site;
    r.ranAt = ranAt;
    r.check = count.cliName;
    r.title = count.title;
    r.rows = count.rows;
    r.error = count.error;
    // e.g. 2500 ms gives 2.5 seconds.
    r.seconds = double(count.elapsedMs) / 1000.0;
    // A failed count, or one that read no keys, keeps follows false and lists nothing, so no
    // worklist moves for it.
    if (count.failed() || !count.keysRead)
        return r;
    r.follows = true;
    r.blankKeys = count.blankKeys;
    r.listed.reserve(count.keys.size());
    for (const QString& key : count.keys)
        r.listed << Listed{key, {}};
    return r;
}

QList<Run> runsOf(const QString& clinic, const QString& site, const QDateTime& ranAt,
                  const QList<report::CheckCount>& counts)
{
    QList<Run> out;
    out.reserve(counts.size());
    for (const report::CheckCount& c : counts)
        out << runOfCount(clinic, site, ranAt, c);
    return out;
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
