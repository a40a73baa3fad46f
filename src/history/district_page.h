#pragma once
#include "history/history.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace history {

// A check as the page lists it: a column of the table and an entry of the explanations.
struct PageCheck {
    QString name;   // the command-line name, as in Run::check
    QString title;
    QString explanation;
    bool fault = true;   // a list (population, providers) is shown plain: not shaded, no open work
};

// How many of the last runs of each clinic and check the page reads (Store::latest): its trend
// line shows at most this many days.
constexpr int PageRuns = 24;

// One self-contained HTML page (UTF-8, no script, nothing fetched) for a district or one clinic:
// a row per clinic (in the order given) and a column per check, each cell the open count of the
// clinic's latest run (Run::openCount) with the number set aside beside it, coloured by how far
// it is from zero for a fault check (a list's count plain), with the change since the clinic's
// previous count of that check; under each clinic how long its oldest open record has waited;
// the total of all clinics with a trend line per check; the explanation of each check; the
// heading and when the page was made, in Thai. Runs of other clinics or checks are left out;
// `runs` need hold only the last PageRuns of each clinic and check. Printed, it fills A4
// landscape pages, the header on each.
QString districtPage(const QString& heading, const QList<PageCheck>& checks, const QStringList& clinics,
                     const QList<Run>& runs, const QDateTime& madeAt);

}   // namespace history
