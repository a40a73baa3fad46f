/*
 * Builds a report's on-screen pane: a main query and one query per lookup, all feeding one data
 * grid. A lookup reuses a caller's shared query when its name matches. Opening runs the bound
 * statement through the same error mapping as a standalone open. It derives the grid's columns
 * from the result when the definition lists none, then opens every lookup with its own statement.
 * Lookup queries are kept in the definition's order, and openLookups relies on that order to pair
 * each query with its statement.
 */
#include "report/report_pane.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/grid/data_grid.h"
#include <QDir>
#include <QWidget>
#include <algorithm>

namespace report {

db::Query* reportQuery(const QString& name, db::Connection& connection, QObject* owner)
{
    auto* q = new db::Query(&connection, owner);
    q->setObjectName(name);
    return q;
}

namespace {

constexpr unsigned int NoSuchTable = 1146;

// "Table 'db.result_audit_ruvo' doesn't exist": the table named is the report's own.
bool ownTableMissing(const db::DbError& e, const ReportDef& def)
{
    return !def.ownTable.isEmpty() && e.code() == NoSuchTable
        && e.message().contains(QStringLiteral(".%1'").arg(def.ownTable), Qt::CaseInsensitive);
}

}   // namespace

void openReport(db::Query& query, const ReportDef& def, const QStringList& values)
{
    query.setReadOnly(def.readOnly());
    try {
        query.setSql(boundStatement(*query.connection(), def, values));
        query.open();
    } catch (const db::ConnectFailed&) {
        throw;   // about the server, not the file
    } catch (const db::DbError& e) {
        if (ownTableMissing(e, def))
            throw db::DbError(def.ownTableMissing, e.code());
        if (!def.readOnly())
            throw;
        throw db::DbError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(def.checkFile), e.message()), e.code());
    }
    const QString file = QDir::toNativeSeparators(def.checkFile);
    if (!def.keyField.isEmpty() && query.fieldIndex(def.keyField) < 0) {
        query.close();
        throw db::DbError(QStringLiteral("%1: the key column %2 is not among the columns of the result (%3)")
                              .arg(file, def.keyField, query.fieldNames().join(QStringLiteral(", "))));
    }
}

namespace {

// Lookup statements get none of the report's parameter values; only the statement text is set.
void openQuery(db::Query* query, const QString& statement)
{
    query->setSql(statementText(statement));
    query->open();
}

}   // namespace

ReportPane::ReportPane(const ReportDef& def, const QString& gridName, db::Connection& connection, QWidget* owner,
                       const QList<db::Query*>& sharedLookups)
    : QObject(owner), def_(def)
{
    setObjectName(def.queryName + QLatin1String("Pane"));
    query_ = reportQuery(def.queryName, connection, this);
    for (const LookupQueryDef& l : def.lookups) {
        // Shared queries are matched by objectName against the lookup's name. A matched one is not
        // reparented, so it stays owned by the caller, while a new one is owned by this pane.
        const auto shared = std::find_if(sharedLookups.begin(), sharedLookups.end(),
                                         [&](const db::Query* q) { return q->objectName() == l.name; });
        lookups_.append(shared != sharedLookups.end() ? *shared : reportQuery(l.name, connection, this));
    }
    // The grid is a child of the owner widget, not of the pane, so it is deleted with that widget.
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
    // Linear search by objectName: when two lookups share a name the first wins, and nullptr is
    // returned when none matches.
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
    openReport(*query_, def_, values);
    // With no columns in the definition, the grid's columns are rebuilt from the opened result on
    // every open.
    if (def_.columns.isEmpty())
        grid_->setColumns(columnsFor(def_, *query_));
}

void ReportPane::openLookups()
{
    // Index i of lookups_ pairs with index i of def_.lookups because the constructor appended
    // exactly one query per definition, in order.
    for (int i = 0; i < lookups_.size(); ++i)
        openQuery(lookups_[i], def_.lookups[i].statement);
}

}   // namespace report
