#pragma once
#include "history/history.h"
#include "report/counting.h"
#include "report/report_def.h"
#include <QString>
#include <QStringList>

namespace history {

// Whether a run of `def` over `dates` follows its records: a fault check with a key, taking no
// dates or run over `keptRange` (the fiscal year so far, as the overview and --summary count).
// A search over other days shows each row's status but moves nothing: a record outside the
// range is not fixed.
bool followsRecords(const report::ReportDef& def, const QStringList& dates, const QStringList& keptRange);

// What the สถานะ column says of a record.
inline const QString NewStatus = QStringLiteral("ใหม่");   // first listed by this run (or never followed)
inline const QString WaitingStatus = QStringLiteral("ค้าง");   // listed by an earlier run

// The status of a listed key: new when the store first saw it at `ranAt` (the run being shown)
// or does not follow it, waiting when an earlier run listed it.
QString statusOf(const QDateTime& firstSeen, const QDateTime& ranAt);

// A day of the worklist as every output shows it: the Thai calendar's year with month and day,
// "2567-11-15", so that it sorts, groups and filters as the day does; empty for none.
QString worklistDay(const QDateTime& at);

// The run of a check's count at `site`: one that read its keys follows them.
Run runOfCount(const QString& clinic, const QString& site, const QDateTime& ranAt, const report::CheckCount& count);
// One run of one clinic: every count with the run's clinic, site and ranAt.
QList<Run> runsOf(const QString& clinic, const QString& site, const QDateTime& ranAt,
                  const QList<report::CheckCount>& counts);

// The operating-system user a mark is kept under.
QString operatingSystemUser();

}   // namespace history
