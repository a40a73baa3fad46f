/*
 * Tests the command-line summary mode against a fresh test database for each test. Each test gets
 * a temporary home holding config.ini and an owner-only password file. It runs the midras binary
 * as a child process with that home and parses the delimited text the binary prints. Single-clinic
 * runs are compared line by line with --list and with runs of each check on its own. Multi-clinic
 * runs read a list of INI sections and are checked for line order, error lines for each clinic,
 * timeouts and refused input. Status 1 marks a run where some check or clinic failed, and status 2
 * marks wrong usage that was refused with nothing printed.
 */
#include "catalog/check_files.h"
#include "support/delimited_text.h"
#include "support/relay.h"
#include "support/test_db.h"
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Outcome {
    // Stays -1 until a run fills it. out holds the raw stdout bytes; err holds stderr decoded as
    // UTF-8.
    int status = -1;
    QByteArray out;
    QString err;
};

class Summary : public ::testing::Test {
protected:
    // A failed ASSERT here ends the test before its body runs. Each test gets its own ClinicDb, so
    // any data a test adds never reaches another test.
    void SetUp() override
    {
        ASSERT_TRUE(testdb::serverAvailable());
        ASSERT_TRUE(home.isValid());
        clinic = std::make_unique<testdb::ClinicDb>();
        // Two persons with these cids; the invalid-cid check is expected to count both of them.
        clinic->exec(QStringLiteral(
            "INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
            "(1,'0123456789012','นาย','สมชาย','ใจดี','1','99'),(2,'0999999999999','นาง','มาลี','มีสุข','1','99')"));
        QFile f(home.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[setting]\nserver=%1\ndatabase=%2\nusername=%3\nport=%4\n")
                    .arg(testdb::host(), clinic->name(), clinic->user())
                    .arg(testdb::port())
                    .toUtf8());
        f.close();
        // Owner-only permissions, so the binary accepts this file as a password file.
        password = writeFile(QStringLiteral("pw"), testdb::ClinicDb::password().toUtf8() + '\n',
                             QFile::ReadOwner | QFile::WriteOwner);
    }

    // Uses EXPECT rather than ASSERT because a fatal gtest assertion cannot be used in a function
    // that returns a value. Permissions are set after the file is written and closed.
    QString writeFile(const QString& name, const QByteArray& text, QFile::Permissions perms)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(perms);
        return path;
    }

    // Callers pass false when the clinic list names its own password files, or when the test is
    // checking that bad usage is refused. The output is read only after the child exits or after
    // two minutes have passed.
    Outcome midras(QStringList args, bool withPassword = true)
    {
        if (withPassword)
            args << QStringLiteral("--password-file") << password;
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIDRAS_HOME"), home.path());
        env.insert(QStringLiteral("MIDRAS_NO_KEYCHAIN"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MIDRAS_BINARY_DIR "/midras"), args);
        p.waitForFinished(120000);
        return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
    }

    // Each non-empty line of --list gives a name, taken as the text before the first tab. A line
    // with no tab makes indexOf return -1, and left(-1) returns the whole line.
    QStringList checkNames()
    {
        const Outcome r = midras({QStringLiteral("--list")});
        QStringList names;
        for (const QByteArray& line : r.out.split('\n'))
            if (!line.isEmpty())
                names << QString::fromUtf8(line.left(line.indexOf('\t')));
        return names;
    }

    QTemporaryDir home;
    QString password;
    std::unique_ptr<testdb::ClinicDb> clinic;
};

}   // namespace

// Before a sample is drawn the audit sheets' table is missing: those two lines carry the
// server's error, every other check is still counted, and the run fails.
TEST_F(Summary, AFailedCheckKeepsItsErrorAndTheOthersRun)
{
    // Runs without --audit-sample, so the audit checks' table does not exist yet.
    const Outcome r = midras({QStringLiteral("--summary")});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    const QList<QStringList> lines = testsupport::parseDelimited(r.out);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], (QStringList{"check", "title", "rows", "error", "open", "new", "resolved", "accepted"}));
    const QStringList names = checkNames();
    ASSERT_EQ(lines.size(), names.size() + 1);
    for (int i = 0; i < names.size(); ++i) {
        const QStringList& l = lines[i + 1];
        ASSERT_EQ(l.size(), 8) << l.join(u'|').toStdString();
        EXPECT_EQ(l[0], names[i]);
        // An audit check has no row count, and its error text names the missing table.
        if (names[i].startsWith(QLatin1String("audit-"))) {
            EXPECT_TRUE(l[2].isEmpty());
            EXPECT_TRUE(l[3].contains(QLatin1String("result_audit_ruvo"))) << l[3].toStdString();
        } else {
            EXPECT_FALSE(l[2].isEmpty()) << names[i].toStdString() << ": " << l[3].toStdString();
            EXPECT_TRUE(l[3].isEmpty()) << l[3].toStdString();
        }
    }
    EXPECT_EQ(lines[2][2], QStringLiteral("2"));   // invalid-cid: both persons
}

