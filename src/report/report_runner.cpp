/*
 * Runs a report off screen: it binds and opens the main statement, opens every lookup into its own
 * query, attaches them all to a temporary grid and returns that grid's snapshot.
 */
#include "report/report_runner.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include <memory>
#include <vector>

namespace report {

grid::GridSnapshot runReport(db::Connection& connection, const ReportDef& def, const QStringList& parameterValues)
{
    db::Query main(&connection);
    main.setSql(boundStatement(connection, def, parameterValues));
    main.open();

    // Declared before the grid, so these lookup queries are destroyed after it.
    std::vector<std::unique_ptr<db::Query>> lookups;
    grid::DataGrid g;
    g.setColumns(def.columns);
    g.setSource(&main);
    for (const auto& l : def.lookups) {
        auto q = std::make_unique<db::Query>(&connection);
        q->setSql(statementText(l.statement));
        q->open();
        g.setLookupSource(l.name, q.get());
        lookups.push_back(std::move(q));
    }
    return g.snapshot();
}

}   // namespace report
