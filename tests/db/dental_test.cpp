/*
 * Tests the built-in dental coverage reports against a test clinic database. Clinic writes person,
 * visit (ovst), dental (dtmain) and pupil (village_student) rows through ClinicDb::exec. run()
 * opens a report's statement on a connection set to kNow and gathers the rows by cid. The tests
 * check who each age-group and first-grade report lists, the age it shows, and its three service
 * columns, which must read kGot or be empty. Every test first needs the test server; SetUp stops
 * the test when it is not running.
 */
#include "catalog/catalog.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/qt_print.h"
#include "support/test_db.h"
#include <QMap>
#include <gtest/gtest.h>

namespace {

// The moment every connection is opened at; the expected ages and the in-window and out-of-window
// dates in the cases below hold only for this value.
const QString kNow = QStringLiteral("2017-11-15 10:00:00");   // fiscal year 2016-10-01..2017-09-30
// Text a service column holds when the service was given; otherwise the column must be empty, as
// the shown lambda in expectCoverage expects.
const QString kGot = QStringLiteral("ได้รับ");

struct Row {
    QVariant age;
    QString oral, brushing, fluoride;
};

struct Result {
    // Keyed by cid, so a repeated cid would overwrite an earlier row; rowCount is kept apart so
    // duplicates still show.
    QMap<QString, Row> byCid;
    int rowCount = 0;
};

// Maps the report's proced01, proced02 and proced03 columns to oral, brushing and fluoride, in
// that order.
Result run(const testdb::ClinicDb& clinic, const report::ReportDef& def)
{
    // The query holds only the raw pointer, so c is declared first and outlives q.
    auto c = clinic.connection(kNow);
    db::Query q(c.get());
    q.setSql(report::statementText(def.statement));
    q.open();
    Result r;
    // Taken from the query and not from byCid, which would collapse repeated cids into one entry.
    r.rowCount = q.recordCount();
    for (int i = 0; i < q.recordCount(); ++i)
        r.byCid.insert(q.value(i, "cid").toString(),
                       Row{q.value(i, "age"), q.value(i, "proced01").toString(), q.value(i, "proced02").toString(),
                           q.value(i, "proced03").toString()});
    return r;
}

// A null string becomes SQL NULL, while an empty one becomes '' (p4 against p8 below); values are
// quoted as they are, so fixture values carry no quote characters.
QString sqlText(const QString& v)
{
    return v.isNull() ? QStringLiteral("NULL") : "'" + v + "'";
}

// Fixture rows, numbered so that every person, visit and dental record is distinct.
class Clinic : public testdb::ClinicDb {
public:
    // Ids count from 1 and give hn 'H<id>'; the defaults, discharge 9 and registration 1, make a
    // resident the age-group reports list.
    void person(const QString& cid, const QString& birth, int discharge = 9, int regist = 1)
    {
        const int id = ++persons_;
        exec(QStringLiteral("INSERT INTO person (person_id, patient_hn, cid, pname, fname, lname, birthdate, "
                            "house_regist_type_id, person_discharge_id) VALUES (%1, 'H%1', '%2', 'ด.ช.', 'ชื่อ%1', "
                            "'สกุล%1', %3, %4, %5)")
                 .arg(id)
                 .arg(cid, sqlText(birth))
                 .arg(regist)
                 .arg(discharge));
    }
    // Id of the most recent person, which pupil() needs to attach a school record.
    int lastPerson() const { return persons_; }
    // A visit of the last person; a null code: a visit without a dental record.
    void visit(const QString& date, const QString& icd9 = {}, bool dentalHn = true)
    {
        // Visit numbers run on across all persons, while hn is the last person's, so visits must
        // follow the person() call they belong to.
        const int vn = ++visits_;
        const QString hn = QStringLiteral("H%1").arg(persons_);
        exec(QStringLiteral("INSERT INTO ovst (vn, hn, vstdate) VALUES ('%1', '%2', '%3')").arg(vn).arg(hn, date));
        // With dentalHn false the dental record gets hn '', so it matches no person and the case
        // "dental record without hn" expects no service.
        if (!icd9.isNull())
            exec(QStringLiteral("INSERT INTO dtmain (vn, hn, icd9, vstdate) VALUES ('%1', %2, '%3', '%4')")
                     .arg(vn)
                     .arg(dentalHn ? sqlText(hn) : QStringLiteral("''"), icd9, date));
    }
    // The tests use class 4 with discharge "N" for a pupil the first-grade report lists.
    void pupil(int personId, int schoolClass, const QString& discharge)
    {
        exec(QStringLiteral("INSERT INTO village_student (person_id, village_school_class_id, discharge) "
                            "VALUES (%1, %2, %3)")
                 .arg(personId)
                 .arg(schoolClass)
                 .arg(sqlText(discharge)));
    }

private:
    // Both counters are per Clinic, so ids restart with each Clinic a test builds.
    int persons_ = 0;
    int visits_ = 0;
};

class DentalCoverage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

// The three age-group reports, which share one selection rule and differ only in their age window.
QList<report::ReportDef> ageMembers()
{
    return {catalog::builtInReport(QStringLiteral("dental-0-2")), catalog::builtInReport(QStringLiteral("dental-3-5")),
            catalog::builtInReport(QStringLiteral("dental-6-12"))};
}

// ---- who is listed in which age-group window ----

struct Listing {
    const char* cid;
    const char* birth;   // nullptr: no birth date
    int discharge, regist;
    // Age is compared only for cases with a window, so a4's -1 is never checked.
    const char* window;   // cliName, or "" for none
    int age;
};

// Age is in completed years at the fiscal-year start, 2016-10-01: a1, born 2013-10-02, is one day
// short of 3 and falls in 0-2, while a2, a day older, is 3. a4 is born after that start, a9 has no
// birth date, and a8 is 13, so none of them is listed.
TEST_F(DentalCoverage, AgeGroupsTakeResidentsByCompletedYearsToTheFiscalYearStart)
{
    const Listing cases[] = {
        {"a1", "2013-10-02", 9, 1, "dental-0-2", 2},
        {"a2", "2013-10-01", 9, 1, "dental-3-5", 3},
        {"a3", "2017-09-30", 9, 1, "dental-0-2", 0},
        {"a4", "2017-10-01", 9, 1, "", -1},
        {"a5", "2010-10-01", 9, 1, "dental-6-12", 6},
        {"a6", "2010-10-02", 9, 1, "dental-3-5", 5},
        {"a7", "2003-10-02", 9, 1, "dental-6-12", 12},
        {"a8", "2003-10-01", 9, 1, "", 13},
        {"a9", nullptr, 9, 1, "", 0},
        // residency: discharge 9 with house registration 1 or 3 only
        {"r1", "2016-01-01", 9, 3, "dental-0-2", 0},
        {"r2", "2016-01-01", 9, 2, "", 0},
        {"r3", "2012-01-01", 9, 4, "", 4},
        {"r4", "2008-01-01", 9, 5, "", 8},
        {"r5", "2016-01-01", 1, 1, "", 0},
        {"r6", "2012-01-01", 2, 3, "", 4},
        {"r7", "2008-01-01", 3, 1, "", 8},
    };
    // All persons share one database, so each report must pick out only its own window.
    Clinic clinic;
    for (const Listing& c : cases)
        clinic.person(QString::fromLatin1(c.cid), c.birth ? QString::fromLatin1(c.birth) : QString(), c.discharge,
                      c.regist);

    for (const report::ReportDef& member : ageMembers()) {
        SCOPED_TRACE(member.cliName.toStdString());
        const Result r = run(clinic, member);
        QStringList expected;
        for (const Listing& c : cases) {
            if (member.cliName != QLatin1String(c.window))
                continue;
            expected << QString::fromLatin1(c.cid);
            ASSERT_TRUE(r.byCid.contains(QString::fromLatin1(c.cid))) << c.cid;
            EXPECT_EQ(r.byCid[QString::fromLatin1(c.cid)].age.toLongLong(), c.age) << c.cid;
        }
        // QMap keys come out sorted, so expected is sorted to match; the row count then catches a
        // cid listed twice.
        expected.sort();
        EXPECT_EQ(r.byCid.keys(), expected);
        EXPECT_EQ(r.rowCount, expected.size());
    }
}

// ---- the three service columns ----

struct Service {
    QString date;
    QString icd9;   // null: a visit without a dental record
    bool dentalHn = true;
};

struct Coverage {
    const char* label;
    QList<Service> visits;   // in the order they are recorded
    // Expected state of each column: true means kGot, false means empty.
    bool oral, brushing, fluoride;
};

// Runs each case as its own child of `birth` through `member` and compares the three columns.
void expectCoverage(const report::ReportDef& member, const QList<Coverage>& cases, const QString& birth, bool asPupils)
{
    // Each case is its own person, c<i>, all with the same birth, so one report run checks every
    // case.
    Clinic clinic;
    for (int i = 0; i < cases.size(); ++i) {
        clinic.person(QStringLiteral("c%1").arg(i), birth);
        if (asPupils)
            clinic.pupil(clinic.lastPerson(), 4, QStringLiteral("N"));
        for (const Service& s : cases[i].visits)
            clinic.visit(s.date, s.icd9, s.dentalHn);
    }
    const Result r = run(clinic, member);
    // Every case must give exactly one row, including "no visits": coverage never drops a listed
    // person.
    EXPECT_EQ(r.rowCount, cases.size());
    auto shown = [&](bool got) { return got ? kGot : QString(); };
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        const QString cid = QStringLiteral("c%1").arg(i);
        ASSERT_TRUE(r.byCid.contains(cid));
        const Row& row = r.byCid[cid];
        EXPECT_EQ(row.oral, shown(cases[i].oral));
        EXPECT_EQ(row.brushing, shown(cases[i].brushing));
        EXPECT_EQ(row.fluoride, shown(cases[i].fluoride));
    }
}

