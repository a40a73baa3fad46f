// A check the clinic writes as a file only ever reads: what would write is refused before
// anything is sent, and the server refuses it again should it get through.
#include "audit/opd_audit.h"
#include "catalog/check_files.h"
#include "panes/report_pane.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include "platform/db/query.h"
#include "platform/db/sql_text.h"
#include "report/counting.h"
#include "support/cli_run.h"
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
    const QString text =
        QStringLiteral("SELECT :startdate AS a, ':enddate' AS b, ':startdate and more' AS c, \":enddate\" AS d");
    const QStringList names{QStringLiteral(":startdate"), QStringLiteral(":enddate")};
    const QStringList values{QStringLiteral("2026-10-01' OR '1'='1"), QStringLiteral("a\\'b")};
    for (const QString& mode : {QString(), QStringLiteral("NO_BACKSLASH_ESCAPES")}) {
        auto c = clinic->connection(QString());
        if (!mode.isEmpty())
            c->setInitStatement(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',%1')").arg(mode));
        db::Query q(c.get());
        q.setReadOnly(true);
        q.setSql(db::bindParameters(*c, text, names, values));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        EXPECT_EQ(q.value(0, 0).toString(), values[0]) << mode.toStdString();
        EXPECT_EQ(q.value(0, 1).toString(), values[1]) << mode.toStdString();
        EXPECT_EQ(q.value(0, 2).toString(), QStringLiteral(":startdate and more")) << mode.toStdString();
        EXPECT_EQ(q.value(0, 3).toString(), values[1]) << mode.toStdString();
    }
    // a literal keeps its own quotes around the value, as the program's own statements have them
    auto c = clinic->connection(QString());
    EXPECT_EQ(db::bindParameters(*c, QStringLiteral("x = \":startdate\" OR y = ':startdate' OR z = :startdate"),
                                 {QStringLiteral(":startdate")}, {QStringLiteral("2026-10-01")}),
              QStringLiteral("x = \"2026-10-01\" OR y = '2026-10-01' OR z = '2026-10-01'"));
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

