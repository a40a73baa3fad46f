// The demo clinic: generated and loaded by the real generator into a fresh database, then
// checked for what every window needs to show rows, for consistency, and for repeatability.
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "support/test_db.h"
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Y = 2024: fiscal year 2023-10-01..2024-09-30, school year 2023-05-01..2024-03-31.
const QString kToday = QStringLiteral("2024-11-15");
// Matches kToday, so date(now()) in the queries is the same day the generator was given with
// --today.
const QString kNow = QStringLiteral("2024-11-15 10:00:00");

// exitCode stays -1 whenever the generator did not run or did not exit normally.
struct Outcome {
    int exitCode = -1;
    QString errors;
};

// Runs the built generator binary with the given arguments and waits up to 240000 ms, four
// minutes.
Outcome generator(const QStringList& args)
{
    const QString program = QStringLiteral(MIDRAS_BINARY_DIR "/midras-demo-data");
    // Reports a binary that is not built as its own error instead of a failed start.
    if (!QFileInfo(program).isExecutable())
        return {-1, program + QStringLiteral(" is not built")};
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(240000))
        return {-1, QStringLiteral("generator did not finish")};
    // A crash gives -1 even if the process left a code, and stderr is kept so failed assertions
    // can print it.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// Small scale, a chosen seed and a fixed today, loaded into this clinic's database through the
// admin account on the test server.
QStringList loadArgs(const testdb::ClinicDb& db, const QString& seed)
{
    return {QStringLiteral("--scale"),
            QStringLiteral("small"),
            QStringLiteral("--seed"),
            seed,
            QStringLiteral("--today"),
            kToday,
            QStringLiteral("--load"),
            QStringLiteral("--database"),
            db.name(),
            QStringLiteral("--host"),
            testdb::host(),
            QStringLiteral("--port"),
            QString::number(testdb::port()),
            QStringLiteral("--user"),
            testdb::adminUser()};
}

// Gives -1 when the result has no rows, so a query that returns nothing fails even the cases whose
// lower bound is 0.
qlonglong scalar(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    q.setSql(sql);
    q.open();
    return q.recordCount() ? q.value(0, 0).toLongLong() : -1;
}

// CHECKSUM TABLE returns one row per named table with the checksum in column 1, so the joined
// string covers all twelve tables in this order.
QString checksums(db::Connection& c)
{
    db::Query q(&c);
    q.setSql(QStringLiteral("CHECKSUM TABLE person, patient, house, village, person_death, person_anc, "
                            "village_student, doctor, ovst, vn_stat, ovstdiag, dtmain"));
    q.open();
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out << q.value(r, 1).toString();
    return out.join(QLatin1Char(' '));
}

// The filter the residents cases, screening and dental counts use; it needs the person table
// aliased as p.
const char* const kResident = "p.person_discharge_id = 9 AND p.house_regist_type_id IN (1,3)";
// A title that does not match the sex in either direction; the columns are unqualified, so the
// same text works on person and on patient.
const char* const kTitleMismatch = "((sex = '1' AND (pname LIKE '%นาง%' OR pname LIKE '%น.ส%' OR pname LIKE '%ด.ญ%'))"
                                   " OR (sex = '2' AND (pname LIKE '%นาย%' OR pname LIKE '%ด.ช%')))";