// The counts are the row counts of each check's own export, the date range included.
TEST_F(Summary, CountsEqualTheRowsOfEachCheck)
{
    // Draws the sample first so that the audit checks can run.
    ASSERT_EQ(midras({QStringLiteral("--audit-sample")}).status, 0);
    const QStringList dates{QStringLiteral("--from"), QStringLiteral("2000-01-01"), QStringLiteral("--to"),
                            QStringLiteral("2030-12-31")};
    // Adds patients and visits dated inside the 2000–2030 range, so that checks bound to the range
    // have rows to count.
    clinic->exec(
        QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, deathday) VALUES "
                       "('000001','0123456789012','นาย','สมชาย','ใจดี','2020-01-01'),('000002','0999999999999','นาง','"
                       "มาลี','มีสุข','2020-01-01');"
                       "INSERT INTO vn_stat (vn, hn, cid, vstdate) VALUES ('v1','000001','0123456789012','2021-01-01'),"
                       "('v2','000002','0999999999999','2022-01-01')"));
    const Outcome r =
        midras(QStringList{QStringLiteral("--summary"), QStringLiteral("--format"), QStringLiteral("tsv")} + dates);
    ASSERT_EQ(r.status, 0) << r.err.toStdString() << r.out.toStdString();
    const QList<QStringList> lines = testsupport::parseDelimited(r.out, QLatin1Char('\t'));
    // Seven columns with no error column, so the rows count is still at index 2.
    ASSERT_EQ(lines[0], (QStringList{"check", "title", "rows", "open", "new", "resolved", "accepted"}));
    const QStringList names = checkNames();
    ASSERT_EQ(lines.size(), names.size() + 1);
    const catalog::Catalog installed = catalog::installed(catalog::builtIn());
    for (int i = 0; i < names.size(); ++i) {
        QStringList args{QStringLiteral("--check"), names[i]};
        // Every name from --list is expected to be found in the installed catalog; the result is
        // dereferenced without a null check.
        if (!installed.find(names[i])->report.parameters.isEmpty())
            args += dates;
        const Outcome one = midras(args);
        ASSERT_EQ(one.status, 0) << names[i].toStdString() << one.err.toStdString();
        // The single export is parsed with the default delimiter; one is subtracted for its header
        // line.
        EXPECT_EQ(lines[i + 1][2].toInt(), testsupport::parseDelimited(one.out).size() - 1) << names[i].toStdString();
    }
}

// Clinics whose server takes calls but never answers (hung, or stopped with its port still
// open): one connect each, given up at the connect's timeout, not one per check.
TEST_F(Summary, AServerThatNeverAnswersIsCalledOncePerClinic)
{
    // The relay listens on its own port and leads to the test server. After freeze it takes
    // connections but does not answer them.
    testsupport::Relay silent(testdb::port());
    silent.freeze();
    QByteArray list;
    for (const char* label : {"hung-one", "hung-two"})
        list += QStringLiteral("[%1]\nserver=%2\nport=%3\ndatabase=%4\nusername=%5\npassword-file=%6\n\n")
                    .arg(QLatin1String(label), testdb::host())
                    .arg(silent.port())
                    .arg(clinic->name(), clinic->user(), password)
                    .toUtf8();
    // Both sections point at the frozen relay, each naming the shared owner-only password file.
    const QString clinics = writeFile(QStringLiteral("hung.ini"), list, QFile::ReadOwner | QFile::WriteOwner);
    const Outcome r = midras({QStringLiteral("--summary"), QStringLiteral("--servers"), clinics,
                              QStringLiteral("--timeout"), QStringLiteral("1")},
                             false);
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    const QList<QStringList> lines = testsupport::parseDelimited(r.out);
    // The header plus one error line for each clinic, with no lines for individual checks.
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    for (int i = 1; i < 3; ++i)
        EXPECT_TRUE(lines[i][4].contains(QString::number(silent.port()))) << lines[i][4].toStdString();
    // Two calls, one per clinic, rather than one for each check.
    EXPECT_EQ(silent.callsWhileFrozen(), 2);
}

