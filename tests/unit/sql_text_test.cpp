// A check file's statement is read as the server reads it before anything is sent: one SELECT
// that only reads, with the two dates as its only parameters.
#include "platform/db/sql_text.h"
#include <gtest/gtest.h>
#include <span>

namespace {

const QStringList Dates{QStringLiteral(":startdate"), QStringLiteral(":enddate")};

struct Case {
    const char* text;
    const char* problem;   // a part of the reason; nullptr: accepted
    qsizetype at = -1;   // where the reason points; -1: not checked
};

void expectReadings(std::span<const Case> cases)
{
    for (const Case& c : cases) {
        const db::ReadStatement r = db::readStatement(QString::fromUtf8(c.text), Dates);
        if (!c.problem) {
            EXPECT_TRUE(r.problem.isEmpty()) << c.text << " -> " << r.problem.toStdString();
            continue;
        }
        EXPECT_TRUE(r.problem.contains(QString::fromUtf8(c.problem))) << c.text << " -> " << r.problem.toStdString();
        if (c.at >= 0) {
            EXPECT_EQ(r.at, c.at) << c.text;
        }
    }
}

}   // namespace

TEST(ReadStatement, AcceptsOneSelectAndRefusesAnythingElse)
{
    const Case cases[] = {
        {"SELECT cid FROM person", nullptr},
        {"  select cid from person ;  -- done\n", nullptr},
        {"(SELECT 1) UNION (SELECT 2)", nullptr},
        {"WITH p AS (SELECT cid FROM person) SELECT * FROM p", nullptr},
        {"WITH RECURSIVE n (x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3) SELECT x FROM n", nullptr},
        {"SELECT 'a;b', `x;y`, \"DELETE\" FROM t # ; DROP TABLE t\n", nullptr},
        {"SELECT @n := 1", nullptr},
        {"SELECT '12:30', 'it''s'", nullptr},
        {"/* one */ SELECT 1 /*+ MAX_EXECUTION_TIME(1000) */", nullptr},
        {"SELECT 1 --1", nullptr},   // minus minus one, not a comment
        {"DELETE FROM person", "DELETE: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว", 0},
        {"update person set fname = 'x'", "UPDATE: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว", 0},
        {"INSERT INTO person VALUES (1)", "INSERT: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว", 0},
        {"CREATE TABLE t SELECT * FROM person", "CREATE: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว", 0},
        {"DROP TABLE person", "DROP: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว", 0},
        {"WITH p AS (SELECT 1) DELETE FROM person", "DELETE: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว", 21},
        {"SELECT 1; DELETE FROM person", "มีมากกว่าหนึ่งคำสั่ง", 10},
        {"SELECT 1;\n;", "มีมากกว่าหนึ่งคำสั่ง", 10},
        {"SELECT 1; 'x'", "มีมากกว่าหนึ่งคำสั่ง", 10},
        {"SELECT * INTO OUTFILE '/tmp/x' FROM person", "INTO เขียนแถวไปไว้ที่อื่น", 9},
        {"SELECT cid FROM person INTO @x", "INTO เขียนแถวไปไว้ที่อื่น"},
        {"SELECT 1 /*! ; DROP TABLE person */", "หมายเหตุ /*! */", 9},
        {"SELECT 1 /*M!100000 , 2 */", "หมายเหตุ /*! */"},
        // one statement by default, two under NO_BACKSLASH_ESCAPES
        {"SELECT 'a\\' ; DROP TABLE person; -- '", "NO_BACKSLASH_ESCAPES", 7},
        {"SELECT 'never closed", "เครื่องหมายคำพูดเปิดไว้แต่ไม่ได้ปิด", 7},
        {"SELECT 1 /* never closed", "ไม่มี */ ปิด"},
        {"SELECT * FROM ovst WHERE vstdate >= :since", "ไม่รู้จักพารามิเตอร์ :since", 36},
        {"", "ไม่มีคำสั่ง"},
        {"-- only a comment\n", "ไม่มีคำสั่ง"},
    };
    expectReadings(cases);
}