// With now at 2024-11-15, left(now(),4) is 2024, so this gives the range 2023-10-01 to 2024-09-30.
const char* const kFiscalYear = "concat(left(now(),4)-1,'-10-01') AND concat(left(now(),4),'-09-30')";
// Age in whole years on the first day of that fiscal year, 2023-10-01 for the pinned clock.
const char* const kAge = "timestampdiff(year, p.birthdate, concat(left(now(),4)-1,'-10-01'))";
const char* const kChildServices = "('2330011','2338610','2338611','2377020','2377021')";
// the fiscal year that holds kToday, so far: what the date-ranged checks read by default
const char* const kFiscalYearSoFar = "'2024-10-01' AND '2024-11-15'";
// 13 digits whose last is the check digit of the first twelve (weights 13 down to 2)
const char* const kThaiCid =
    "(cid REGEXP '^[0-9]{13}$' AND (11 - (13 * mid(cid,1,1) + 12 * mid(cid,2,1) + 11 * mid(cid,3,1) "
    "+ 10 * mid(cid,4,1) + 9 * mid(cid,5,1) + 8 * mid(cid,6,1) + 7 * mid(cid,7,1) + 6 * mid(cid,8,1) "
    "+ 5 * mid(cid,9,1) + 4 * mid(cid,10,1) + 3 * mid(cid,11,1) + 2 * mid(cid,12,1)) % 11) % 10 = mid(cid,13,1))";
// Passes a letter, two digits and up to two more letters or digits, in capitals: 'J189' passes,
// 'j189' fails the binary comparison with UPPER, and 'J18.9' fails the pattern.
const char* const kIcd10Shape =
    "(icd10 REGEXP '^[A-Za-z][0-9]{2}[A-Za-z0-9]{0,2}$' AND CAST(icd10 AS BINARY) = CAST(UPPER(icd10) AS BINARY))";

// Counts residents aged lo to hi at the start of the fiscal year who have, or with withService
// false have not, a visit in that year with one of kChildServices.
QString dentalCovered(int lo, int hi, bool withService)
{
    const QString served =
        QStringLiteral("EXISTS (SELECT 1 FROM ovst o JOIN dtmain d ON d.vn = o.vn WHERE o.hn = p.patient_hn "
                       "AND d.icd9 IN %1 AND o.vstdate BETWEEN %2)")
            .arg(kChildServices, kFiscalYear);
    // Qt's arg fills the lowest remaining placeholder each time: kResident and kAge go into %1 and
    // %2, lo into %3, hi into %4, and then "" or "NOT " is placed in front of the EXISTS.
    return QStringLiteral("SELECT COUNT(*) FROM person p WHERE %1 AND %2 BETWEEN %3 AND %4 AND %5%6")
        .arg(kResident, kAge)
        .arg(lo)
        .arg(hi)
        .arg(withService ? "" : "NOT ", served);
}

// Residents who reach the given age in months from 2023-09-30 to 2024-09-30 under the pinned
// clock; with months 9, that is birth dates about nine months before those days.
QString screening(int months)
{
    return QStringLiteral("SELECT COUNT(*) FROM person p WHERE %1 AND DATE_ADD(p.birthdate, INTERVAL %2 MONTH) "
                          "BETWEEN concat(left(now(),4)-1,'-09-30') AND concat(left(now(),4),'-09-30')")
        .arg(kResident)
        .arg(months);
}

QString auditRange(const char* from, const char* to)
{
    // The window is fixed at 2016-10-01 to 2017-09-30 and does not follow kToday; codes are
    // compared as strings, and only principal diagnoses, diagtype '1', are counted.
    return QStringLiteral("SELECT COUNT(DISTINCT hn) FROM ovstdiag WHERE vstdate BETWEEN '2016-10-01' AND "
                          "'2017-09-30' AND diagtype = '1' AND icd10 BETWEEN '%1' AND '%2'")
        .arg(from, to);
}

class DemoData : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(testdb::serverAvailable()) << "test server not running"; }
};

