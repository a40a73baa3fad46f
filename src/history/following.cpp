#include "history/following.h"
#include "history/table_layout.h"

namespace history {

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
    for (const Listed& l : run.listed) {
        if (l.key.isEmpty() || listed.contains(l.key))
            continue;
        listed.insert(l.key);
        const auto found = open.constFind(l.key);
        if (found == open.cend()) {
            f.started << &l;
            if (!marked.contains(l.key))
                ++f.fresh;
            countOpen(l.key, run.ranAt);
            continue;
        }
        f.seen << found->id;
        if (!l.row.isEmpty()) {
            const QString text = rowToText(l.row);
            if (text != found->rowText)
                f.rowChanges.append({found->id, text});
        }
        countOpen(l.key, found->firstSeen);
    }
    for (auto it = open.cbegin(); it != open.cend(); ++it) {
        if (listed.contains(it.key()))
            continue;
        f.closed << it->id;
        if (!marked.contains(it.key()))
            ++f.resolved;
    }
    f.open += run.blankKeys;
    return f;
}

}   // namespace history
