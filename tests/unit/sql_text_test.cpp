// A check file's statement is read as the server reads it before anything is sent: one SELECT
// that only reads, with the two dates as its only parameters.
#include "platform/db/sql_text.h"
#include <gtest/gtest.h>

namespace {

const QStringList Dates{QStringLiteral(":startdate"), QStringLiteral(":enddate")};

struct Case {
    const char* text;
    const char* problem;   // a part of the reason; nullptr: accepted
    qsizetype at = -1;   // where the reason points; -1: not checked
};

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
        {"DELETE FROM person", "DELETE: a check may only read", 0},
        {"update person set fname = 'x'", "UPDATE: a check may only read", 0},
        {"INSERT INTO person VALUES (1)", "INSERT: a check may only read", 0},
        {"CREATE TABLE t SELECT * FROM person", "CREATE: a check may only read", 0},
        {"DROP TABLE person", "DROP: a check may only read", 0},
        {"WITH p AS (SELECT 1) DELETE FROM person", "DELETE: a check may only read", 21},
        {"SELECT 1; DELETE FROM person", "more than one statement", 10},
        {"SELECT 1;\n;", "more than one statement", 10},
        {"SELECT 1; 'x'", "more than one statement", 10},
        {"SELECT * INTO OUTFILE '/tmp/x' FROM person", "INTO writes the rows elsewhere", 9},
        {"SELECT cid FROM person INTO @x", "INTO writes the rows elsewhere"},
        {"SELECT 1 /*! ; DROP TABLE person */", "/*! */ comment", 9},
        {"SELECT 1 /*M!100000 , 2 */", "/*! */ comment"},
        // one statement by default, two under NO_BACKSLASH_ESCAPES
        {"SELECT 'a\\' ; DROP TABLE person; -- '", "NO_BACKSLASH_ESCAPES", 7},
        {"SELECT 'never closed", "a quote is never closed", 7},
        {"SELECT 1 /* never closed", "a comment is never closed"},
        {"SELECT * FROM ovst WHERE vstdate >= :since", "unknown parameter :since", 36},
        {"", "no statement"},
        {"-- only a comment\n", "no statement"},
    };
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