// Services the two kinds of window judge alike, given a day inside the window and one outside.
QList<Coverage> commonCases(const QString& in, const QString& out)
{
    // in must fall inside the report's service window and out outside it; the caller picks both.
    return {
        {"no visits", {}, false, false, false},
        {"visit without dental record", {{in, {}}}, false, false, false},
        {"oral examination", {{in, "2330011"}}, true, false, false},
        {"brushing 2338610", {{in, "2338610"}}, false, true, false},
        {"brushing 2338611", {{in, "2338611"}}, false, true, false},
        {"fluoride 2377020", {{in, "2377020"}}, false, false, true},
        {"fluoride 2377021", {{in, "2377021"}}, false, false, true},
        {"another code", {{in, "2330012"}}, false, false, false},
        {"dental record without hn", {{in, "2330011", false}}, false, false, false},
        {"all three on one visit day", {{in, "2330011"}, {in, "2338610"}, {in, "2377021"}}, true, true, true},
        // the qualifying record comes after others, so a row picked from the group would lose it
        {"service among other visits",
         {{out, "2330011"}, {in, {}}, {in, "2330012"}, {out, "2377020"}, {in, "2377020"}},
         false,
         false,
         true},
        {"oral examination among other visits",
         {{in, "2330012"}, {out, "2330011"}, {in, "2330011"}},
         true,
         false,
         false},
        {"brushing among other visits", {{in, "2330012"}, {in, {}}, {in, "2338611"}}, false, true, false},
        {"only outside the window", {{out, "2330011"}, {out, "2338611"}, {out, "2377021"}}, false, false, false},
    };
}

