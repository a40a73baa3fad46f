/*
 * Tests the built-in "population" report statement against a running test server. Each test seeds
 * person rows in a new ClinicDb, opens a connection whose "now" is pinned to a given server time,
 * runs the statement through openPopulation and reads the rows. flagsByCid turns each row into the
 * text "age|9|18|30|42" keyed by cid, so a whole case compares as one string. The tests cover the
 * edge days of the screening window, the year taken from the server clock, which residents are
 * listed, and how `number` follows the age order.
 */
#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/value_text.h"
#include "support/test_db.h"
#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT in SetUp stops the test before its body runs, so a missing server shows as that
// one message rather than as query errors.
class PopulationStatement : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

// cid -> "age|9|18|30|42", each flag as 1 when "ใช่", 0 when ""
QMap<QString, QString> flagsByCid(db::Query& q)
{
    QMap<QString, QString> out;
    for (int i = 0; i < q.recordCount(); ++i) {
        // The age goes through db::valueText, so a person with no birth date gives empty text;
        // that is why the no-birthdate row expects "|0|0|0|0".
        QString s = db::valueText(q.value(i, "age"));
        for (const char* f : {"specialpp9", "specialpp18", "specialpp30", "specialpp42"}) {
            const QString v = q.value(i, f).toString();
            // Any other non-empty value fails here but still counts as 1 in the string.
            EXPECT_TRUE(v.isEmpty() || v == QStringLiteral("ใช่")) << v.toStdString();
            s += v.isEmpty() ? QStringLiteral("|0") : QStringLiteral("|1");
        }
        // Keys are cids, so a duplicate cid would overwrite an earlier row and shrink the map; the
        // size check in the edge-day test depends on this.
        out.insert(q.value(i, "cid").toString(), s);
    }
    return out;
}

void openPopulation(db::Query& q)
{
    // The report takes no parameters, so its statement text opens as it stands.
    q.setSql(report::statementText(catalog::builtInReport(QStringLiteral("population")).statement));
    q.open();
}

}   // namespace

// Birth dates on both sides of every edge of the screening window, for Y = 2017.
TEST_F(PopulationStatement, ScreeningFlagsChangeOnTheEdgeDays)
{
    struct Case {
        const char* born;
        const char* expected;
    };   // expected: age|9|18|30|42
    // With now at 2017-11-15, the expected flags place each window's edges: 9 from 2015-12-30 to
    // 2016-12-31, 18 from 2015-03-30 to 2016-03-31, 30 from 2014-03-30 to 2015-03-31, 42 from
    // 2013-03-30 to 2014-03-31.
    const Case cases[] = {
        {"2013-03-29", "4|0|0|0|0"}, {"2013-03-30", "4|0|0|0|1"},
        {"2014-03-29", "3|0|0|0|1"}, {"2014-03-30", "3|0|0|1|1"},
        {"2014-03-31", "3|0|0|1|1"}, {"2014-04-01", "3|0|0|1|0"},
        {"2015-03-29", "2|0|0|1|0"}, {"2015-03-30", "2|0|1|1|0"},
        {"2015-03-31", "2|0|1|1|0"}, {"2015-04-01", "2|0|1|0|0"},
        {"2015-12-29", "1|0|1|0|0"}, {"2015-12-30", "1|1|1|0|0"},
        {"2016-03-31", "1|1|1|0|0"}, {"2016-04-01", "1|1|0|0|0"},
        {"2016-11-15", "1|1|0|0|0"},   // first birthday this morning
        {"2016-11-16", "0|1|0|0|0"}, {"2016-12-31", "0|1|0|0|0"},
        {"2017-01-01", "0|0|0|0|0"},
    };
    testdb::ClinicDb clinic;
    QString values;
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        // The birth date is used as both cid and birthdate, so a result row maps straight back to
        // its case. Discharge 9 and house type 1 keep the row in the list.
        values += QStringLiteral("(%1,'%2','%2',9,1),").arg(id).arg(QLatin1String(c.born));
    }
    // Each case tuple ends in a comma; this tuple ends the VALUES list. Its id is 19, and its NULL
    // birth date checks the flags when age is unknown.
    values += QStringLiteral("(%1,'no-birthdate',NULL,9,3)").arg(id + 1);
    clinic.exec(QStringLiteral(
                    "INSERT INTO person (person_id, cid, birthdate, person_discharge_id, house_regist_type_id) VALUES ")
                + values);

    auto conn = clinic.connection("2017-11-15 10:00:00");
    db::Query q(conn.get());
    openPopulation(q);
    const auto got = flagsByCid(q);
    // 18 cases plus the no-birthdate row gives 19 rows.
    ASSERT_EQ(got.size(), int(std::size(cases)) + 1);
    for (const Case& c : cases)
        EXPECT_EQ(got.value(QLatin1String(c.born)), QLatin1String(c.expected)) << "born " << c.born;
    EXPECT_EQ(got.value(QStringLiteral("no-birthdate")), QStringLiteral("|0|0|0|0"));
}

