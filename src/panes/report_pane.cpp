#include "panes/report_pane.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include <QWidget>
#include <algorithm>

namespace panes {

namespace {

void openQuery(db::Query* query, const QString& statement)
{
    query->setSql(report::statementText(statement));
    query->open();
}

}   // namespace

ReportPane::ReportPane(const report::ReportDef& def, const QString& gridName, db::Connection& connection,
                       QWidget* owner, const QList<db::Query*>& sharedLookups)
    : QObject(owner), def_(def)
{
    setObjectName(def.queryName + QLatin1String("Pane"));
    query_ = report::reportQuery(def.queryName, connection, this);
    for (const report::LookupQueryDef& l : def.lookups) {
        const auto shared = std::find_if(sharedLookups.begin(), sharedLookups.end(),
                                         [&](const db::Query* q) { return q->objectName() == l.name; });
        lookups_.append(shared != sharedLookups.end() ? *shared : report::reportQuery(l.name, connection, this));
    }
    grid_ = new grid::DataGrid(owner);
    grid_->setObjectName(gridName);
    grid_->setColumns(def.columns);
    grid_->setSource(query_);
    for (db::Query* l : std::as_const(lookups_))
        grid_->setLookupSource(l->objectName(), l);
}

ReportPane::~ReportPane() = default;

db::Query* ReportPane::lookup(const QString& name) const
{
    for (db::Query* l : lookups_)
        if (l->objectName() == name)
            return l;
    return nullptr;
}

void ReportPane::open(const QStringList& values)
{
    openStatement(values);
    openLookups();
}

void ReportPane::openStatement(const QStringList& values)
{
    // setSql closes the query first: a statement that fails leaves an empty grid
    report::openReport(*query_, def_, values);
    if (def_.columns.isEmpty())
        grid_->setColumns(report::columnsFor(def_, *query_));
}

void ReportPane::openLookups()
{
    for (int i = 0; i < lookups_.size(); ++i)
        openQuery(lookups_[i], def_.lookups[i].statement);
}

}   // namespace panes
