// The worklist on the command line: --summary follows records from run to run, --accept and
// --unaccept set records aside and take them back, --check NAME --status shows where each row
// stands, --person lists one person's open problems. Both kinds of store.
#include "history_stores.h"
#include "support/cli_run.h"
#include "support/delimited_text.h"
#include "support/test_db.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using historytest::StoreKind;
using testsupport::parseDelimited;

class WorklistCli : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testdb::serverAvailable());
        ASSERT_TRUE(home.isValid());
        clinic = std::make_unique<testdb::ClinicDb>();
        // three Thai residents whose identity number begins with 0: invalid-cid lists them
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
                                    "(1,'0000000000001','นาย','หนึ่ง','ก','1','99'),"
                                    "(2,'0000000000002','นาย','สอง','ข','1','99'),"
                                    "(3,'0000000000003','นาย','สาม','ค','1','99')"));
        writeFile(QStringLiteral("config.ini"),
                  QStringLiteral("[setting]\nserver=%1\ndatabase=%2\nusername=%3\nport=%4\n")
                      .arg(testdb::host(), clinic->name(), clinic->user())
                      .arg(testdb::port())
                      .toUtf8());
        password = writeFile(QStringLiteral("pw"), testdb::ClinicDb::password().toUtf8() + '\n');
        if (GetParam() == StoreKind::Server) {
            storeDb = std::make_unique<historytest::StoreDatabase>();
            store = {QStringLiteral("--history-store"), storeDb->address(), QStringLiteral("--history-password-file"),
                     password};
        } else {
            store = {QStringLiteral("--history-store"), home.filePath(QStringLiteral("kept.sqlite"))};
        }
    }

    QString writeFile(const QString& name, const QByteArray& text)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    testsupport::ProgramRun midras(QStringList args, bool withPassword = true) const
    {
        if (withPassword)
            args << QStringLiteral("--password-file") << password;
        return testsupport::runProgram(home.path(), args + store);
    }

    // The line of `check` in a --summary table, by column name; empty when it has none.
    static QHash<QString, QString> summaryLine(const testsupport::ProgramRun& r, const QString& check,
                                               const QString& clinicLabel = {})
    {
        const QList<QStringList> lines = parseDelimited(r.out);
        if (lines.isEmpty())
            return {};
        const QStringList& header = lines[0];
        for (const QStringList& l : lines.mid(1)) {
            QHash<QString, QString> byName;
            for (qsizetype i = 0; i < header.size() && i < l.size(); ++i)
                byName.insert(header[i], l[i]);
            if (byName.value(QStringLiteral("check")) == check
                && (clinicLabel.isEmpty() || byName.value(QStringLiteral("clinic")) == clinicLabel))
                return byName;
        }
        return {};
    }

    static QString work(const QHash<QString, QString>& line)
    {
        return QStringLiteral("open=%1 new=%2 resolved=%3 accepted=%4")
            .arg(line.value(QStringLiteral("open")), line.value(QStringLiteral("new")),
                 line.value(QStringLiteral("resolved")), line.value(QStringLiteral("accepted")));
    }

    QTemporaryDir home;
    QString password;
    std::unique_ptr<testdb::ClinicDb> clinic;
    std::unique_ptr<historytest::StoreDatabase> storeDb;
    QStringList store;
};

}   // namespace

