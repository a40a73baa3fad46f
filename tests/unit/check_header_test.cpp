// The header of a statement file, as the program's own checks and the clinic's check files are
// read: the grid's columns, the kind, the values that keep their blanks, and each line it cannot
// use named with the reason.
#include "catalog/check_files.h"
#include "report/report_def.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test writes its text to sample.sql in the fixture's temporary folder and reads it back
// through catalog::readCheck.
class CheckHeader : public ::testing::Test {
protected:
    // Truncate makes each call replace the previous text, so one test may read several files in
    // turn. The origin defaults to Clinic, so only callers passing Program get the program's own
    // rules.
    catalog::ReadCheck read(const char* text, catalog::Origin origin = catalog::Origin::Clinic)
    {
        const QString path = dir.filePath(QStringLiteral("sample.sql"));
        QFile f(path);
        // EXPECT rather than ASSERT is used because gtest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        return catalog::readCheck(path, origin);
    }
    QTemporaryDir dir;
};

TEST_F(CheckHeader, ColumnLinesMakeTheGrid)
{
    // A column line is field | caption | width | options. "#" asks for a row-number column, and
    // quotes keep a trailing blank. A blank width leaves -1. lookup= takes list:key field:shown
    // field, and its list needs a lookup line naming a statement file.
    const catalog::ReadCheck r = read("-- title: \"ผู้ชาย \"\n"
                                      "-- kind: list\n"
                                      "-- column: # | ลำดับ\n"
                                      "-- column: cid | \"เลขบัตร \" | 105 | editable min=40 fixed\n"
                                      "-- column: sex | | | lookup=c_sex:cancer_sex_id:cancer_sex_name\n"
                                      "-- lookup: c_sex | c_sex.sql\n"
                                      "SELECT cid, sex FROM person\n");
    ASSERT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
    const report::ReportDef& def = r.check.report;
    EXPECT_EQ(def.title, QStringLiteral("ผู้ชาย "));
    EXPECT_EQ(r.check.kind, catalog::Kind::List);
    ASSERT_EQ(def.columns.size(), 3);
    EXPECT_TRUE(def.columns[0].rowNumber);
    EXPECT_EQ(def.columns[0].caption, QStringLiteral("ลำดับ"));
    // The row-number column is read-only without any option.
    EXPECT_TRUE(def.columns[0].readOnly);
    const table::ColumnDef& cid = def.columns[1];
    EXPECT_EQ(cid.field, QStringLiteral("cid"));
    EXPECT_EQ(cid.caption, QStringLiteral("เลขบัตร "));
    EXPECT_EQ(cid.width, 105);
    EXPECT_EQ(cid.minWidth, 40);
    // "editable" clears readOnly, "fixed" clears movable, and min=40 sets minWidth.
    EXPECT_FALSE(cid.readOnly);
    EXPECT_FALSE(cid.movable);
    const table::ColumnDef& sex = def.columns[2];
    EXPECT_TRUE(sex.caption.isEmpty());   // the header shows the field's name
    EXPECT_EQ(sex.width, -1);
    ASSERT_TRUE(sex.lookup.has_value());
    EXPECT_EQ(sex.lookup->listSource, QStringLiteral("c_sex"));
    EXPECT_EQ(sex.lookup->keyField, QStringLiteral("cancer_sex_id"));
    EXPECT_EQ(sex.lookup->listField, QStringLiteral("cancer_sex_name"));
    ASSERT_EQ(def.lookups.size(), 1);
    EXPECT_EQ(def.lookups[0].statement, QStringLiteral("c_sex.sql"));
    // a check file still runs read-only, its key asked of the result
    EXPECT_TRUE(def.readOnly());
}

TEST_F(CheckHeader, TheKindIsAFaultUnlessSaid)
{
    // With no kind line the check is a Fault. The expected query name check_sample matches this
    // file's base name, sample.
    const catalog::ReadCheck r = read("-- title: t\nSELECT 1 AS one\n");
    ASSERT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
    EXPECT_EQ(r.check.kind, catalog::Kind::Fault);
    EXPECT_EQ(r.check.report.queryName, QStringLiteral("check_sample"));
}