TEST_F(DentalCoverage, AgeGroupServicesCountWithinTheFiscalYear)
{
    // out is the day before the fiscal year, so the "only outside the window" case tests the lower
    // edge.
    QList<Coverage> cases = commonCases(QStringLiteral("2017-02-14"), QStringLiteral("2016-09-30"));
    cases += {
        {"first day of the fiscal year", {{QStringLiteral("2016-10-01"), "2330011"}}, true, false, false},
        {"last day of the fiscal year", {{QStringLiteral("2017-09-30"), "2338610"}}, false, true, false},
        {"day before the fiscal year", {{QStringLiteral("2016-09-30"), "2330011"}}, false, false, false},
        {"day after the fiscal year", {{QStringLiteral("2017-10-01"), "2377020"}}, false, false, false},
    };
    // At the fiscal-year start these births give ages 0, 4 and 8, one inside each window.
    const struct {
        report::ReportDef member;
        const char* birth;
    } members[] = {
        {catalog::builtInReport(QStringLiteral("dental-0-2")), "2016-03-01"},
        {catalog::builtInReport(QStringLiteral("dental-3-5")), "2012-03-01"},
        {catalog::builtInReport(QStringLiteral("dental-6-12")), "2008-03-01"},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.member.cliName.toStdString());
        expectCoverage(m.member, cases, QString::fromLatin1(m.birth), false);
    }
}