// Two clinics at the test server and one at a port where nothing listens: two full sets of
// lines, one error line, and the run fails. A password file others can read is refused for
// its clinic only, as --password-file is.
TEST_F(Summary, ManyClinicsEachOnItsOwnConnection)
{
    ASSERT_EQ(midras({QStringLiteral("--audit-sample")}).status, 0);
    const int closed = testdb::closedPort();
    // Readable by group and others, so the shared-password section must be refused.
    const QString open = writeFile(QStringLiteral("open-pw"), testdb::ClinicDb::password().toUtf8() + '\n',
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto section = [&](const QString& label, int port, const QString& pw) {
        return QStringLiteral("[%1]\nserver=%2\nport=%3\ndatabase=%4\nusername=%5\npassword-file=%6\n\n")
            .arg(label, testdb::host())
            .arg(port)
            .arg(clinic->name(), clinic->user(), pw);
    };
    // Five sections in this order. no-keys gives only a server and no password-file.
    const QString list = writeFile(QStringLiteral("clinics.ini"),
                                   (section(QStringLiteral("รพ.สต.บ้านหนึ่ง"), testdb::port(), password)
                                    + section(QStringLiteral("closed"), closed, password)
                                    + section(QStringLiteral("two"), testdb::port(), password)
                                    + section(QStringLiteral("shared-password"), testdb::port(), open)
                                    + QStringLiteral("[no-keys]\nserver=x\n"))
                                       .toUtf8(),
                                   QFile::ReadOwner | QFile::WriteOwner);

    const Outcome r = midras(
        {QStringLiteral("--summary"), QStringLiteral("--servers"), list, QStringLiteral("--jobs"), QStringLiteral("2")},
        false);
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    const QList<QStringList> lines = testsupport::parseDelimited(r.out);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0],
              (QStringList{"clinic", "check", "title", "rows", "error", "open", "new", "resolved", "accepted"}));
    const QStringList names = checkNames();
    // Two full sets of check lines for the two working clinics, plus one error line each for
    // closed, shared-password and no-keys.
    ASSERT_EQ(lines.size(), 1 + 2 * names.size() + 3) << r.out.toStdString();
    // file order, whatever order the clinics finished in
    int at = 1;
    for (const QString& label : {QStringLiteral("รพ.สต.บ้านหนึ่ง"), QStringLiteral("closed"), QStringLiteral("two"),
                                 QStringLiteral("shared-password"), QStringLiteral("no-keys")}) {
        // Each error line leaves the check and rows empty and explains the failure in the error
        // column at index 4.
        if (label == QStringLiteral("รพ.สต.บ้านหนึ่ง") || label == QLatin1String("two")) {
            for (const QString& name : names) {
                const QStringList& l = lines[at++];
                EXPECT_EQ(l[0], label);
                EXPECT_EQ(l[1], name);
                EXPECT_FALSE(l[3].isEmpty()) << name.toStdString() << l[4].toStdString();
                EXPECT_TRUE(l[4].isEmpty()) << l[4].toStdString();
            }
        } else {
            const QStringList& l = lines[at++];
            EXPECT_EQ(l[0], label);
            EXPECT_TRUE(l[1].isEmpty());
            EXPECT_TRUE(l[3].isEmpty());
            EXPECT_FALSE(l[4].isEmpty());
            if (label == QLatin1String("closed")) {
                EXPECT_TRUE(l[4].contains(QString::number(closed))) << l[4].toStdString();
            } else if (label == QLatin1String("no-keys")) {
                EXPECT_TRUE(l[4].contains(QLatin1String("password-file"))) << l[4].toStdString();
            } else {
                EXPECT_TRUE(l[4].contains(QLatin1String("owner only"))) << l[4].toStdString();
            }
        }
    }
}