// The window moves to the running fiscal year on 1 January of the server's clock.
TEST_F(PopulationStatement, ScreeningYearComesFromTheServerClock)
{
    testdb::ClinicDb clinic;
    clinic.exec(QStringLiteral(
        "INSERT INTO person (person_id, cid, birthdate, person_discharge_id, house_regist_type_id) VALUES"
        " (1,'a','2016-04-01',9,1),(2,'b','2017-04-01',9,1)"));
    // Just before the new year, a 2016-04-01 birth shows only the 9 flag. From 00:00 on 1 January
    // it shows 18, and a 2017-04-01 birth gains 9; ages stay 1 and 0.
    const struct {
        const char* now;
        const char* a;
        const char* b;
    } cases[] = {
        {"2017-12-31 23:59:00", "1|1|0|0|0", "0|0|0|0|0"},
        {"2018-01-01 00:00:00", "1|0|1|0|0", "0|1|0|0|0"},
    };
    for (const auto& c : cases) {
        // A new connection is opened for each case because the time is set when the connection is
        // made.
        auto conn = clinic.connection(QLatin1String(c.now));
        db::Query q(conn.get());
        openPopulation(q);
        const auto got = flagsByCid(q);
        EXPECT_EQ(got.value("a"), QLatin1String(c.a)) << c.now;
        EXPECT_EQ(got.value("b"), QLatin1String(c.b)) << c.now;
    }
}

TEST_F(PopulationStatement, ListsOnlyTheResidentPopulationNumberedFromOneOnEveryRun)
{
    testdb::ClinicDb clinic;
    // Only house types 1 and 3 with discharge 9 are listed: type-1, type-3 and old. Types 2, 4 and
    // NULL, and discharges 2, 1 and NULL, stay out.
    clinic.exec(QStringLiteral(
        "INSERT INTO person (person_id, cid, birthdate, person_discharge_id, house_regist_type_id) VALUES"
        " (1,'type-1','2000-01-01',9,1), (2,'type-3','1990-01-01',9,3), (3,'old','1950-06-01',9,1),"
        " (4,'type-2','2000-01-01',9,2), (5,'type-4','2000-01-01',9,4), (6,'type-null','2000-01-01',9,NULL),"
        " (7,'moved','2000-01-01',2,1), (8,'dead','2000-01-01',1,3), (9,'disch-null','2000-01-01',NULL,1)"));
    auto conn = clinic.connection("2017-11-15 10:00:00");
    db::Query q(conn.get());
    for (int run = 0; run < 2; ++run) {   // the row counter lives on the connection
        openPopulation(q);
        // The second pass must again give 1, 2, 3, not carry on from 4.
        ASSERT_EQ(q.recordCount(), 3);
        QStringList cids;
        for (int i = 0; i < q.recordCount(); ++i) {
            EXPECT_EQ(q.value(i, "number").toLongLong(), i + 1) << "run " << run;
            cids << q.value(i, "cid").toString();
        }
        // The cids are sorted because this test checks membership, not order.
        cids.sort();
        EXPECT_EQ(cids, QStringList({"old", "type-1", "type-3"}));
        EXPECT_EQ(q.fieldNames().first(), QStringLiteral("number"));
    }
}

// Stored out of age order (the clustered key runs oldest first): the list comes youngest
// first, empty birth dates before all, and `number` counts the rows in that order.
TEST_F(PopulationStatement, NumbersFollowTheAgeOrderNotTheStorageOrder)
{
    testdb::ClinicDb clinic;
    clinic.exec(QStringLiteral(
        "INSERT INTO person (person_id, cid, birthdate, person_discharge_id, house_regist_type_id) VALUES"
        " (1,'born-1950','1950-06-01',9,1), (2,'nobirth-a',NULL,9,1), (3,'born-2010','2010-02-02',9,3),"
        " (4,'born-1980','1980-01-01',9,1), (5,'nobirth-b',NULL,9,3), (6,'born-2000','2000-05-05',9,1),"
        " (7,'born-2016','2016-01-01',9,1), (8,'born-1990','1990-03-03',9,1)"));
    auto conn = clinic.connection("2017-11-15 10:00:00");
    db::Query q(conn.get());
    openPopulation(q);
    // Both NULL birth dates are listed, so all eight rows appear.
    ASSERT_EQ(q.recordCount(), 8);
    QStringList cids;
    for (int i = 0; i < q.recordCount(); ++i) {
        EXPECT_EQ(q.value(i, "number").toLongLong(), i + 1);
        cids << q.value(i, "cid").toString();
    }
    std::sort(cids.begin(), cids.begin() + 2);   // the two without a birth date tie
    EXPECT_EQ(cids,
              QStringList({"nobirth-a", "nobirth-b", "born-2016", "born-2010", "born-2000", "born-1990", "born-1980",
                           "born-1950"}));
}
