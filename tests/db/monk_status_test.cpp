/*
 * Runs the built-in monk-status report over persons whose title and marital status code vary, and
 * checks which cids it lists. Each case becomes one person row. Both the per-case listed flag and
 * the total of four rows are checked.
 */
#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/test_db.h"
#include <gtest/gtest.h>

namespace {

class MonkStatusStatement : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test before its body runs when no server answers.
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

}   // namespace

TEST_F(MonkStatusStatement, ListsMonkTitlesWithAPresentNonMonasticStatus)
{
    struct Case {
        const char* cid;
        const char* pname;
        const char* status;
        bool listed;
    };
    // The listed cases share a title containing พระ, even in the middle as in ท่านพระอธิการ, and a
    // non-NULL status other than 6.
    const Case cases[] = {
        {"monk-single", "พระ", "1", true},    {"abbot-married", "พระครู", "2", true},   // longer title starting with it
        {"inside", "ท่านพระอธิการ", "3", true}, {"unknown-code", "พระ", "9", true},   // code without a name still listed
        {"monastic", "พระ", "6", false},      {"status-null", "พระภิกษุ", nullptr, false},
        {"novice", "สามเณร", "1", false},     {"layman", "นาย", "2", false},
        {"no-title", nullptr, "1", false},
    };
    testdb::ClinicDb clinic;
    int id = 0;
    for (const Case& c : cases) {
        auto lit = [](const char* s) {
            // A null pointer becomes SQL NULL; any other text is wrapped in single quotes as
            // written.
            return s ? QStringLiteral("'%1'").arg(QString::fromUtf8(s)) : QStringLiteral("NULL");
        };
        // outside the resident population on purpose: residency plays no part
        clinic.exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, marrystatus, sex, person_discharge_id,"
                                   " house_regist_type_id) VALUES (%1, %2, %3, %4, '1', 2, 4)")
                        .arg(++id)
                        .arg(lit(c.cid), lit(c.pname), lit(c.status)));
    }
    auto conn = clinic.connection();
    db::Query q(conn.get());
    q.setSql(report::statementText(catalog::builtInReport(QStringLiteral("monk-status")).statement));
    q.open();
    QStringList got;
    for (int i = 0; i < q.recordCount(); ++i)
        got << q.value(i, "cid").toString();
    for (const Case& c : cases)
        EXPECT_EQ(got.contains(QLatin1String(c.cid)), c.listed) << c.cid;
    // Catches rows beyond the four listed cases, such as one person returned twice, which the
    // contains checks above cannot see.
    EXPECT_EQ(got.size(), 4);
}
