#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "support/test_db.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace catalog {
void PrintTo(const Check& c, std::ostream* os)
{
    *os << c.name.toStdString();
}
}   // namespace catalog

// Every report of every window, as the window and the command line build it: each column's
// field is a field of the report's statement, and each lookup names a query whose statement
// gives the key and shown fields the column asks for. A renamed field in a statement, or a
// lookup listed under the wrong name, shows here before it shows as an empty column. The key
// each check names is a field of its result as well.
namespace {

std::vector<catalog::Check> checks()
{
    const QList<catalog::Check> all = catalog::builtIn().checks;
    return {all.begin(), all.end()};
}

class ReportFields : public ::testing::TestWithParam<catalog::Check> { };

TEST_P(ReportFields, EveryColumnsFieldAndLookupComesFromItsStatement)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    const report::ReportDef& def = GetParam().report;
    testdb::ClinicDb clinic;
    auto conn = clinic.connection();

    // the audit sheets read the table that the sample builds
    if (!def.ownTable.isEmpty())
        report::drawSample(*conn);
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

    EXPECT_FALSE(GetParam().key.isEmpty());
    EXPECT_GE(q.fieldIndex(GetParam().key), 0) << "key " << GetParam().key.toStdString();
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

INSTANTIATE_TEST_SUITE_P(AllReports, ReportFields, ::testing::ValuesIn(checks()),
                         [](const ::testing::TestParamInfo<catalog::Check>& item) {
                             return QString(item.param.name).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

}   // namespace
