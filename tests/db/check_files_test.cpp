// A check the clinic writes as a file only ever reads: what would write is refused before
// anything is sent, and the server refuses it again should it get through.
#include "catalog/check_files.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "report/counting.h"
#include "report/report_pane.h"
#include "support/files.h"
#include "support/test_db.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::writeFile;

class CheckFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
        ASSERT_TRUE(folder.isValid());
        clinic = std::make_unique<testdb::ClinicDb>();
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex) VALUES "
                                    "(1,'3100000000011','นาย','สมชาย','ใจดี','1'),"
                                    "(2,'3100000000012','นาง','มาลี','มีสุข','2')"));
        connection = clinic->connection();
    }

    // The persons as they stand, and whether the table is there at all.
    QString persons()
    {
        db::Query q(connection.get());
        q.setSql(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(person_id, fname) ORDER BY person_id) FROM person"));
        q.open();
        return q.value(0, 0).toString();
    }

    QTemporaryDir folder;
    std::unique_ptr<testdb::ClinicDb> clinic;
    std::unique_ptr<db::Connection> connection;
};

}   // namespace

TEST_F(CheckFiles, AStatementThatWouldWriteIsRefusedNamingTheFileAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* statement;
        int line;   // where the reason points
        bool harmlessByDefault = false;   // two statements only under NO_BACKSLASH_ESCAPES
    };
    const Case cases[] = {
        {"delete", "DELETE FROM person", 3},
        {"update", "UPDATE person SET fname = 'x'", 3},
        {"insert", "INSERT INTO person (person_id) VALUES (3)", 3},
        {"create", "CREATE TABLE copy SELECT * FROM person", 3},
        {"drop", "DROP TABLE person", 3},
        {"second", "SELECT cid FROM person;\nDELETE FROM person", 4},
        {"hidden", "SELECT 'a\\' ; DELETE FROM person; -- '", 3, true},
    };
    const QString before = persons();
    ASSERT_EQ(before, QStringLiteral("1สมชาย,2มาลี"));
    for (const Case& c : cases)
        writeFile(folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".sql")),
                  QByteArray("-- title: ลองเขียน\n-- key: cid\n") + c.statement + "\n");

    const catalog::Catalog loaded = catalog::withCheckFiles({}, {folder.path()});
    EXPECT_TRUE(loaded.checks.isEmpty());
    ASSERT_EQ(loaded.problems.size(), std::size(cases));
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".sql"));
        const auto p = std::find_if(loaded.problems.begin(), loaded.problems.end(),
                                    [&](const catalog::FileProblem& x) { return x.path == path; });
        ASSERT_NE(p, loaded.problems.end()) << c.name;
        EXPECT_EQ(p->line, c.line) << c.name << ": " << p->text().toStdString();
        EXPECT_TRUE(p->text().startsWith(QDir::toNativeSeparators(path) + QLatin1Char(':'))) << p->text().toStdString();
    }

    // Should one get past the reading, the session it runs in refuses it all the same.
    for (const Case& c : cases) {
        if (c.harmlessByDefault)
            continue;
        db::Query q(connection.get());
        q.setReadOnly(true);
        q.setSql(QString::fromUtf8(c.statement));
        EXPECT_THROW(q.open(), db::DbError) << c.name;
    }
    EXPECT_EQ(persons(), before);
}

