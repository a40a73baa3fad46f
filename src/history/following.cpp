/*
 * Works out, from one run's listed records and the records open before it at its site, what the
 * store must change: which stretches close, which start, whose rows changed, and the run's
 * open-work counts. Keys set aside are still followed but are counted as accepted, not open. Rows
 * are compared through a byte hash of their text.
 */
#include "history/following.h"
#include "history/table_layout.h"

namespace history {

quint64 stableHash(QByteArrayView bytes)
{
    // FNV-1a, 64 bits
    quint64 h = 14695981039346656037ULL;
    for (char c : bytes) {
        h ^= quint64(static_cast<unsigned char>(c));
        h *= 1099511628211ULL;
    }
    // 0 means "no hash" in OpenRecord and Listed, so a hash of 0 is returned as 1.
    return h ? h : 1;
}

quint64 rowHashOf(const Listed& l)
{
    if (l.rowHash)
        return l.rowHash;
    if (l.row.isEmpty())
        return 0;
    const QString text = rowToText(l.row);
    // Hashes the row text's UTF-16 code units, two bytes each.
    return stableHash(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

QString storedRowText(const Run& run, const Listed& l)
{
    if (!l.row.isEmpty())
        return rowToText(l.row);
    if (l.sourceRow >= 0 && run.rowOf)
        return rowToText(run.rowOf(l.sourceRow));
    return {};
}

Following follow(const Run& run, const QHash<QString, OpenRecord>& open, const QSet<QString>& marked)
{
    Following f;
    QSet<QString> listed;
    listed.reserve(run.listed.size());
    const auto countOpen = [&](const QString& key, const QDateTime& firstSeen) {
        if (marked.contains(key)) {
            ++f.accepted;
            return;
        }
        ++f.open;
        if (!f.oldestOpen.isValid() || firstSeen < f.oldestOpen)
            f.oldestOpen = firstSeen;
    };
    f.firstSeen.resize(run.listed.size());
    for (qsizetype i = 0; i < run.listed.size(); ++i) {
        const Listed& l = run.listed[i];
        // A blank or repeated key is passed over, and its firstSeen entry stays null.
        if (l.key.isEmpty() || listed.contains(l.key))
            continue;
        listed.insert(l.key);
        const auto found = open.constFind(l.key);
        if (found == open.cend()) {
            f.started << &l;
            if (!marked.contains(l.key))
                ++f.fresh;
            f.firstSeen[i] = run.ranAt;
            countOpen(l.key, run.ranAt);
            continue;
        }
        // A row hash of 0 means no row, and is never taken as a change.
        if (const quint64 h = rowHashOf(l); h && h != found->rowHash)
            f.rowChanges.append({found->id, &l});
        f.firstSeen[i] = found->firstSeen;
        countOpen(l.key, found->firstSeen);
    }
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        if (listed.contains(it.key()))
            continue;
        f.closed << it->id;
        if (!marked.contains(it.key()))
            ++f.resolved;
    }
    // Rows with a blank key count as open work although no record follows them.
    f.open += run.blankKeys;
    return f;
}

}   // namespace history