TEST_F(DentalCoverage, FirstGradeServicesCountWithinTheSchoolYear)
{
    // out falls inside the fiscal year but after the school year, whose edges the cases below set
    // from the first of May to the end of March.
    QList<Coverage> cases = commonCases(QStringLiteral("2016-12-01"), QStringLiteral("2017-06-01"));
    cases += {
        {"first day of the school year", {{QStringLiteral("2016-05-01"), "2330011"}}, true, false, false},
        {"last day of the school year", {{QStringLiteral("2017-03-31"), "2377021"}}, false, false, true},
        {"day before the school year", {{QStringLiteral("2016-04-30"), "2330011"}}, false, false, false},
        {"day after the school year", {{QStringLiteral("2017-04-01"), "2338611"}}, false, false, false},
        {"fiscal year but not school year", {{QStringLiteral("2017-09-30"), "2330011"}}, false, false, false},
    };
    // Pupil records are added because the first-grade report selects by school class and not by
    // age.
    expectCoverage(catalog::builtInReport(QStringLiteral("dental-grade1")), cases, QStringLiteral("2010-06-01"), true);
}

// ---- one row per identity number ----

TEST_F(DentalCoverage, TwoPersonsWithOneIdentityNumberGiveOneRow)
{
    // in each age group: two persons, one number, a service each; both land on the one row
    const struct {
        // Births chosen so that each person lands in that report's window.
        report::ReportDef member;
        const char* birth;
    } members[] = {
        {catalog::builtInReport(QStringLiteral("dental-0-2")), "2016-01-01"},
        {catalog::builtInReport(QStringLiteral("dental-3-5")), "2012-03-01"},
        {catalog::builtInReport(QStringLiteral("dental-6-12")), "2008-03-01"},
    };
    // The two persons get hn H1 and H2, so each service belongs to a different person, yet one
    // merged row must show both.
    for (const auto& m : members) {
        SCOPED_TRACE(m.member.cliName.toStdString());
        Clinic clinic;
        clinic.person(QStringLiteral("1100000000001"), QString::fromLatin1(m.birth));
        clinic.visit(QStringLiteral("2017-01-10"), QStringLiteral("2330011"));
        clinic.person(QStringLiteral("1100000000001"), QString::fromLatin1(m.birth));
        clinic.visit(QStringLiteral("2017-01-10"), QStringLiteral("2377020"));
        const Result r = run(clinic, m.member);
        EXPECT_EQ(r.rowCount, 1);
        EXPECT_EQ(r.byCid.value(QStringLiteral("1100000000001")).oral, kGot);
        EXPECT_EQ(r.byCid.value(QStringLiteral("1100000000001")).fluoride, kGot);
    }

    // a pupil twice over: two persons, and two qualifying records of one of them
    Clinic clinic;
    // Two class-4 records for one person would double a joined row; the report must still give one
    // row for the number.
    clinic.person(QStringLiteral("1100000000002"), QStringLiteral("2010-06-01"));
    clinic.pupil(clinic.lastPerson(), 4, QStringLiteral("N"));
    clinic.pupil(clinic.lastPerson(), 4, QStringLiteral("N"));
    clinic.visit(QStringLiteral("2016-12-01"), QStringLiteral("2330011"));
    clinic.person(QStringLiteral("1100000000002"), QStringLiteral("2010-06-01"));
    clinic.pupil(clinic.lastPerson(), 4, QStringLiteral("N"));
    clinic.visit(QStringLiteral("2016-12-01"), QStringLiteral("2377020"));
    const Result pupils = run(clinic, catalog::builtInReport(QStringLiteral("dental-grade1")));
    EXPECT_EQ(pupils.rowCount, 1);
    EXPECT_EQ(pupils.byCid.value(QStringLiteral("1100000000002")).oral, kGot);
    EXPECT_EQ(pupils.byCid.value(QStringLiteral("1100000000002")).fluoride, kGot);
}

