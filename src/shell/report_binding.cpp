/*
 * Wires report windows to the shared connection: reportQuery makes a named query, reportGrid gives
 * a grid its columns, its source and one lookup source per query name, and openReport reads the
 * main statement and then each lookup.
 */
#include "shell/report_binding.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include "shell/index_u.h"
#include <algorithm>
#include <stdexcept>

namespace shell {

db::Query* reportQuery(const QString& name, QObject* owner)
{
    auto* q = new db::Query(index_f->MyConnection1, owner);
    q->setObjectName(name);
    return q;
}

grid::DataGrid* reportGrid(const QString& name, const grid::ReportDef& def, db::Query* source,
                           const QList<db::Query*>& lookups, QWidget* parent)
{
    auto* g = new grid::DataGrid(parent);
    g->setObjectName(name);
    g->setColumns(def.columns);
    g->setSource(source);
    for (db::Query* l : lookups)
        g->setLookupSource(l->objectName(), l);
    return g;
}

void openStatement(db::Query* query, const QString& statement)
{
    query->setSql(grid::statementText(statement));
    query->open();
}

void openReport(const grid::ReportDef& def, db::Query* query, const QList<db::Query*>& lookups)
{
    openStatement(query, def.statement);
    // A lookup with no query throws after the main statement and the earlier lookups are already
    // open. If two queries share a name, the first in the list is used.
    for (const grid::LookupQueryDef& l : def.lookups) {
        const auto it = std::find_if(lookups.begin(), lookups.end(),
                                     [&](const db::Query* q) { return q->objectName() == l.name; });
        if (it == lookups.end())
            throw std::logic_error("no query for the lookup " + l.name.toStdString());
        openStatement(*it, l.statement);
    }
}

} // namespace shell
