#include "history/person_search.h"

namespace history {

// Placeholder until the person search lands.
PersonSearch findPerson(db::Connection&, const QList<report::ReportDef>&, const QString&, const QStringList&, Store*,
                        const QString&)
{
    return {};
}

}   // namespace history