// ---- who is listed in the first-grade window ----

struct PupilCase {
    const char* cid;
    int discharge, regist;
    // Each pair becomes one pupil() call; an empty list means the person has no school record.
    QList<std::pair<int, QString>> records;   // school class, discharge (null: none)
    bool listed;
};

TEST_F(DentalCoverage, FirstGradeTakesUndischargedFirstGradersWhateverTheirHouseRegistration)
{
    const QString no = QStringLiteral("N"), yes = QStringLiteral("Y");
    // Registration type does not matter here (p2 and p3 are listed); a "" discharge lists (p4) but
    // a null one does not (p8); one undischarged class-4 record is enough (p11).
    const QList<PupilCase> cases = {
        {"p1", 9, 1, {{4, no}}, true},
        {"p2", 9, 2, {{4, no}}, true},
        {"p3", 9, 4, {{4, no}}, true},
        {"p4", 9, 5, {{4, QStringLiteral("")}}, true},
        {"p5", 1, 1, {{4, no}}, false},
        {"p6", 2, 3, {{4, no}}, false},
        {"p7", 9, 1, {{4, yes}}, false},
        {"p8", 9, 1, {{4, QString()}}, false},
        {"p9", 9, 1, {{3, no}}, false},
        {"p10", 9, 1, {}, false},
        {"p11", 9, 1, {{4, yes}, {4, no}}, true},
        {"p12", 9, 1, {{5, no}, {4, yes}}, false},
    };
    Clinic clinic;
    QStringList expected;
    for (const PupilCase& c : cases) {
        // One birth for all, since age plays no part in who is listed.
        clinic.person(QString::fromLatin1(c.cid), QStringLiteral("2010-06-01"), c.discharge, c.regist);
        for (const auto& [schoolClass, discharge] : c.records)
            clinic.pupil(clinic.lastPerson(), schoolClass, discharge);
        if (c.listed)
            expected << QString::fromLatin1(c.cid);
    }
    const Result r = run(clinic, catalog::builtInReport(QStringLiteral("dental-grade1")));
    QStringList listed = r.byCid.keys();
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(r.rowCount, expected.size());
}

// b1, born 2010-10-02, is 5 at 2016-10-01 and b2 is 6; b3 at 26 is still listed, so age does not
// filter.
TEST_F(DentalCoverage, FirstGradeShowsTheAgeToTheFiscalYearStartAndSelectsNoneByIt)
{
    const struct {
        const char* cid;
        const char* birth;
        // An invalid QVariant means the age column is expected to be SQL NULL.
        QVariant age;
    } cases[] = {
        {"b1", "2010-10-02", 5},
        {"b2", "2010-10-01", 6},
        {"b3", "1990-01-01", 26},
        {"b4", nullptr, QVariant()},
    };
    Clinic clinic;
    for (const auto& c : cases) {
        clinic.person(QString::fromLatin1(c.cid), c.birth ? QString::fromLatin1(c.birth) : QString());
        clinic.pupil(clinic.lastPerson(), 4, QStringLiteral("N"));
    }
    const Result r = run(clinic, catalog::builtInReport(QStringLiteral("dental-grade1")));
    // All four pupils must be listed whatever their birth, including b4 with none.
    ASSERT_EQ(r.rowCount, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cid);
        const QVariant age = r.byCid.value(QString::fromLatin1(c.cid)).age;
        // Validity is compared first, since a null age has no number to compare.
        EXPECT_EQ(age.isValid(), c.age.isValid());
        if (c.age.isValid()) {
            EXPECT_EQ(age.toLongLong(), c.age.toLongLong());
        }
    }
}

}   // namespace
