#pragma once
#include "history/history.h"
#include "report/report_def.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace history {

// One open problem of a person: a row of a fault check that names the person.
struct PersonProblem {
    QString check;   // the check's command-line name
    QString title;
    QString key;   // the row's record key, by which the check's window finds the row
    RowText row;   // the row's columns as its window shows them
    QString status;   // NewStatus or WaitingStatus
    QDateTime firstSeen;   // null when the store has not followed it
};

// A person the typed text names, as the clinic's registers hold them.
struct PersonFound {
    QString cid;
    QString hn;
    QString personId;
    QString name;
};

struct PersonSearch {
    QList<PersonFound> persons;   // empty: no person goes by that text
    QList<PersonProblem> problems;   // in the order of the checks given
    QStringList failures;   // "title: reason" of each check that could not be run
};

// Every open problem of the persons `typed` names (a 13-digit identity number, an HN, or a
// name) across `checks` (the fault checks; those with dates run over `dates`). Rows set aside
// in `store` (none when null) at `site` are left out; statuses come from it. Throws
// db::DbError when the clinic cannot be reached.
PersonSearch findPerson(db::Connection& clinic, const QList<report::ReportDef>& checks, const QString& typed,
                        const QStringList& dates, Store* store, const QString& site);

}   // namespace history
