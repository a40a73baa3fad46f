/*
 * Tests servicedeath_u::statement, which builds the SQL for patients with a visit after their
 * death date within a date range, together with servicedeath_u::dateText and db::bindParameters.
 * The fixture seeds nine patients and their visits, where each cid names the case it shows, and
 * pins the connection's clock. run() reduces a result to (cid, vstdate) rows for comparison. The
 * tests check one row per cid in latest-death-first order, the content of a row, empty and
 * reversed ranges, the exact statement text, and that bound hostile values stay single values.
 */
#include "checks/servicedeath_u.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "platform/db/value_text.h"
#include "support/test_db.h"
#include <QLocale>
#include <gtest/gtest.h>

namespace {

struct Row {
    QString cid;
    QString vstdate;
    // The defaulted equality lets whole vectors of rows be compared by EXPECT_EQ; PrintTo prints a
    // failing row as cid@vstdate.
    bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.cid.toStdString() << "@" << r.vstdate.toStdString();
}

// cid names the rule each patient shows. Range in the cases below: 2017-01-01 .. 2017-06-30.
class ServicesAfterDeath : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
        // hn 6 and 7 share the cid two-hn to test grouping by cid. no-deathday and zero-deathday
        // have no usable death date and must not appear.
        clinic.exec(QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, deathday) VALUES"
                                   " ('1', 'example', 'นาย', 'สมชาย', 'ใจดี', '2017-03-10'),"
                                   " ('2', 'on-start', 'นาง', 'มาลี', 'ทดสอบ', '2016-12-01'),"
                                   " ('3', 'on-end', 'นาย', 'สาม', 'ทดสอบ', '2017-01-05'),"
                                   " ('4', 'no-deathday', 'นาย', 'สี่', 'ทดสอบ', NULL),"
                                   " ('5', 'zero-deathday', 'นาย', 'ห้า', 'ทดสอบ', '0000-00-00'),"
                                   " ('6', 'two-hn', 'นาย', 'หก', 'ทดสอบ', '2017-02-01'),"
                                   " ('7', 'two-hn', 'นาย', 'หก', 'ทดสอบ', '2017-02-01'),"
                                   " ('8', 'before-death', 'นาย', 'แปด', 'ทดสอบ', '2017-05-01'),"
                                   " ('9', 'visit-2016', 'นาย', 'เก้า', 'ทดสอบ', '2016-06-01')"));
        // Visit v1a falls on the death day itself, and the statement's strict ">" leaves it out.
        // v1c is after the range, v8 before the death and v9 in 2016.
        clinic.exec(
            QStringLiteral("INSERT INTO vn_stat (vn, hn, cid, vstdate) VALUES"
                           " ('v1a', '1', 'example', '2017-03-10'), ('v1b', '1', 'example', '2017-03-12'),"
                           " ('v1c', '1', 'example', '2017-07-01'),"
                           " ('v2', '2', 'on-start', '2017-01-01'), ('v3', '3', 'on-end', '2017-06-30'),"
                           " ('v4', '4', 'no-deathday', '2017-02-01'), ('v5', '5', 'zero-deathday', '2017-02-01'),"
                           " ('v7a', '7', 'two-hn', '2017-02-15'), ('v7b', '7', 'two-hn', '2017-02-20'),"
                           " ('v8', '8', 'before-death', '2017-04-01'), ('v9', '9', 'visit-2016', '2016-07-01')"));
        conn = clinic.connection("2017-11-15 10:00:00");
    }

    std::vector<Row> run(const QString& start, const QString& end)
    {
        db::Query q(conn.get());
        // The two date texts go in as given, so the tests can pass the empty-editor text
        // "0000-00-00".
        q.setSql(servicedeath_u::statement(*conn, start, end));
        q.open();
        std::vector<Row> out;
        for (int i = 0; i < q.recordCount(); ++i)
            out.push_back({q.value(i, "cid").toString(), db::valueText(q.value(i, "vstdate"))});
        return out;
    }

    testdb::ClinicDb clinic;
    std::unique_ptr<db::Connection> conn;
};

// Deaths in falling order: example 2017-03-10, two-hn 2017-02-01, on-end 2017-01-05, on-start
// 2016-12-01. example keeps only 2017-03-12, its one in-range visit after the death.
const std::vector<Row> kFirstHalf2017{
    {"example", "2017-03-12"},
    {"two-hn", ""},   // either visit of the two; checked apart
    {"on-end", "2017-06-30"},
    {"on-start", "2017-01-01"},
};

// GROUP BY p.cid may return either of the two two-hn visits. This checks that it is one of them,
// then blanks it to match the expected list.
std::vector<Row> withoutTwoHnVisit(std::vector<Row> rows)
{
    for (Row& r : rows)
        if (r.cid == QStringLiteral("two-hn")) {
            EXPECT_TRUE(r.vstdate == QStringLiteral("2017-02-15") || r.vstdate == QStringLiteral("2017-02-20"))
                << r.vstdate.toStdString();
            r.vstdate.clear();
        }
    return rows;
}

}   // namespace

TEST_F(ServicesAfterDeath, OneRowPerIdentityNumberLatestDeathFirst)
{
    EXPECT_EQ(withoutTwoHnVisit(run("2017-01-01", "2017-06-30")), kFirstHalf2017);
}

