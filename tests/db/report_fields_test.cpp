#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "platform/db/bind_parameters.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/test_db.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace report {
void PrintTo(const ReportDef& def, std::ostream* os)
{
    *os << def.cliName.toStdString();
}
}   // namespace report

// Every report of every window, as the window and the command line build it: each column's
// field is a field of the report's statement, and each lookup names a query whose statement
// gives the key and shown fields the column asks for. A renamed field in a statement, or a
// lookup listed under the wrong name, shows here before it shows as an empty column.
namespace {

std::vector<report::ReportDef> reports()
{
    const QList<report::ReportDef> all = catalog::builtIn().reports();
    return {all.begin(), all.end()};
}

class ReportFields : public ::testing::TestWithParam<report::ReportDef> { };

TEST_P(ReportFields, EveryColumnsFieldAndLookupComesFromItsStatement)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    const report::ReportDef& def = GetParam();
    testdb::ClinicDb clinic;
    auto conn = clinic.connection();

    // the audit sheets read the table that the sample builds
    if (def.statement.startsWith(QLatin1String("opd_audit_")))
        opd_audit::drawSample(*conn);
    QString text = report::statementText(def.statement);
    if (!def.parameters.isEmpty()) {
        QStringList values;
        for (qsizetype i = 0; i < def.parameters.size(); ++i)
            values << QStringLiteral("2017-01-01");
        text = db::bindParameters(*conn, text, def.parameters, values);
    }
    db::Query q(conn.get());
    q.setSql(text);
    q.open();

    for (const table::ColumnDef& col : def.columns) {
        if (col.rowNumber)
            continue;
        EXPECT_GE(q.fieldIndex(col.field), 0) << col.headerText().toStdString() << ": " << col.field.toStdString();
        if (!col.lookup)
            continue;
        const auto lookup = std::find_if(def.lookups.begin(), def.lookups.end(), [&](const report::LookupQueryDef& l) {
            return l.name == col.lookup->listSource;
        });
        ASSERT_NE(lookup, def.lookups.end()) << "no query for the lookup " << col.lookup->listSource.toStdString();
        db::Query l(conn.get());
        l.setSql(report::statementText(lookup->statement));
        l.open();
        EXPECT_GT(l.recordCount(), 0) << lookup->name.toStdString();
        EXPECT_GE(l.fieldIndex(col.lookup->keyField), 0) << col.lookup->keyField.toStdString();
        EXPECT_GE(l.fieldIndex(col.lookup->listField), 0) << col.lookup->listField.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllReports, ReportFields, ::testing::ValuesIn(reports()),
    [](const ::testing::TestParamInfo<report::ReportDef>& item) {
        return QString(item.param.cliName).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    });

}   // namespace