TEST_F(CheckHeader, ALineItCannotUseIsNamedWithItsReason)
{
    // line is the line number the reader is expected to report, and reason is a substring its
    // message must contain.
    struct Case {
        const char* text;
        int line;
        const char* reason;   // a part of it
    };
    const Case cases[] = {
        {"-- title: t\n-- column: cid | c | wide\nSELECT 1", 2, "ความกว้างของคอลัมน์ cid ไม่ใช่ตัวเลข: wide"},
        {"-- title: t\n-- column: cid | c | | bold\nSELECT 1", 2, "ไม่มี bold"},
        {"-- title: t\n-- column: cid | c | | min=x\nSELECT 1", 2, "ความกว้างน้อยที่สุด (min=) ของคอลัมน์ cid"},
        {"-- title: t\n-- column: cid | c | | lookup=a:b\nSELECT 1", 2, "lookup=<list>:<key field>:<shown field>"},
        {"-- title: t\n-- column:  | c\nSELECT 1", 2, "ต้องระบุชื่อฟิลด์"},
        {"-- title: t\n-- column: a | b | 1 | editable | more\nSELECT 1", 2, "field | caption | width | options"},
        {"-- title: t\n-- column: sex | c | | lookup=c_sex:a:b\nSELECT 1", 1,
         "คอลัมน์ sex อ้างถึงรายการ c_sex ซึ่งไม่มีบรรทัด lookup"},
        {"-- title: t\n-- lookup: c_sex\nSELECT 1", 2, "<list> | <statement file>"},
        {"-- title: t\n-- columns: a\n-- column: a\nSELECT 1", 1, "ให้เหลือแบบเดียว"},
        {"-- title: t\n-- kind: warning\nSELECT 1", 2, "fault หรือ list ไม่ใช่ warning"},
        {"-- title: t\n-- kind: list\n-- kind: list\nSELECT 1", 3, "มี kind สองบรรทัด"},
        // what only the program's own checks take
        {"-- title: t\n-- order: 3\nSELECT 1", 2, "order ใช้ได้เฉพาะรายการตรวจของโปรแกรมเอง"},
        {"-- title: t\n-- parameters: :startdate\nSELECT 1", 2, "parameters ใช้ได้เฉพาะรายการตรวจของโปรแกรมเอง"},
        {"-- title: t\n-- owntable: x\nSELECT 1", 2, "owntable ใช้ได้เฉพาะรายการตรวจของโปรแกรมเอง"},
    };
    // Every case is read with the default Clinic origin, which is why order, parameters and
    // owntable are refused.
    for (const Case& c : cases) {
        const catalog::ReadCheck r = read(c.text);
        EXPECT_EQ(r.problemLine, c.line) << c.text;
        EXPECT_TRUE(r.problem.contains(QString::fromUtf8(c.reason))) << c.text << " -> " << r.problem.toStdString();
    }
}

// The program's own statement goes to the server as written after its header, and takes its
// parameters and place from the header.
TEST_F(CheckHeader, TheProgramsOwnStatementIsSentAsWrittenAfterItsHeader)
{
    // The statement has a trailing comment on its select line, a comment line of its own and blank
    // lines at the end. The expected text keeps both comments and drops only the final blank
    // lines.
    const char* text = "-- title: t\n"
                       "-- key: hn\n"
                       "-- order: 7\n"
                       "-- parameters: :startdate, :enddate\n"
                       "select hn from ovst where vstdate between \":startdate\" and \":enddate\"  -- visits\n"
                       "-- a comment of the statement's own\n"
                       "order by hn\n\n";
    const catalog::ReadCheck r = read(text, catalog::Origin::Program);
    ASSERT_TRUE(r.problem.isEmpty()) << r.problem.toStdString();
    EXPECT_EQ(r.order, 7);
    const report::ReportDef& def = r.check.report;
    // A program check is not read-only, and its key goes to check.key, leaving the report's
    // keyField empty.
    EXPECT_FALSE(def.readOnly());
    EXPECT_TRUE(def.keyField.isEmpty());   // the count and the window ask nothing more of it
    EXPECT_EQ(r.check.key, QStringLiteral("hn"));
    EXPECT_EQ(def.parameters, QStringList({QStringLiteral(":startdate"), QStringLiteral(":enddate")}));
    EXPECT_EQ(report::statementText(def.statement),
              QStringLiteral("select hn from ovst where vstdate between \":startdate\" and \":enddate\"  -- visits\n"
                             "-- a comment of the statement's own\n"
                             "order by hn"));
    // without its place it is refused
    EXPECT_TRUE(read("-- title: t\nSELECT 1", catalog::Origin::Program).problem.contains(QStringLiteral("ไม่มี order")));
}

}   // namespace
