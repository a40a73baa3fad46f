/*
 * Runs the built-in "providers" statement on five doctor rows and checks that it returns exactly
 * eight named fields and only the active providers, comparing each row as its fields' text joined
 * with "|".
 */
#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/value_text.h"
#include "support/test_db.h"
#include <gtest/gtest.h>

namespace {

class ProviderStatement : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

}   // namespace

TEST_F(ProviderStatement, ListsActiveProvidersWithTheirEightFields)
{
    testdb::ClinicDb clinic;
    // Only active 'Y' is expected to pass; 'N', NULL and the empty text must all be left out. Row
    // 5 shows NULL dates coming back as empty text.
    clinic.exec(QStringLiteral("INSERT INTO doctor (code, cid, pname, fname, lname, sex, birth_date, "
                               "provider_type_code, start_date, active) VALUES"
                               " ('1','active','นาง','ก','ข','2','1980-02-29','03','2005-06-01','Y'),"
                               " ('2','inactive','นาย','ค','ง','1','1975-01-01','01','2000-01-01','N'),"
                               " ('3','active-null','นาย','จ','ฉ','1','1975-01-01','01','2000-01-01',NULL),"
                               " ('4','active-empty','นาย','ช','ซ','1','1975-01-01','01','2000-01-01',''),"
                               " ('5','no-dates','นาย','ฌ','ญ','9',NULL,'77',NULL,'Y')"));
    // No time is given here; the statement is not expected to depend on the clock.
    auto conn = clinic.connection();
    db::Query q(conn.get());
    q.setSql(report::statementText(catalog::builtInReport(QStringLiteral("providers")).statement));
    q.open();
    EXPECT_EQ(q.fieldNames(),
              QStringList({"cid", "pname", "fname", "lname", "sex", "birth_date", "provider_type_code", "start_date"}));
    QStringList rows;
    for (int i = 0; i < q.recordCount(); ++i) {
        QStringList values;
        for (int f = 0; f < q.fieldCount(); ++f)
            values << db::valueText(q.value(i, f));
        rows << values.join('|');
    }
    // Rows are sorted because the statement's row order is not under test.
    rows.sort();
    EXPECT_EQ(rows, QStringList({"active|นาง|ก|ข|2|1980-02-29|03|2005-06-01", "no-dates|นาย|ฌ|ญ|9||77|"}));
}