// Two records fixed and one new between two runs; one set aside, which the next run leaves out of
// the open work, --status shows marked and a --servers section of the same server and database
// sees too; taken back, it is open again.
TEST_P(WorklistCli, RunsFollowRecordsAndMarksHoldUntilTakenBack)
{
    const QString invalidCid = QStringLiteral("invalid-cid");
    testsupport::ProgramRun r = midras({QStringLiteral("--summary")});
    ASSERT_FALSE(r.out.isEmpty()) << r.err.toStdString();
    QHash<QString, QString> line = summaryLine(r, invalidCid);
    EXPECT_EQ(line.value(QStringLiteral("error")), QString());
    EXPECT_EQ(work(line), QStringLiteral("open=3 new=3 resolved=0 accepted=0"));
    // a list is counted, not followed
    EXPECT_EQ(work(summaryLine(r, QStringLiteral("population"))), QStringLiteral("open= new= resolved= accepted="));

    clinic->exec(QStringLiteral("UPDATE person SET cid = CONCAT('1', SUBSTR(cid, 2)) WHERE person_id IN (1, 2);"
                                "INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
                                "(4,'0000000000004','นาย','สี่','ง','1','99')"));
    r = midras({QStringLiteral("--summary")});
    EXPECT_EQ(work(summaryLine(r, invalidCid)), QStringLiteral("open=2 new=1 resolved=2 accepted=0"));

    r = midras({QStringLiteral("--accept"), QStringLiteral("INVALID-CID"), QStringLiteral("3"),
                QStringLiteral("--reason"), QStringLiteral("ชาวต่างชาติที่บันทึกสัญชาติผิด ตรวจแล้ว")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.out).startsWith(QStringLiteral("set aside as right: invalid-cid 3 at ")))
        << r.out.toStdString();
    r = midras({QStringLiteral("--summary")});
    EXPECT_EQ(work(summaryLine(r, invalidCid)), QStringLiteral("open=1 new=0 resolved=0 accepted=1"));

    // each row: its status, when first listed, the mark; the set-aside row kept, marked
    r = midras({QStringLiteral("--check"), invalidCid, QStringLiteral("--status")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QList<QStringList> rows = parseDelimited(r.out);
    ASSERT_EQ(rows.size(), 3) << r.out.toStdString();
    EXPECT_EQ(rows[0].mid(0, 4),
              (QStringList{QStringLiteral("สถานะ"), QStringLiteral("พบครั้งแรก"), QStringLiteral("ยืนยันแล้ว"),
                           QStringLiteral("เลขบัตรประจำตัว")}));
    static const QRegularExpression buddhistDay(QStringLiteral("^25[0-9]{2}-[0-9]{2}-[0-9]{2}$"));
    for (const QStringList& row : rows.mid(1)) {
        SCOPED_TRACE(row.join(u'|').toStdString());
        EXPECT_EQ(row[0], QStringLiteral("ค้าง"));
        EXPECT_TRUE(buddhistDay.match(row[1]).hasMatch());
        if (row[3] == QLatin1String("0000000000003"))
            EXPECT_TRUE(row[2].startsWith(QStringLiteral("ชาวต่างชาติที่บันทึกสัญชาติผิด ตรวจแล้ว (")));
        else
            EXPECT_EQ(row[2], QString());
    }

    // a --servers section of the same server and database, and another clinic: the mark holds
    // where the records are, whatever the section is called
    testdb::ClinicDb other(true, testdb::serverPorts().value(2, testdb::port()));
    other.exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
                              "(3,'0000000000003','นาย','สาม','ค','1','99')"));
    const auto section = [&](const QString& label, const testdb::ClinicDb& c) {
        return QStringLiteral("[%1]\nserver=%2\nport=%3\ndatabase=%4\nusername=%5\npassword-file=%6\n\n")
            .arg(label, testdb::host())
            .arg(c.serverPort())
            .arg(c.name(), c.user(), password);
    };
    const QString list = writeFile(
        QStringLiteral("clinics.ini"),
        (section(QStringLiteral("รพ.สต.บ้านหนึ่ง"), *clinic) + section(QStringLiteral("รพ.สต.บ้านสอง"), other)).toUtf8());
    r = midras({QStringLiteral("--summary"), QStringLiteral("--servers"), list}, false);
    EXPECT_EQ(work(summaryLine(r, invalidCid, QStringLiteral("รพ.สต.บ้านหนึ่ง"))),
              QStringLiteral("open=1 new=0 resolved=0 accepted=1"))
        << r.out.toStdString();
    EXPECT_EQ(work(summaryLine(r, invalidCid, QStringLiteral("รพ.สต.บ้านสอง"))),
              QStringLiteral("open=1 new=1 resolved=0 accepted=0"));

    r = midras({QStringLiteral("--unaccept"), invalidCid, QStringLiteral("3"), QStringLiteral("9")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("taken back: invalid-cid 3 at ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("was not set aside: invalid-cid 9 at ")) << r.out.toStdString();
    r = midras({QStringLiteral("--summary")});
    EXPECT_EQ(work(summaryLine(r, invalidCid)), QStringLiteral("open=2 new=0 resolved=0 accepted=0"));

    // a range other than the fiscal year so far shows counts but moves nothing
    clinic->exec(QStringLiteral("DELETE FROM person WHERE person_id = 4"));
    r = midras({QStringLiteral("--summary"), QStringLiteral("--from"), QStringLiteral("2001-01-01"),
                QStringLiteral("--to"), QStringLiteral("2001-12-31")});
    line = summaryLine(r, QStringLiteral("services-after-death"));
    EXPECT_EQ(work(line), QStringLiteral("open= new= resolved= accepted="));
}

// A person listed by four fault checks is found by identity number, HN and name, with every
// problem; one set aside is left out. A resident with no problems gets a sentence, not an empty
// table, though it has an empty HN and identity number as a patient listed by a check has; a
// text that names nobody says so.
TEST_P(WorklistCli, PersonShowsEveryOpenProblemOfOnePerson)
{
    clinic->exec(QStringLiteral(
        "INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality, patient_hn, person_discharge_id, "
        "house_regist_type_id, death) VALUES "
        "(50,'0555555555555','นาย','ทดสอบ','ปัญหามาก','2','99','000777',9,1,'N'),"
        "(60,'','นาย','สะอาด','ดีมาก','1','48','',9,1,'N');"
        "INSERT INTO person_death (person_id, death_date) VALUES (50, '2024-01-01');"
        "INSERT INTO patient (hn, cid, pname, fname, lname, sex, death) VALUES "
        "('000777','0555555555555','นาย','ทดสอบ','ปัญหามาก','2','N'),"
        "('','','นาย','ว่าง','ว่าง','2','N')"));

    for (const QString& typed : {QStringLiteral("0555555555555"), QStringLiteral("0-5555-55555-55-5"),
                                 QStringLiteral("000777"), QStringLiteral("ทดสอบ  ปัญหา")}) {
        SCOPED_TRACE(typed.toStdString());
        const testsupport::ProgramRun r = midras({QStringLiteral("--person"), typed});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QList<QStringList> lines = parseDelimited(r.out);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0],
                  (QStringList{QStringLiteral("check"), QStringLiteral("title"), QStringLiteral("key"),
                               QStringLiteral("สถานะ"), QStringLiteral("พบครั้งแรก"), QStringLiteral("ข้อมูล")}));
        QStringList checks;
        for (const QStringList& l : lines.mid(1)) {
            checks << l[0];
            EXPECT_TRUE(l[5].contains(QStringLiteral("ปัญหามาก"))) << l.join(u'|').toStdString();
            EXPECT_EQ(l[3], QStringLiteral("ใหม่"));   // never followed yet
        }
        // the program's own in their order (the shipped check files find more)
        const QStringList own{QStringLiteral("invalid-cid"), QStringLiteral("title-sex-person"),
                              QStringLiteral("title-sex-patient"), QStringLiteral("deaths-living")};
        QStringList ownFound = checks;
        ownFound.removeIf([&](const QString& c) { return !own.contains(c); });
        EXPECT_EQ(ownFound, own);
        EXPECT_TRUE(r.err.contains(QStringLiteral("0555555555555"))) << r.err.toStdString();
    }

    ASSERT_EQ(midras({QStringLiteral("--accept"), QStringLiteral("invalid-cid"), QStringLiteral("50"),
                      QStringLiteral("--reason"), QStringLiteral("ถูกแล้ว")})
                  .status,
              0);
    testsupport::ProgramRun r = midras({QStringLiteral("--summary")});
    r = midras({QStringLiteral("--person"), QStringLiteral("000777")});
    const QList<QStringList> lines = parseDelimited(r.out);
    ASSERT_GE(lines.size(), 4) << r.out.toStdString();
    for (const QStringList& l : lines.mid(1)) {
        EXPECT_NE(l[0], QStringLiteral("invalid-cid"));
        EXPECT_EQ(l[3], QStringLiteral("ค้าง")) << l.join(u'|').toStdString();   // listed by the run before
    }

    // found by name; its empty HN and identity number match no row that lacks them too
    r = midras({QStringLiteral("--person"), QStringLiteral("สะอาด ดีมาก")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("ไม่พบปัญหาที่ยังค้างอยู่ของบุคคลนี้ในการตรวจคุณภาพข้อมูลทุกรายการ\n"));

    r = midras({QStringLiteral("--person"), QStringLiteral("ไม่มีใครชื่อนี้")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("ไม่พบบุคคล"))) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stores, WorklistCli, ::testing::Values(StoreKind::Sqlite, StoreKind::Server),
                         historytest::kindName);

// Wrong use of the worklist's options is told before anything runs, with status 2.
TEST(WorklistCliUsage, WrongUseIsToldBeforeAnythingRuns)
{
    QTemporaryDir home;
    const QList<QStringList> cases = {
        {"--accept", "invalid-cid"},
        {"--accept", "invalid-cid", "1"},
        {"--accept", "invalid-cid", "1", "--reason", "  "},
        {"--accept", "invalid-cid", " ", "--reason", "x"},
        {"--accept", "population", "1", "--reason", "a list"},
        {"--accept", "no-such-check", "1", "--reason", "x"},
        {"--unaccept", "invalid-cid"},
        {"--check", "invalid-cid", "--reason", "x"},
        {"--check", "all", "--status", "--format", "xls", "--out", "x.xls"},
        {"--check", "population", "--status"},
        {"--summary", "--status"},
        {"--person", " "},
        {"--person", "1", "--out", "x.csv"},
        {"--check", "invalid-cid", "1"},
    };
    for (const QStringList& args : cases) {
        const testsupport::ProgramRun r = testsupport::runProgram(home.path(), args);
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << args.join(u' ').toStdString();
    }
}