// Seed 7 with the clock pinned to kNow, so the date-relative counts match the generator's today.
TEST_F(DemoData, EveryCheckFindsRowsAndTheTablesHangTogether)
{
    testdb::ClinicDb clinic;
    const Outcome run = generator(loadArgs(clinic, QStringLiteral("7")));
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    auto c = clinic.connection(kNow);

    // The bounds are inclusive: equal bounds pin an exact count, and 0 to 0 means no row may
    // exist.
    struct Case {
        const char* what;
        QString sql;
        qlonglong atLeast;
        qlonglong atMost;
    };
    // Used as the upper bound of cases that only need a minimum.
    const qlonglong any = std::numeric_limits<qlonglong>::max();
    // The multi-argument arg() fills its placeholders in one pass, so the % signs inside
    // kTitleMismatch's LIKE patterns are not read as placeholders.
    const std::vector<Case> cases = {
        {"population: a few thousand", QStringLiteral("SELECT COUNT(*) FROM person"), 3000, 3000},
        {"residents", QStringLiteral("SELECT COUNT(*) FROM person p WHERE %1").arg(kResident), 1500, any},
        {"non-residents", QStringLiteral("SELECT COUNT(*) FROM person p WHERE NOT (%1)").arg(kResident), 100, any},
        {"screening target at 9 months", screening(9), 1, any},
        {"screening target at 18 months", screening(18), 1, any},
        {"screening target at 30 months", screening(30), 1, any},
        {"screening target at 42 months", screening(42), 1, any},
        {"Thai identity numbers beginning with 0",
         QStringLiteral("SELECT COUNT(*) FROM person WHERE cid LIKE '0%' AND nationality = '99'"), 3, 30},
        {"foreigners' identity numbers beginning with 0 (not an error)",
         QStringLiteral("SELECT COUNT(*) FROM person WHERE cid LIKE '0%' AND nationality <> '99'"), 1, any},
        {"resident titles against the sex",
         QStringLiteral("SELECT COUNT(*) FROM person p WHERE %1 AND %2").arg(kResident, kTitleMismatch), 3, 30},
        {"patient titles against the sex",
         QStringLiteral("SELECT COUNT(*) FROM patient WHERE death <> 'Y' AND %1").arg(kTitleMismatch), 3, 60},
        {"monks", QStringLiteral("SELECT COUNT(*) FROM person WHERE pname LIKE '%พระ%'"), 5, any},
        {"monks with a lay marital status",
         QStringLiteral("SELECT COUNT(*) FROM person WHERE pname LIKE '%พระ%' AND marrystatus <> '6'"), 3, 30},
        {"active providers", QStringLiteral("SELECT COUNT(*) FROM doctor WHERE active = 'Y'"), 2, any},
        {"inactive providers", QStringLiteral("SELECT COUNT(*) FROM doctor WHERE active = 'N'"), 1, any},
        {"deaths of residents still counted as living",
         QStringLiteral("SELECT COUNT(*) FROM person p JOIN person_death d ON d.person_id = p.person_id "
                        "WHERE %1 AND p.death <> 'Y'")
             .arg(kResident),
         3, 30},
        {"visits after the day of death in the current year",
         QStringLiteral("SELECT COUNT(DISTINCT p.cid) FROM patient p JOIN vn_stat v ON v.cid = p.cid "
                        "WHERE p.deathday <> '' AND v.vstdate > p.deathday "
                        "AND v.vstdate BETWEEN concat(left(now(),4),'-01-01') AND date(now())"),
         3, 30},
        {"deliveries still marked undelivered",
         QStringLiteral("SELECT COUNT(*) FROM person p JOIN person_anc a ON a.person_id = p.person_id "
                        "WHERE a.labor_date IS NOT NULL AND a.labor_status_id = 1 AND a.discharge <> 'Y'"),
         3, 30},
        {"current pregnancies", QStringLiteral("SELECT COUNT(*) FROM person_anc WHERE labor_date IS NULL"), 1, any},
        {"children 0-2 with a dental service", dentalCovered(0, 2, true), 5, any},
        {"children 0-2 without", dentalCovered(0, 2, false), 5, any},
        {"children 3-5 with a dental service", dentalCovered(3, 5, true), 5, any},
        {"children 3-5 without", dentalCovered(3, 5, false), 5, any},
        {"children 6-12 with a dental service", dentalCovered(6, 12, true), 5, any},
        {"children 6-12 without", dentalCovered(6, 12, false), 5, any},
        {"first-grade pupils with a service in the school year",
         QStringLiteral(
             "SELECT COUNT(DISTINCT p.cid) FROM person p JOIN village_student s ON s.person_id = p.person_id "
             "JOIN ovst o ON o.hn = p.patient_hn JOIN dtmain d ON d.vn = o.vn "
             "WHERE p.person_discharge_id = 9 AND s.discharge <> 'Y' AND s.village_school_class_id = 4 "
             "AND d.icd9 IN %1 AND o.vstdate BETWEEN concat(left(now(),4)-1,'-05-01') "
             "AND concat(left(now(),4),'-03-31')")
             .arg(kChildServices),
         3, any},
        {"audit A00-B99", auditRange("A00", "B99"), 20, any},
        {"audit V01-Y98", auditRange("V01", "Y98"), 5, any},
        {"audit S00-T98", auditRange("S00", "T98"), 20, any},
        {"audit K03-K93", auditRange("K03", "K93"), 20, any},
        {"audit J00-J99", auditRange("J00", "J99"), 20, any},
        {"audit G00-G99", auditRange("G00", "G99"), 10, any},
        {"audit N00-N99", auditRange("N00", "N99"), 20, any},
        {"visits in the current fiscal year",
         QStringLiteral("SELECT COUNT(*) FROM ovst WHERE vstdate BETWEEN %1").arg(kFiscalYear), 1000, any},
        // consistency: the joins the windows make must find their partners
        {"persons whose patient is missing",
         QStringLiteral("SELECT COUNT(*) FROM person p LEFT JOIN patient t ON t.hn = p.patient_hn "
                        "WHERE TRIM(p.patient_hn) <> '' AND t.hn IS NULL"),
         0, 0},
        // as registers keep them: HNs left empty or blank, and a patient saved without one
        {"persons with an empty or blank HN", QStringLiteral("SELECT COUNT(*) FROM person WHERE TRIM(patient_hn) = ''"),
         2, 10},
        {"patients without an HN", QStringLiteral("SELECT COUNT(*) FROM patient WHERE hn = ''"), 1, 1},
        // deaths known only to the year or the month, loaded as they are (not as 0000-00-00)
        {"deaths known only to the year or the month",
         QStringLiteral(
             "SELECT COUNT(*) FROM person_death WHERE death_date + 0 >= 10000 AND (death_date + 0) % 100 = 0"),
         2, 30},
        {"deaths known only to the year",
         QStringLiteral("SELECT COUNT(*) FROM person_death WHERE death_date + 0 >= 10000 "
                        "AND (death_date + 0) % 10000 = 0"),
         1, 30},
        {"deaths dated 0000-00-00", QStringLiteral("SELECT COUNT(*) FROM person_death WHERE death_date + 0 = 0"), 0, 0},
        {"persons whose patient has another cid (planted: two digits swapped)",
         QStringLiteral("SELECT COUNT(*) FROM person p JOIN patient t ON t.hn = p.patient_hn WHERE t.cid <> p.cid"), 2,
         30},
        {"persons whose patient has another birth date (planted: a year off)",
         QStringLiteral("SELECT COUNT(*) FROM person p JOIN patient t ON t.hn = p.patient_hn "
                        "WHERE t.birthday <> p.birthdate"),
         2, 30},
        {"Thai identity numbers not of 13 digits or failing the check digit",
         QStringLiteral("SELECT COUNT(*) FROM person WHERE nationality = '99' AND NOT %1").arg(kThaiCid), 3, 30},
        {"identity numbers on more than one living resident",
         QStringLiteral("SELECT COUNT(*) FROM person p JOIN (SELECT cid FROM person WHERE person_discharge_id = 9 "
                        "GROUP BY cid HAVING COUNT(*) > 1) s ON s.cid = p.cid WHERE p.person_discharge_id = 9"),
         4, 30},
        {"persons born after today", QStringLiteral("SELECT COUNT(*) FROM person WHERE birthdate > date(now())"), 2,
         30},
        {"persons born after their day of death",
         QStringLiteral("SELECT COUNT(DISTINCT p.person_id) FROM person p JOIN person_death d "
                        "ON d.person_id = p.person_id WHERE p.birthdate > d.death_date"),
         2, 30},
        {"visits without a summary, or with another hn or date",
         QStringLiteral("SELECT COUNT(*) FROM ovst o LEFT JOIN vn_stat v ON v.vn = o.vn "
                        "WHERE v.vn IS NULL OR v.hn <> o.hn OR v.vstdate <> o.vstdate"),
         0, 0},
        {"visit summaries whose cid is not the patient's",
         QStringLiteral("SELECT COUNT(*) FROM vn_stat v JOIN patient t ON t.hn = v.hn WHERE t.cid <> v.cid"), 0, 0},
        {"diagnoses or dental records without their visit",
         QStringLiteral("SELECT (SELECT COUNT(*) FROM ovstdiag x LEFT JOIN ovst o ON o.vn = x.vn WHERE o.vn IS NULL "
                        "OR o.hn <> x.hn OR o.vstdate <> x.vstdate) + (SELECT COUNT(*) FROM dtmain x "
                        "LEFT JOIN ovst o ON o.vn = x.vn WHERE o.vn IS NULL OR o.hn <> x.hn)"),
         0, 0},
        {"visits with more than one principal diagnosis",
         QStringLiteral("SELECT COUNT(*) FROM (SELECT vn FROM ovstdiag WHERE diagtype = '1' GROUP BY vn "
                        "HAVING COUNT(*) > 1) t"),
         0, 0},
        {"visits without a principal diagnosis before the fiscal year so far",
         QStringLiteral("SELECT COUNT(*) FROM ovst o LEFT JOIN ovstdiag x ON x.vn = o.vn AND x.diagtype = '1' "
                        "WHERE x.vn IS NULL AND o.vstdate < '2024-10-01'"),
         0, 0},
        {"visits of the fiscal year so far without a principal diagnosis",
         QStringLiteral("SELECT COUNT(*) FROM ovst o LEFT JOIN ovstdiag x ON x.vn = o.vn AND x.diagtype = '1' "
                        "WHERE x.vn IS NULL AND o.vstdate BETWEEN %1")
             .arg(kFiscalYearSoFar),
         3, 30},
        {"diagnosis codes out of shape before the fiscal year so far",
         QStringLiteral("SELECT COUNT(*) FROM ovstdiag WHERE vstdate < '2024-10-01' AND NOT %1").arg(kIcd10Shape), 0,
         0},
        {"diagnosis codes out of shape in the fiscal year so far",
         QStringLiteral("SELECT COUNT(*) FROM ovstdiag WHERE vstdate BETWEEN %1 AND NOT %2")
             .arg(kFiscalYearSoFar, kIcd10Shape),
         3, 30},
        {"visits outside 2015-10-01 .. today",
         QStringLiteral("SELECT COUNT(*) FROM ovst WHERE vstdate < '2015-10-01' OR vstdate > date(now())"), 0, 0},
        {"visits after death other than the planted ones of this year",
         QStringLiteral("SELECT COUNT(*) FROM patient t JOIN ovst o ON o.hn = t.hn WHERE t.death = 'Y' "
                        "AND o.vstdate > t.deathday AND t.deathday < concat(left(now(),4)-1,'-06-01')"),
         0, 0},
        {"visits before birth",
         QStringLiteral("SELECT COUNT(*) FROM patient t JOIN ovst o ON o.hn = t.hn WHERE o.vstdate < t.birthday"), 0,
         0},
        {"code values without a row in their code table",
         QStringLiteral(
             "SELECT COUNT(*) FROM person p LEFT JOIN sex s ON s.code = p.sex "
             "LEFT JOIN nationality n ON n.nationality = p.nationality "
             "LEFT JOIN occupation o ON o.occupation = p.occupation LEFT JOIN religion r ON r.religion = p.religion "
             "LEFT JOIN education e ON e.education = p.education LEFT JOIN marrystatus m ON m.code = p.marrystatus "
             "LEFT JOIN village v ON v.village_id = p.village_id LEFT JOIN house h ON h.house_id = p.house_id "
             "LEFT JOIN thaiaddress a ON a.addressid = v.address_id "
             "WHERE s.code IS NULL OR n.nationality IS NULL OR o.occupation IS NULL OR r.religion IS NULL "
             "OR e.education IS NULL OR m.code IS NULL OR h.house_id IS NULL OR a.addressid IS NULL"),
         0, 0},
    };
    // EXPECT rather than ASSERT, so one failing count does not hide the rest, and each message
    // names its case.
    for (const Case& k : cases) {
        const qlonglong n = scalar(*c, k.sql);
        EXPECT_GE(n, k.atLeast) << k.what;
        EXPECT_LE(n, k.atMost) << k.what;
    }
    // Thai survives the trip: TIS-620 on disk, read back as the same text
    EXPECT_GT(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM person WHERE pname = 'นางสาว'")), 0);
    // length() counts bytes and char_length() counts characters, so a difference of 0 means one
    // byte for each character.
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT length(full_name) - char_length(full_name) FROM thaiaddress LIMIT 1")),
              0)
        << "one byte a character in tis620";
}