TEST_F(Summary, WrongUseIsToldBeforeAnythingRuns)
{
    // Examples: xls is not allowed with --summary; --from is given without --to; 2024-02-30 is not
    // a calendar date; --jobs is given without --servers; a clinic list is missing; --servers is
    // given without --summary; zero jobs.
    const QList<QStringList> cases = {
        {"--summary", "--format", "xls"},
        {"--summary", "--from", "2024-01-01"},
        {"--summary", "--from", "2024-02-30", "--to", "2024-03-01"},
        {"--summary", "--jobs", "2"},
        {"--summary", "--servers", "/nonexistent/clinics.ini"},
        {"--servers", "x.ini"},
        {"--summary", "--servers", "x.ini", "--jobs", "0"},
    };
    for (const QStringList& args : cases) {
        const Outcome r = midras(args, false);
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString();
        // Refused usage prints nothing on stdout and explains itself on stderr.
        EXPECT_TRUE(r.out.isEmpty()) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// A clinic list in TIS-620 byte for byte, a password file that is a named pipe, two names
// that differ only in case, and a server that keeps a statement waiting: the Thai-named
// clinic is counted under its name, the pipe and the second name are error lines, and
// --timeout ends the waiting statement.
TEST_F(Summary, AClinicListWithFaultsAndAServerThatDoesNotAnswer)
{
    const QString pipe = home.filePath(QStringLiteral("pipe-pw"));
    // The pipe is created owner-only, so it is refused for being a pipe, not for its permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The label is kept as raw bytes, so the file holds the TIS-620 label next to ASCII keys.
    const auto section = [&](const QByteArray& label, const QString& pw) {
        return "[" + label + "]\n"
            + QStringLiteral("server=%1\nport=%2\ndatabase=%3\nusername=%4\npassword-file=%5\n")
                  .arg(testdb::host())
                  .arg(testdb::port())
                  .arg(clinic->name(), clinic->user(), pw)
                  .toUtf8();
    };
    // "รพ.สต.บ้านหนึ่ง" in TIS-620
    const QByteArray thai("\xC3\xBE.\xCA\xB5.\xBA\xE9\xD2\xB9\xCB\xB9\xD6\xE8\xA7");
    const QString list =
        writeFile(QStringLiteral("clinics.ini"),
                  section(thai, password) + section("pipe", pipe) + section("ok", password) + section("OK", password),
                  QFile::ReadOwner | QFile::WriteOwner);

    // The test's own connection holds a write lock on doctor. The providers check is expected to
    // wait on it until --timeout ends it.
    clinic->exec(QStringLiteral("LOCK TABLES doctor WRITE"));
    QElapsedTimer t;
    t.start();
    const Outcome r = midras({QStringLiteral("--summary"), QStringLiteral("--servers"), list,
                              QStringLiteral("--timeout"), QStringLiteral("2")},
                             false);
    const qint64 took = t.elapsed();
    // The lock is released right after the run, before any expectation can fail.
    clinic->exec(QStringLiteral("UNLOCK TABLES"));
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // Far below what the waits would add up to without the timeout, so the timeout must have ended
    // them.
    EXPECT_LT(took, 60000);
    QHash<QString, QStringList> byClinicAndCheck;
    // Keeps only full nine-column lines, keyed by clinic and check. Error lines for a whole clinic
    // have an empty check, which gives keys such as "pipe|".
    for (const QStringList& l : testsupport::parseDelimited(r.out).mid(1))
        if (l.size() == 9)
            byClinicAndCheck.insert(l[0] + u'|' + l[1], l);
    const QStringList thaiProviders = byClinicAndCheck.value(QStringLiteral("รพ.สต.บ้านหนึ่ง|providers"));
    ASSERT_EQ(thaiProviders.size(), 9) << r.out.toStdString();
    EXPECT_TRUE(thaiProviders[4].contains(QStringLiteral("did not answer for 2 seconds")))
        << thaiProviders[4].toStdString();
    // Index 3 is rows: the Thai-named clinic still counts both persons while another of its checks
    // timed out.
    EXPECT_EQ(byClinicAndCheck.value(QStringLiteral("รพ.สต.บ้านหนึ่ง|invalid-cid")).value(3), QStringLiteral("2"));
    EXPECT_TRUE(byClinicAndCheck.value(QStringLiteral("pipe|")).value(4).contains(QStringLiteral("named pipe")))
        << r.out.toStdString();
    EXPECT_EQ(byClinicAndCheck.value(QStringLiteral("ok|invalid-cid")).value(3), QStringLiteral("2"));
    EXPECT_TRUE(byClinicAndCheck.value(QStringLiteral("OK|")).value(4).contains(QStringLiteral("[ok] and [OK]")))
        << r.out.toStdString();
}