TEST_F(ServicesAfterDeath, RowCarriesNameAndDates)
{
    db::Query q(conn.get());
    // The range 2017-03-11 to 2017-03-31 holds only example's 03-12 visit. ptname joins pname,
    // fname, a space and lname.
    q.setSql(servicedeath_u::statement(*conn, "2017-03-11", "2017-03-31"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value(0, "hn").toString(), QStringLiteral("1"));
    EXPECT_EQ(q.value(0, "ptname").toString(), QStringLiteral("นายสมชาย ใจดี"));
    EXPECT_EQ(q.value(0, "deathday").toDate(), QDate(2017, 3, 10));
    EXPECT_EQ(q.value(0, "vstdate").toDate(), QDate(2017, 3, 12));
}

TEST_F(ServicesAfterDeath, EmptyEditorDatesAndReversedRange)
{
    const QString empty = servicedeath_u::dateText(QDate());
    ASSERT_EQ(empty, QStringLiteral("0000-00-00"));
    // no lower limit: the 2016 visit joins, at the end (earliest death)
    auto open = kFirstHalf2017;
    open.push_back({"visit-2016", "2016-07-01"});
    // With "0000-00-00" as start, the 2016-07-01 visit falls in the range and comes last, since
    // its death date of 2016-06-01 is the earliest.
    EXPECT_EQ(withoutTwoHnVisit(run(empty, "2017-06-30")), open);
    // An end of "0000-00-00" or a start after the end leaves BETWEEN with nothing it can match.
    EXPECT_TRUE(run("2017-01-01", empty).empty());
    EXPECT_TRUE(run(empty, empty).empty());
    EXPECT_TRUE(run("2017-06-30", "2017-01-01").empty());
}

TEST_F(ServicesAfterDeath, StatementIsTheFixedPartsWithTheDates)
{
    // The expected text includes the double space before "and v.vstdate", so any change of spacing
    // in the statement fails this test.
    const QString expected = QStringLiteral(
        "select p.hn,p.cid,concat(p.pname,p.fname,\" \",p.lname) as ptname,p.deathday,v.vstdate from patient p "
        "left outer join vn_stat v on v.cid=p.cid where deathday<>\"\" and vstdate between \"2017-01-01\" and "
        "\"2017-06-30\"  and v.vstdate > deathday GROUP BY p.cid ORDER BY p.deathday desc");
    EXPECT_EQ(servicedeath_u::statement(*conn, "2017-01-01", "2017-06-30"), expected);
}

// A value must stay one quoted value, whatever it holds, also where backslashes escape nothing.
TEST_F(ServicesAfterDeath, HostileValuesStayValues)
{
    const QStringList hostile{
        QStringLiteral("2017-01-01\" or \"1\"=\"1"),
        QStringLiteral("\\\" or 1=1 -- "),
        QStringLiteral("x\"; DROP TABLE patient; -- "),
        QStringLiteral(":enddate"),
        QStringLiteral("'\"\\'"),
        QStringLiteral("วันที่ \"ไทย\""),
    };
    const QStringList names{QStringLiteral(":startdate"), QStringLiteral(":enddate")};
    auto noBackslash = clinic.connection();
    // With NO_BACKSLASH_ESCAPES a backslash is an ordinary character, so the quoting must hold on
    // this session as well.
    noBackslash->setInitStatement(QStringLiteral("SET SESSION sql_mode = concat(@@sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    for (db::Connection* c : {conn.get(), noBackslash.get()}) {
        SCOPED_TRACE(c->initStatement().toStdString());
        for (const QString& v : hostile) {
            db::Query q(c);
            // The placeholders sit inside double quotes; each bound value must come back as
            // exactly one field equal to the input.
            q.setSql(db::bindParameters(*c, QStringLiteral("select \":startdate\" as a, \":enddate\" as b"), names,
                                        {v, QStringLiteral("end")}));
            q.open();
            ASSERT_EQ(q.recordCount(), 1) << v.toStdString();
            ASSERT_EQ(q.fieldCount(), 2) << v.toStdString();
            EXPECT_EQ(q.value(0, "a").toString(), v);
            EXPECT_EQ(q.value(0, "b").toString(), QStringLiteral("end"));
        }
    }
    // pasted raw, this end date would list the 2016 visit outside the range
    const auto rows = run("2017-01-01", "2017-06-30\" or \"1\"=\"1");
    for (const Row& r : rows)
        EXPECT_NE(r.cid, QStringLiteral("visit-2016"));
    db::Query count(conn.get());
    count.setSql(QStringLiteral("select count(*) from patient"));
    count.open();
    // Nine patients remain, so the DROP TABLE text was never run as a statement.
    EXPECT_EQ(count.value(0, 0).toLongLong(), 9);
}

TEST(ServiceDeathDateText, GregorianDigitsWhateverTheLocale)
{
    // The default locale is saved and put back at the end, since an EXPECT failure does not leave
    // the test early and later tests share the default.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Thai, QLocale::Thailand));
    struct Case {
        QDate date;
        const char* text;
    };
    // An invalid date gives "0000-00-00", and year 999 is padded to "0999".
    for (const Case& c : {Case{QDate(), "0000-00-00"}, Case{QDate(2017, 1, 1), "2017-01-01"},
                          Case{QDate(2017, 12, 31), "2017-12-31"}, Case{QDate(999, 3, 4), "0999-03-04"}})
        EXPECT_EQ(servicedeath_u::dateText(c.date), QString::fromLatin1(c.text));
    QLocale::setDefault(before);
}

TEST(ServiceDeathBind, OneValuePerName)
{
    testdb::ClinicDb clinic;
    auto c = clinic.connection();
    // Two names with only one value is expected to throw std::invalid_argument.
    EXPECT_THROW(db::bindParameters(*c, "\":a\"", {":a", ":b"}, {"1"}), std::invalid_argument);
}