// The server writes a file wherever an account with the FILE right tells it to, read-only
// session or not. Each spelling below makes it write when sent as it stands; none of them in a
// check file gets that far, by --check or --summary.
TEST_F(CheckFiles, NoSpellingOfIntoMakesTheServerWriteAFile)
{
    clinic->exec(QStringLiteral("GRANT FILE ON *.* TO '%1'@'%'").arg(clinic->user()));
    // where this server writes files: its own folder when it has one, else anywhere it may (it
    // runs as this test's user)
    db::Query priv(connection.get());
    priv.setSql(QStringLiteral("SELECT @@secure_file_priv"));
    priv.open();
    const QString allowed = priv.value(0, 0).toString();
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    const QDir out(allowed.isEmpty() ? own.path() : allowed);
    const QString tag = clinic->name();   // files of this run only, in a folder that may be shared

    struct Spelling {
        const char* name;
        const char* statement;   // %1: the file
    };
    const Spelling spellings[] = {
        {"decimal", "SELECT 1.5INTO OUTFILE '%1'"}, {"exponent", "SELECT 1e1INTO DUMPFILE '%1'"},
        {"fraction", "SELECT .5INTO OUTFILE '%1'"}, {"both", "SELECT 2.5e0INTO OUTFILE '%1'"},
        {"null", "SELECT \\NINTO OUTFILE '%1'"},    {"bracket", "SELECT (1)INTO OUTFILE '%1'"},
        {"quote", "SELECT 'x'INTO DUMPFILE '%1'"},  {"comment", "SELECT 1/**/INTO OUTFILE '%1'"},
    };
    const auto target = [&](const QString& kind, const char* name) {
        return out.filePath(QStringLiteral("%1-%2-%3").arg(tag, kind, QString::fromLatin1(name)));
    };
    QStringList written;
    for (const Spelling& s : spellings) {
        // sent as it stands, in the session a check runs in: the server writes
        db::Query q(connection.get());
        q.setReadOnly(true);
        q.setSql(QString::fromLatin1(s.statement).arg(target(QStringLiteral("sent"), s.name)));
        q.open();
        EXPECT_TRUE(QFile::exists(target(QStringLiteral("sent"), s.name))) << s.name;
        written << target(QStringLiteral("sent"), s.name);
        writeFile(folder.filePath(QString::fromLatin1(s.name) + QStringLiteral(".sql")),
                  "-- title: เขียนไฟล์\n"
                      + QString::fromLatin1(s.statement).arg(target(QStringLiteral("file"), s.name)).toUtf8() + "\n");
    }

    const catalog::Catalog loaded = catalog::withCheckFiles({}, {folder.path()});
    EXPECT_TRUE(loaded.checks.isEmpty());
    EXPECT_EQ(loaded.problems.size(), std::size(spellings));
    const QString pw = folder.filePath(QStringLiteral("pw"));
    writeFile(pw, testdb::ClinicDb::password().toUtf8() + '\n');
    QFile::setPermissions(pw, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList connect{QStringLiteral("--server"),        testdb::host(),
                              QStringLiteral("--port"),          QString::number(clinic->serverPort()),
                              QStringLiteral("--database"),      clinic->name(),
                              QStringLiteral("--user"),          clinic->user(),
                              QStringLiteral("--password-file"), pw};
    for (const Spelling& s : spellings) {
        const testsupport::CliRun r = testsupport::runCli(
            QStringList{QStringLiteral("--check"), QString::fromLatin1(s.name)} + connect, loaded, folder.path());
        EXPECT_EQ(r.status, 2) << s.name;
        EXPECT_TRUE(r.err.contains(QStringLiteral("INTO เขียนแถวไปไว้ที่อื่น"))) << r.err.toStdString();
    }
    testsupport::runCli(QStringList{QStringLiteral("--summary"), QStringLiteral("--history-store"),
                                    folder.filePath(QStringLiteral("history.sqlite"))}
                            + connect,
                        loaded, folder.path());
    for (const Spelling& s : spellings)
        EXPECT_FALSE(QFile::exists(target(QStringLiteral("file"), s.name))) << s.name;
    for (const QString& f : std::as_const(written))
        QFile::remove(f);
}

// A named lock outlives its statement on the session, which the program keeps open: one left
// by a check would stop every audit draw. A check that names a lock function is refused; one
// that takes a lock some other way (a stored function of the clinic's) gives it back as its
// statement ends, and the draw gets it.
TEST_F(CheckFiles, NoNamedLockOutlivesACheckStatement)
{
    const QString lock = report::lockName(clinic->name());
    writeFile(folder.filePath(QStringLiteral("named.sql")),
              QStringLiteral("-- title: ล็อก\nSELECT GET_LOCK('%1', 0) AS locked\n").arg(lock).toUtf8());
    clinic->exec(QStringLiteral("CREATE FUNCTION %1.take_lock() RETURNS INT NOT DETERMINISTIC "
                                "RETURN GET_LOCK('%2', 0)")
                     .arg(clinic->name(), lock));
    clinic->exec(QStringLiteral("GRANT EXECUTE ON %1.* TO '%1'@'%'").arg(clinic->name()));
    writeFile(folder.filePath(QStringLiteral("hidden.sql")), "-- title: ล็อกในฟังก์ชัน\nSELECT take_lock() AS locked\n");

    const catalog::Catalog loaded = catalog::withCheckFiles({}, {folder.path()});
    ASSERT_EQ(loaded.problems.size(), 1);
    EXPECT_TRUE(loaded.problems[0].text().contains(QStringLiteral("named.sql:2: GET_LOCK: ล็อกที่ตั้งชื่อ")))
        << loaded.problems[0].text().toStdString();
    const catalog::Check* hidden = loaded.find(QStringLiteral("hidden"));
    ASSERT_NE(hidden, nullptr);

    // the statement got the lock while it ran, on the session that stays open
    db::Query q(connection.get());
    report::openReport(q, hidden->report, {});
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.value(0, 0).toInt(), 1);
    ASSERT_TRUE(connection->isOpen());

    // another user's draw takes it at once
    auto other = clinic->connection();
    db::Query free(other.get());
    free.setSql(QStringLiteral("SELECT IS_FREE_LOCK('%1')").arg(lock));
    free.open();
    EXPECT_EQ(free.value(0, 0).toInt(), 1);
    EXPECT_EQ(testdb::errorOf([&] { report::drawSample(*other, {}, 0); }), QStringLiteral("<no error>"));
}
