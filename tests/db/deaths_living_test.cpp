/*
 * Runs the built-in deaths-living statement on a small clinic and checks which persons it lists,
 * in what order and with which columns. The test inserts persons that each differ from a listed
 * case in one field, plus death records including an undated one, an orphan and a person with
 * none. The results are read into Row values so that the whole ordered list is compared in one
 * assertion.
 */
#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/value_text.h"
#include "support/test_db.h"
#include <gtest/gtest.h>

namespace {

struct Row {
    QString cid;
    QString deathDate;   // display text: "" for NULL
    // The defaulted comparison checks both fields, so EXPECT_EQ can compare whole vectors of rows.
    bool operator==(const Row&) const = default;
};
// gtest finds this overload and prints a row as cid@date in failure messages.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.cid.toStdString() << "@" << r.deathDate.toStdString();
}

// Reads every row in result order; valueText turns a NULL death_date into the empty display text.
std::vector<Row> rowsOf(db::Query& q)
{
    std::vector<Row> out;
    for (int i = 0; i < q.recordCount(); ++i)
        out.push_back({q.value(i, "cid").toString(), db::valueText(q.value(i, "death_date"))});
    return out;
}

}   // namespace

// Each person shows one rule; cid tells which.
TEST(DeathsLiving, ListsDeathRecordsOfLivingResidentsLatestFirstUndatedLast)
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    testdb::ClinicDb clinic;
    clinic.exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, person_discharge_id, "
                               "house_regist_type_id, death) VALUES"
                               " (1, 'listed-N', 'นาย', 'หนึ่ง', 'ทดสอบ', 9, 1, 'N'),"
                               " (2, 'dead-Y', 'นาง', 'สอง', 'ทดสอบ', 9, 1, 'Y'),"
                               " (3, 'discharged', 'นาย', 'สาม', 'ทดสอบ', 1, 1, 'N'),"
                               " (4, 'type-2', 'นาย', 'สี่', 'ทดสอบ', 9, 2, 'N'),"
                               " (5, 'death-null', 'นาย', 'ห้า', 'ทดสอบ', 9, 1, NULL),"
                               " (6, 'death-empty', 'นาย', 'หก', 'ทดสอบ', 9, 3, ''),"
                               " (7, 'two-records', 'นาง', 'เจ็ด', 'ทดสอบ', 9, 3, 'N'),"
                               " (8, 'no-record', 'นาย', 'แปด', 'ทดสอบ', 9, 1, 'N'),"
                               " (9, 'type-null', 'นาย', 'เก้า', 'ทดสอบ', 9, NULL, 'N')"));
    // Person 7 has two records, one with no date; person 8 has none; the record for person 99
    // matches no person.
    clinic.exec(QStringLiteral("INSERT INTO person_death (person_id, death_diag_1, death_date) VALUES"
                               " (1, 'I219', '2017-05-01'), (2, 'C349', '2017-06-01'), (3, 'J189', '2017-06-02'),"
                               " (4, 'J189', '2017-06-03'), (5, 'R99', '2017-06-04'), (6, 'R99', '2016-12-01'),"
                               " (7, NULL, NULL), (7, 'A09', '2017-03-01'), (9, 'R99', '2017-06-05'),"
                               " (99, 'R99', '2017-07-01')"));

    // The clock is pinned to 2017-11-15, so every date in the fixture is in the past.
    auto c = clinic.connection("2017-11-15 10:00:00");
    db::Query q(c.get());
    q.setSql(report::statementText(catalog::builtInReport(QStringLiteral("deaths-living")).statement));
    q.open();

    // Only persons 1, 6 and 7 are listed, newest date first, and person 7's undated record comes
    // last with an empty date.
    const std::vector<Row> expected{
        {"listed-N", "2017-05-01"},
        {"two-records", "2017-03-01"},
        {"death-empty", "2016-12-01"},
        {"two-records", ""},
    };
    EXPECT_EQ(rowsOf(q), expected);
    // The first row is person 1, so its diagnosis and name columns come from that person and their
    // only death record.
    EXPECT_EQ(q.value(0, "death_diag_1").toString(), QStringLiteral("I219"));
    EXPECT_EQ(q.value(0, "pname").toString(), QStringLiteral("นาย"));
    EXPECT_EQ(q.value(0, "fname").toString(), QStringLiteral("หนึ่ง"));
    EXPECT_EQ(q.value(0, "lname").toString(), QStringLiteral("ทดสอบ"));
}