TEST_F(CheckFiles, TheSessionWritesAgainAfterAReadOnlyStatementAndStaysReadOnlyWhenMadeAgain)
{
    // an account that may write the clinic's tables: only the session's mode keeps a check from it
    clinic->grant(QStringLiteral("UPDATE, DELETE"), QStringLiteral("person"));
    db::Query check(connection.get());
    check.setReadOnly(true);
    check.setSql(QStringLiteral("SELECT cid FROM person"));
    check.open();
    EXPECT_EQ(check.recordCount(), 2);

    // the program's own writes (the audit sample) still work, several statements at once
    connection->execute(QStringLiteral("UPDATE person SET fname = 'เอ' WHERE person_id = 1; "
                                       "UPDATE person SET fname = 'บี' WHERE person_id = 2"));
    EXPECT_EQ(persons(), QStringLiteral("1เอ,2บี"));

    // the administrator ends the session: the next read-only statement runs on a new one, read-only too
    db::Query id(connection.get());
    id.setReadOnly(true);   // the session ends read-only
    id.setSql(QStringLiteral("SELECT CONNECTION_ID()"));
    id.open();
    clinic->exec(QStringLiteral("KILL %1").arg(id.value(0, 0).toLongLong()));
    db::Query write(connection.get());
    write.setReadOnly(true);
    write.setSql(QStringLiteral("DELETE FROM person"));
    const QString error = testdb::errorOf([&] { write.open(); });
    EXPECT_TRUE(error.contains(QStringLiteral("READ ONLY"))) << error.toStdString();
    EXPECT_EQ(persons(), QStringLiteral("1เอ,2บี"));
}

TEST_F(CheckFiles, DatesAreBoundAsEscapedValuesUnderEitherQuotingMode)
{
    const QString text = QStringLiteral("SELECT :startdate AS a, ':enddate' AS b, ':startdate and more' AS c");
    const QStringList names{QStringLiteral(":startdate"), QStringLiteral(":enddate")};
    const QStringList values{QStringLiteral("2026-10-01' OR '1'='1"), QStringLiteral("a\\'b")};
    for (const QString& mode : {QString(), QStringLiteral("NO_BACKSLASH_ESCAPES")}) {
        auto c = clinic->connection(QString());
        if (!mode.isEmpty())
            c->setInitStatement(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',%1')").arg(mode));
        db::Query q(c.get());
        q.setReadOnly(true);
        q.setSql(db::bindBareParameters(*c, text, names, values));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.value(0, 0).toString(), values[0]) << mode.toStdString();
        EXPECT_EQ(q.value(0, 1).toString(), values[1]) << mode.toStdString();
        EXPECT_EQ(q.value(0, 2).toString(), QStringLiteral(":startdate and more")) << mode.toStdString();
    }
}

TEST_F(CheckFiles, ErrorsOfAFileCheckNameTheFile)
{
    writeFile(folder.filePath(QStringLiteral("no-table.sql")), "-- title: ไม่มีตาราง\nSELECT * FROM no_such_table\n");
    writeFile(folder.filePath(QStringLiteral("no-key.sql")), "-- title: ไม่มีคีย์\n-- key: hn\nSELECT cid FROM person\n");
    writeFile(folder.filePath(QStringLiteral("dates.sql")),
              "-- title: ช่วงวันที่\n-- key: cid\nSELECT cid, :startdate AS since FROM person\n"
              "WHERE :enddate >= '2026-01-01'\n");
    const catalog::Catalog loaded = catalog::withCheckFiles({}, {folder.path()});
    ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.first().text().toStdString();
    ASSERT_EQ(loaded.checks.size(), 3);

    const report::CheckCount noTable =
        report::countRows(*connection, loaded.find(QStringLiteral("no-table"))->report, {});
    EXPECT_TRUE(noTable.error.startsWith(QDir::toNativeSeparators(folder.filePath(QStringLiteral("no-table.sql")))))
        << noTable.error.toStdString();
    EXPECT_TRUE(noTable.error.contains(QStringLiteral("no_such_table"))) << noTable.error.toStdString();

    const report::CheckCount noKey = report::countRows(*connection, loaded.find(QStringLiteral("no-key"))->report, {});
    EXPECT_TRUE(noKey.error.contains(QStringLiteral("no-key.sql: the key column hn is not among the columns")))
        << noKey.error.toStdString();

    const report::ReportDef& dated = loaded.find(QStringLiteral("dates"))->report;
    EXPECT_EQ(dated.parameters, (QStringList{QStringLiteral(":startdate"), QStringLiteral(":enddate")}));
    db::Query q(connection.get());
    report::openReport(q, dated, {QStringLiteral("2026-10-01"), QStringLiteral("2026-12-13")});
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.value(0, QStringLiteral("since")).toString(), QStringLiteral("2026-10-01"));
}