TEST_F(DemoData, SameSeedSameClinicOtherSeedAnother)
{
    testdb::ClinicDb first, second, third;
    // Seeds 3 and 3 must give the same clinic and seed 4 another; each database is loaded before
    // any checksum is read.
    for (auto [db, seed] : {std::pair{&first, "3"}, std::pair{&second, "3"}, std::pair{&third, "4"}}) {
        const Outcome run = generator(loadArgs(*db, QString::fromLatin1(seed)));
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    }
    // Each temporary connection lives until the end of its full expression, long enough for
    // checksums to read through it.
    const QString a = checksums(*first.connection()), b = checksums(*second.connection()),
                  c = checksums(*third.connection());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(DemoData, RefusesToLoadOverDataAndLosesNothing)
{
    testdb::ClinicDb clinic;
    // One existing person row is enough for the generator to refuse the load.
    clinic.exec(QStringLiteral("INSERT INTO person (person_id, fname) VALUES (1, 'สมชาย')"));
    const Outcome run = generator(loadArgs(clinic, QStringLiteral("1")));
    // Exit code 1 with the table named, and neither the existing person nor any visit changed.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("already holds rows in person"))) << run.errors.toStdString();
    auto c = clinic.connection();
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM person")), 1);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM ovst")), 0);

    // With --replace the same load succeeds, and the 3000 persons match the small scale's
    // population case above.
    const Outcome replaced = generator(loadArgs(clinic, QStringLiteral("1")) << QStringLiteral("--replace"));
    ASSERT_EQ(replaced.exitCode, 0) << replaced.errors.toStdString();
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM person")), 3000);
}

TEST_F(DemoData, BadArgumentsAreNamed)
{
    struct Case {
        QStringList args;
        const char* message;
    };
    // Each bad argument is refused before anything is loaded; 50 is refused with the same message
    // as an unknown word, and no arguments at all asks for --out or --load.
    const std::vector<Case> cases = {
        {{"--scale", "huge", "--out", "x"}, "--scale must be small, large or a number"},
        {{"--scale", "50", "--out", "x"}, "--scale must be small, large or a number"},
        {{"--today", "2017-13-01", "--out", "x"}, "--today must be a date"},
        {{"--seed", "abc", "--out", "x"}, "--seed must be a whole number"},
        {{"--load"}, "--load needs --database"},
        {{}, "give --out DIR, --load, or both"},
        {{"--frobnicate"}, "unknown argument \"--frobnicate\""},
    };
    for (const Case& k : cases) {
        const Outcome run = generator(k.args);
        // Every bad argument must give exit code 2, apart from the 1 of a refused load, and stderr
        // must contain the given message.
        EXPECT_EQ(run.exitCode, 2) << k.args.join(' ').toStdString();
        EXPECT_TRUE(run.errors.contains(QLatin1String(k.message))) << run.errors.toStdString();
    }
}

}   // namespace