// The server ends a number where its digits do (1.5INTO is 1.5 then INTO) but reads digits
// before letters as one name (1abc): the words are cut as it cuts them, so INTO is found however
// it is written, and a name that only holds the letters is not taken for it.
TEST(ReadStatement, FindsIntoHoweverTheServerWouldCutIt)
{
    const Case cases[] = {
        {"SELECT 1.5INTO OUTFILE '/tmp/x'", "INTO เขียนแถว", 10},
        {"SELECT 1e1INTO DUMPFILE '/tmp/x'", "INTO เขียนแถว", 10},
        {"SELECT .5INTO OUTFILE '/tmp/x'", "INTO เขียนแถว", 9},
        {"SELECT 2.5e0INTO @v", "INTO เขียนแถว", 12},
        {"SELECT 1.INTO @v", "INTO เขียนแถว", 9},
        {"SELECT 1e+1INTO @v", "INTO เขียนแถว", 11},
        {"SELECT 1E-1into @v", "INTO เขียนแถว", 11},
        {"SELECT 0e1INTO @v", "INTO เขียนแถว", 10},
        {"SELECT 0x1F INTO @v", "INTO เขียนแถว"},
        {"SELECT x'1F'INTO @v", "INTO เขียนแถว", 12},
        {"SELECT b'01'INTO @v", "INTO เขียนแถว", 12},
        {"SELECT 'a'INTO @v", "INTO เขียนแถว", 10},
        {"SELECT `a`INTO @v", "INTO เขียนแถว", 10},
        {"SELECT \"a\"INTO @v", "INTO เขียนแถว", 10},
        {"SELECT (1)INTO @v", "INTO เขียนแถว", 10},
        {"SELECT \\NINTO @v", "INTO เขียนแถว", 9},   // \N is NULL
        {"SELECT 1/*x*/INTO @v", "INTO เขียนแถว", 13},
        {"SELECT 1/*+ hint */INTO @v", "INTO เขียนแถว", 19},
        {"SELECT 1#\nINTO @v", "INTO เขียนแถว", 10},
        {"SELECT 1 --\tx\nINTO @v", "INTO เขียนแถว", 14},
        // "--" before a character beyond ASCII is no comment to every character set
        {"SELECT 1 --\u00a0INTO OUTFILE '/tmp/x'", "INTO เขียนแถว", 12},
        {"SELECT 1 AS n\u00a0INTO OUTFILE '/tmp/x'", "INTO เขียนแถว", 14},
        {"SELECT 1 AS a\u3000INTO @v", "INTO เขียนแถว"},
        // a name the server reads whole after a dot (t.5INTO) is cut here all the same: refused
        {"SELECT t.5INTO @v FROM t", "INTO เขียนแถว"},
        {"SELECT 1.5e INTO @v", "เลขชี้กำลังของตัวเลขไม่มีหลัก", 7},
        // names that hold the letters, and quoted text, are not INTO
        {"SELECT 1 AS 1into, 2 AS 1eINTO, 3 AS 0x1gINTO, 4 AS 0b12INTO, 5 AS into_x, 6 AS $into FROM t", nullptr},
        {"SELECT 'INTO', `into`, \"into\" -- INTO\n", nullptr},
        {"SELECT 1e1, 1.5, .5, 1.e3, 0x1F, 0b101, x'1F', b'01', 1e+5, 1.5E-3, \\N, t.c FROM t", nullptr},
        {"SELECT 1 AS ชื่อ, 'ไทย' AS ข้อความ", nullptr},
        // a statement opens with SELECT, whatever stands before it
        {"5 SELECT 1", "5: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว"},
        {"\\N SELECT 1", "NULL: แฟ้มตรวจอ่านข้อมูลได้อย่างเดียว"},
    };
    expectReadings(cases);
}

// What outlives the statement on the program's session, or moves something on, is refused:
// named locks (the audit draw takes one), sequences, LAST_INSERT_ID with a value, row locks.
TEST(ReadStatement, RefusesWhatOutlivesTheStatement)
{
    const Case cases[] = {
        {"SELECT GET_LOCK('midras.result_audit_ruvo.hosxp_pcu', 0)", "GET_LOCK: ล็อกที่ตั้งชื่อ", 7},
        {"SELECT get_lock /* */ ('x', 0)", "GET_LOCK: ล็อกที่ตั้งชื่อ", 7},
        {"SELECT `GET_LOCK`('x', 0)", "GET_LOCK: ล็อกที่ตั้งชื่อ", 7},
        {"SELECT \"get_lock\"('x', 0)", "GET_LOCK: ล็อกที่ตั้งชื่อ", 7},   // a name under ANSI_QUOTES
        {"SELECT 1e1GET_LOCK('x', 0)", "GET_LOCK: ล็อกที่ตั้งชื่อ", 10},
        {"SELECT RELEASE_LOCK('x')", "RELEASE_LOCK: ล็อกที่ตั้งชื่อ"},
        {"SELECT RELEASE_ALL_LOCKS()", "RELEASE_ALL_LOCKS: ล็อกที่ตั้งชื่อ"},
        {"SELECT NEXTVAL(s)", "NEXTVAL เลื่อนค่าของ sequence"},
        {"SELECT SETVAL(s, 5)", "SETVAL เลื่อนค่าของ sequence"},
        {"SELECT NEXT VALUE FOR s", "NEXT VALUE FOR เลื่อนค่าของ sequence"},
        {"SELECT LAST_INSERT_ID(5)", "LAST_INSERT_ID ที่ใส่ค่า"},
        {"SELECT `last_insert_id` (5)", "LAST_INSERT_ID ที่ใส่ค่า"},
        {"SELECT cid FROM person FOR UPDATE", "FOR: แฟ้มตรวจต้องอ่านโดยไม่ล็อกแถว", 23},
        {"SELECT cid FROM person FOR SHARE", "FOR: แฟ้มตรวจต้องอ่านโดยไม่ล็อกแถว"},
        {"SELECT cid FROM person LOCK IN SHARE MODE", "LOCK: แฟ้มตรวจต้องอ่านโดยไม่ล็อกแถว"},
        {"WITH p AS (SELECT cid FROM person FOR UPDATE) SELECT * FROM p", "FOR: แฟ้มตรวจต้องอ่านโดยไม่ล็อกแถว"},
        // looking changes nothing; user variables are the program's own numbering, set by
        // each statement that reads them
        {"SELECT IS_FREE_LOCK('x'), IS_USED_LOCK('x'), LAST_INSERT_ID(), LASTVAL(s), @n := 1", nullptr},
        {"SELECT 'GET_LOCK', next_value FROM t", nullptr},
    };
    expectReadings(cases);
}

TEST(ReadStatement, TellsWhichDatesTheStatementTakes)
{
    struct Uses {
        const char* text;
        QStringList parameters;
    };
    const Uses cases[] = {
        {"SELECT 1", {}},
        {"SELECT * FROM ovst WHERE vstdate BETWEEN :startdate AND :enddate", Dates},
        {"SELECT * FROM ovst WHERE vstdate <= ':enddate'", {QStringLiteral(":enddate")}},
        // inside a longer text or a comment it is not a parameter
        {"SELECT 'from :startdate on' -- :enddate\n", {}},
    };
    for (const Uses& c : cases)
        EXPECT_EQ(db::readStatement(QString::fromUtf8(c.text), Dates).parameters, c.parameters) << c.text;
}
