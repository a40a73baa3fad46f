#pragma once
#include "history/history.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace history {

// A record of a check at a site still open when a run of it is recorded.
struct OpenRecord {
    qint64 id = 0;
    QDateTime firstSeen;
    quint64 rowHash = 0;   // as row_hash keeps it; 0 when it holds none
};

// A hash of a row's values that stays the same from machine to machine and release to release
// (stores are shared), never 0.
quint64 stableHash(QByteArrayView bytes);
// The hash of a listed record's row: the window's, else that of its row's text; 0 with no row.
quint64 rowHashOf(const Listed& l);
// The row text a store keeps for a listed record; empty when the run read no rows.
QString storedRowText(const Run& run, const Listed& l);
// A hash as the stores' integer column holds it, and back.
inline qint64 hashColumn(quint64 h)
{
    return qint64(h);
}
inline quint64 hashOfColumn(qint64 v)
{
    return quint64(v);
}

// What a run that follows records changes in the store, worked out the same way for both
// stores from the records open before it and the keys set aside: the stretches it closes, those
// it starts, the rows it saw changed, and its open work.
struct Following {
    QList<qint64> closed;   // ids of open records the run no longer lists: resolved at its time
    QList<const Listed*> started;   // keys not open: a new stretch each
    QList<QPair<qint64, const Listed*>> rowChanges;   // open records whose row changed
    QList<QDateTime> firstSeen;   // for each of the run's listed records: when its stretch began
    int open = 0;
    int fresh = 0;
    int resolved = 0;
    int accepted = 0;
    QDateTime oldestOpen;
};

// `open`: the open records of the run's check at its site, by key; `marked`: the keys set aside
// there. A key listed twice counts once. New and resolved count only records not set aside: they
// are open work come and gone.
Following follow(const Run& run, const QHash<QString, OpenRecord>& open, const QSet<QString>& marked);

// Whether a run moves the worklist: it follows records and counted.
inline bool movesWorklist(const Run& r)
{
    return r.follows && !r.failed();
}

}   // namespace history
