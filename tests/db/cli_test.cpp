/*
 * Runs the built midras program as a child process against a per-test clinic database, then checks
 * its exit status, standard output, standard error and the files it writes. The CommandLine
 * fixture seeds four person rows. It writes config.ini into a temporary home folder with the test
 * server's host, database, user and port, and adds an owner-only password file. midras() starts
 * the program with MIDRAS_HOME set to that folder and the keychain turned off, and appends
 * --password-file unless the arguments already name one. Tests can pass a prepare callback to
 * redirect the child's output or limit its file size. Some tests read the exports with outside
 * tools: python3 with xlrd, pdftotext and pdfinfo.
 */
#include "catalog/catalog.h"
#include "support/files.h"
#include "support/test_db.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one run of the program left behind; status stays -1 only if the Outcome is built without a
// run.
struct Outcome {
    int status = -1;
    QByteArray out;
    QString err;
    bool crashed = false;   // ended by a signal
};

class CommandLine : public ::testing::Test {
protected:
    // A fatal ASSERT here stops SetUp, and gtest then skips the test body, so no test runs without
    // a server, a home folder and seeded rows.
    void SetUp() override
    {
        ASSERT_TRUE(testdb::serverAvailable());
        ASSERT_TRUE(home.isValid());
        clinic = std::make_unique<testdb::ClinicDb>();
        // Rows 1 and 2 are the ones the invalid-cid check lists later, and rows 3 and 4 are not.
        // Row 2 carries sex code '9', and rows 1, 3 and 4 carry '1', which the file checks in
        // FindsCheckFiles select on.
        clinic->exec(QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality) VALUES "
                                    "(1,'0123456789012','นาย','สมชาย','ใจดี','1','99'),"
                                    "(2,'0999999999999','นาง','มาลี','มีสุข','9','99'),"
                                    "(3,'1234567890123','นาย','ไม่','แสดง','1','99'),"
                                    "(4,'0555555555555','Mr','Other','Nation','1','48')"));
        // The port goes in as text so config.ini holds the same port the test server listens on;
        // tests that need another port override it with --port.
        writeConfig(QString::number(testdb::port()));
        // Owner read and write only: the program refuses a password file that others can read (see
        // the "password file readable by others" case).
        clinicPassword = passwordFile(QStringLiteral("pw"), QFile::ReadOwner | QFile::WriteOwner);
    }

    void writeConfig(const QString& port)
    {
        QFile f(home.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The %1 to %4 placeholders take host, database name, user and port in that order, under
        // the [setting] section.
        f.write(QStringLiteral("[setting]\nserver=%1\ndatabase=%2\nusername=%3\nport=%4\n")
                    .arg(testdb::host(), clinic->name(), clinic->user(), port)
                    .toUtf8());
    }

    // `prepare` sets up the child's standard output or limits before it starts.
    Outcome midras(QStringList args, const std::function<void(QProcess&)>& prepare = {})
    {
        // Cases that test a wrong or loosely permitted password file pass their own
        // --password-file, so only the others get the fixture's file.
        if (!args.contains(QStringLiteral("--password-file")))
            args << QStringLiteral("--password-file") << clinicPassword;
        QProcess p;
        // Runs before start() so that an output file or child-process modifier takes effect for
        // this run.
        if (prepare)
            prepare(p);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIDRAS_HOME"), home.path());
        env.insert(QStringLiteral("MIDRAS_NO_KEYCHAIN"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        // MIDRAS_BINARY_DIR is a string macro joined to the literal at compile time, so the path
        // is fixed when the test is built.
        p.start(QStringLiteral(MIDRAS_BINARY_DIR "/midras"), args);
        // The return value is not checked; if the two-minute wait ends first, the Outcome holds
        // whatever output and status are available at that point.
        p.waitForFinished(120000);
        // crashed is true only when the child was ended abnormally, for example by SIGXFSZ or
        // SIGPIPE, which the write tests treat as a failure.
        return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError()),
                p.exitStatus() == QProcess::CrashExit};
    }

    // Writes the clinic password plus a newline, closes the file, and only then applies the
    // permissions. It uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be
    // used in functions that return void.
    QString passwordFile(const QString& name, QFile::Permissions perms)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testdb::ClinicDb::password().toUtf8() + '\n');
        f.close();
        f.setPermissions(perms);
        return path;
    }

    QTemporaryDir home;
    QString clinicPassword;
    std::unique_ptr<testdb::ClinicDb> clinic;
};

}   // namespace

// --list prints one line per check as name, tab, title, tab, explanation.
TEST_F(CommandLine, ListsEveryCheck)
{
    const Outcome r = midras({QStringLiteral("--list")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // the names users type
    for (const char* name : {"population", "invalid-cid", "title-sex-person", "title-sex-patient", "monk-status",
                             "providers", "deaths-living", "services-after-death", "undelivered", "dental-0-2",
                             "dental-3-5", "dental-6-12", "dental-grade1", "audit-a1", "audit-icd"})
        EXPECT_TRUE(r.out.contains(QByteArray(name) + '\t')) << name;
    // the program's own checks in their order, each with its title and explanation
    QByteArray expected;
    // The expected text is built from the catalog in its own order. startsWith allows further
    // checks, such as ones read from check files, to follow the built-in ones.
    for (const catalog::Check& c : catalog::builtIn().checks)
        expected += (c.name + u'\t' + c.report.title + u'\t' + c.explanation + u'\n').toUtf8();
    EXPECT_TRUE(r.out.startsWith(expected)) << r.out.toStdString();
}

// With no --out, the CSV goes to standard output.
TEST_F(CommandLine, CsvHasTheWindowsCaptionsAndRowsInUtf8WithBom)
{
    const Outcome r = midras({QStringLiteral("--check"), QStringLiteral("invalid-cid")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The UTF-8 byte order mark EF BB BF must lead the output.
    ASSERT_TRUE(r.out.startsWith("\xEF\xBB\xBF"));
    // mid(3) drops the three-byte mark. Lines end in CRLF, and SkipEmptyParts drops the empty
    // piece after the last CRLF, leaving a header plus one line per row.
    const QStringList lines = QString::fromUtf8(r.out.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("เลขบัตรประจำตัว,คำนำหน้า,ชื่อ,สกุล,เพศ"));
    // Sex code '1' appears as its caption, while row 2's code '9' becomes an empty last field
    // (next line).
    EXPECT_TRUE(lines.contains(QStringLiteral("0123456789012,นาย,สมชาย,ใจดี,ชาย")));
    EXPECT_TRUE(lines.contains(QStringLiteral("0999999999999,นาง,มาลี,มีสุข,")));
}

TEST_F(CommandLine, TsvAndXlsGoToTheirFiles)
{
    const QString tsv = home.filePath(QStringLiteral("out.tsv"));
    Outcome r = midras({QStringLiteral("--check"), QStringLiteral("invalid-cid"), QStringLiteral("--format"),
                        QStringLiteral("tsv"), QStringLiteral("--out"), tsv});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile f(tsv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The TSV file starts directly with the header captions joined by a tab, so unlike the CSV on
    // standard output it has no byte order mark.
    EXPECT_TRUE(f.readAll().startsWith(QStringLiteral("เลขบัตรประจำตัว\tคำนำหน้า").toUtf8()));

    const QString xls = home.filePath(QStringLiteral("out.xls"));
    r = midras({QStringLiteral("--check"), QStringLiteral("invalid-cid"), QStringLiteral("--format"),
                QStringLiteral("xls"), QStringLiteral("--out"), xls});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QProcess py;
    // xlrd opens the .xls file and prints the row count and the header cell in the fifth column
    // (index 4).
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,xlrd; s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                             "print(s.nrows); print(s.cell_value(0,4))"),
              xls});
    py.waitForFinished(30000);
    // Three rows means the header plus the two invalid-cid rows; trimmed() removes the newline
    // after the last print.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("3\nเพศ"));
}

// The PDF: the window's caption heads the first page, the sheet's under it; the names can be
// found in its text by a reader that is not ours.
TEST_F(CommandLine, PdfIsTitledByTheWindowAndItsTextSearchable)
{
    const QString pdf = home.filePath(QStringLiteral("out.pdf"));
    const Outcome r = midras({QStringLiteral("--check"), QStringLiteral("invalid-cid"), QStringLiteral("--format"),
                              QStringLiteral("PDF"), QStringLiteral("--out"), pdf});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // With --out the PDF goes only to the file, and nothing is written to standard output.
    EXPECT_TRUE(r.out.isEmpty());
    QProcess text;
    // -layout keeps each line's text together, and "-" sends the extracted text to standard
    // output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString t = QString::fromUtf8(text.readAllStandardOutput());
    const QStringList lines = t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << t.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ข้อมูลประชากร"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("สมชาย"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("0999999999999")));
    // Person 3's identity number exists in the table but must not appear, because invalid-cid does
    // not list that row.
    EXPECT_FALSE(t.contains(QStringLiteral("1234567890123"))) << "only the check's rows";
}

// Status 2 marks wrong usage, found before anything runs. Status 1 marks a failure while running:
// connection, database, password file or a missing audit sample. Each case also checks a piece of
// the message.
TEST_F(CommandLine, ErrorsGiveANonZeroStatusAndTheirText)
{
    struct Case {
        const char* what;
        QStringList args;
        int status;
        QString errPart;
    };
    // Same password as the fixture's file, but also readable by others, so only the permissions
    // differ.
    const QString loosePw =
        passwordFile(QStringLiteral("loose"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const std::vector<Case> cases = {
        {"unknown check",
         {QStringLiteral("--check"), QStringLiteral("nosuch")},
         2,
         QStringLiteral("unknown check 'nosuch'")},
        {"bad date",
         {QStringLiteral("--check"), QStringLiteral("services-after-death"), QStringLiteral("--from"),
          QStringLiteral("2017-13-01"), QStringLiteral("--to"), QStringLiteral("2017-12-31")},
         2,
         QStringLiteral("--from takes a date written YYYY-MM-DD, not '2017-13-01'")},
        {"a year before 1",
         {QStringLiteral("--check"), QStringLiteral("services-after-death"), QStringLiteral("--from"),
          QStringLiteral("-2024-01-01"), QStringLiteral("--to"), QStringLiteral("2024-12-31")},
         2,
         QStringLiteral("--from takes a date written YYYY-MM-DD, not '-2024-01-01'")},
        {"a range that ends before it begins",
         {QStringLiteral("--check"), QStringLiteral("services-after-death"), QStringLiteral("--from"),
          QStringLiteral("2024-02-01"), QStringLiteral("--to"), QStringLiteral("2024-01-31")},
         2,
         QStringLiteral("--from 2024-02-01 is after --to 2024-01-31")},
        {"an empty file name",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--out"), QString()},
         2,
         QStringLiteral("--out takes a file name")},
        {"missing dates",
         {QStringLiteral("--check"), QStringLiteral("services-after-death")},
         2,
         QStringLiteral("needs --from")},
        {"connection refused",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--port"), QStringLiteral("1")},
         1,
         QStringLiteral("Can't connect to server on '127.0.0.1'")},
        {"connection refused names where",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--server"),
          QStringLiteral("localhost"), QStringLiteral("--port"), QStringLiteral("1")},
         1,
         QStringLiteral("(127.0.0.1:1)")},
        // never wrapped into range (68858 would be 3322)
        {"port above range",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--port"), QStringLiteral("68858")},
         2,
         QStringLiteral("port 68858 is out of range")},
        {"negative port",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--port=-1")},
         2,
         QStringLiteral("port -1 is out of range")},
        {"port zero",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--port"), QStringLiteral("0")},
         2,
         QStringLiteral("port 0 is out of range")},
        {"timeout not a number",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--timeout"), QStringLiteral("soon")},
         2,
         QStringLiteral("--timeout takes a whole number of seconds above 0, not 'soon'")},
        {"no audit sample drawn yet",
         {QStringLiteral("--check"), QStringLiteral("audit-a1")},
         1,
         QStringLiteral("ยังไม่มีตัวอย่างเวชระเบียน (ตาราง result_audit_ruvo)")},
        {"unknown database",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--database"),
          QStringLiteral("no_such_db")},
         1,
         QStringLiteral("to database 'no_such_db'")},
        {"password file readable by others",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--password-file"), loosePw},
         1,
         QStringLiteral("readable by its owner only")},
        {"no mode", {}, 2, QStringLiteral("give one of")},
        {"pdf without a file",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--format"), QStringLiteral("pdf")},
         2,
         QStringLiteral("--format pdf needs --out FILE")},
        {"html for one check",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--format"), QStringLiteral("html"),
          QStringLiteral("--out"), QStringLiteral("providers.html")},
         2,
         QStringLiteral("--format html is the district's page: it goes with --summary")},
        {"fiscal year before the first",
         {QStringLiteral("--audit-sample"), QStringLiteral("--fiscal-year"), QStringLiteral("2549")},
         2,
         QStringLiteral("--fiscal-year takes a fiscal year in the Buddhist era from 2550 on, not '2549'")},
        {"fiscal year not a year",
         {QStringLiteral("--audit-sample"), QStringLiteral("--fiscal-year"), QStringLiteral("2561x")},
         2,
         QStringLiteral("not '2561x'")},
        {"fiscal year in the Gregorian era",
         {QStringLiteral("--audit-sample"), QStringLiteral("--fiscal-year"), QStringLiteral("2018")},
         2,
         QStringLiteral("not '2018'")},
        {"fiscal year not begun on the server",
         {QStringLiteral("--audit-sample"), QStringLiteral("--fiscal-year"), QStringLiteral("9999")},
         2,
         QStringLiteral("--fiscal-year 9999 has not begun")},
        {"a history store that is neither a file nor a server address",
         {QStringLiteral("--summary"), QStringLiteral("--history-store"),
          QStringLiteral("mysql:/report:topsecret@db.example/district")},
         2,
         QStringLiteral("mysql://USER@HOST:PORT/DATABASE")},
        {"fiscal year without the sample",
         {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--fiscal-year"),
          QStringLiteral("2561")},
         2,
         QStringLiteral("--fiscal-year goes with --audit-sample")},
    };
    // SCOPED_TRACE labels every failure with the case's description.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // The "no mode" case gives options but no mode. midras() still appends --password-file, so
        // the program gets --format csv and a password file and nothing to do.
        const Outcome r =
            midras(k.args.isEmpty() ? QStringList{QStringLiteral("--format"), QStringLiteral("csv")} : k.args);
        EXPECT_EQ(r.status, k.status);
        EXPECT_TRUE(r.err.contains(k.errPart)) << r.err.toStdString();
        // The history-store case embeds a password in its address, and no message may echo it
        // back.
        EXPECT_FALSE(r.err.contains(QStringLiteral("topsecret"))) << r.err.toStdString();
        // Every error leaves standard output empty, so a pipe that consumes the output never
        // receives part of a report.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Both files are owner-only, so the only difference is their content. That shows the program sends
// the file's password to the server rather than just checking the permissions.
TEST_F(CommandLine, OwnerOnlyPasswordFileIsUsed)
{
    const QString wrong = home.filePath(QStringLiteral("wrong"));
    QFile f(wrong);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not-the-password\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const Outcome bad =
        midras({QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--password-file"), wrong});
    // A wrong password gets through the program's own checks and is refused by the server, which
    // is a run-time failure (status 1).
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Access denied"))) << bad.err.toStdString();
    const Outcome good = midras(
        {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--password-file"), clinicPassword});
    EXPECT_EQ(good.status, 0) << good.err.toStdString();
}

TEST_F(CommandLine, AuditSampleBuildsTheTableThatTheSheetsRead)
{
    clinic->exec(QStringLiteral("INSERT INTO ovstdiag (vn, hn, vstdate, vsttime, icd10, diagtype) VALUES "
                                "('600101','1','2017-01-01','08:00:00','J00','1'),"
                                "('611001','2','2017-10-01','09:00:00','J00','1'),"
                                "('999999','3',CURDATE(),'10:00:00','J00','1')"));
    // Reads the audit-a1 sheet as TSV and returns its CRLF lines, the header first.
    const auto sheet = [&] {
        const Outcome r = midras(
            {QStringLiteral("--check"), QStringLiteral("audit-a1"), QStringLiteral("--format"), QStringLiteral("tsv")});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return QString::fromUtf8(r.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    // without a year: the current fiscal year by the server's clock, and how many visits it drew
    Outcome r = midras({QStringLiteral("--audit-sample")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // The draw reports on standard error how many visits it sampled.
    EXPECT_TRUE(r.err.contains(QStringLiteral(": 1 visits"))) << r.err.toStdString();
    QStringList lines = sheet();
    // A header plus exactly one row: each draw replaces the sample, so earlier draws do not add
    // rows.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\t999999\t"))) << lines[1].toStdString();

    // 2560: the statement's first window of dates
    r = midras({QStringLiteral("--audit-sample"), QStringLiteral("--fiscal-year"), QStringLiteral("2560")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    lines = sheet();
    ASSERT_EQ(lines.size(), 2);
    // The second field carries hn 1, the third is empty, and the fourth is the vn, followed by the
    // visit date and time.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\t1\t\t600101\t2017-01-01\t08:00:00"))) << lines[1].toStdString();

    r = midras({QStringLiteral("--audit-sample"), QStringLiteral("--fiscal-year"), QStringLiteral("2561")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("2017-10-01 to 2018-09-30"))) << r.err.toStdString();
    lines = sheet();
    ASSERT_EQ(lines.size(), 2);
    // The 2561 draw holds only the 2017-10-01 visit, so the 2560 row drawn before it is gone.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1\t2\t\t611001\t2017-10-01"))) << lines[1].toStdString();
}

// A statement the server keeps waiting (its table locked by another session) gives up after
// --timeout seconds with a message, instead of hanging.
TEST_F(CommandLine, TimeoutEndsAStatementTheServerDoesNotAnswer)
{
    // The fixture's own session takes the write lock, and the providers check's query then waits
    // on the doctor table.
    clinic->exec(QStringLiteral("LOCK TABLES doctor WRITE"));
    // the lock is held for good: only the limit ends the statement, with its message
    const Outcome r = midras(
        {QStringLiteral("--check"), QStringLiteral("providers"), QStringLiteral("--timeout"), QStringLiteral("2")});
    // Unlocked right after the run, whatever its outcome, so the checks below and the fixture's
    // later statements are not blocked.
    clinic->exec(QStringLiteral("UNLOCK TABLES"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("did not answer for 2 seconds"))) << r.err.toStdString();
    // The timeout message names the host and port that did not answer.
    EXPECT_TRUE(r.err.contains(QStringLiteral("(%1:%2)").arg(testdb::host()).arg(testdb::port())))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

namespace {

// A file that cannot be opened yields "<missing>", which never equals the old content, so a
// deleted file fails the comparison.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The child's files may not grow past `bytes`, as `ulimit -f` sets it in a shell: SIGXFSZ as
// the system has it, so that the program itself must keep it from ending the run.
std::function<void(QProcess&)> fileSizeLimit(rlim_t bytes)
{
    // setChildProcessModifier runs its function in the child after fork and before exec, so only
    // the child gets the limit.
    return [bytes](QProcess& p) {
        p.setChildProcessModifier([bytes] {
            // An ignored signal stays ignored across exec, so the default action is restored.
            // Without it, a child that ignored SIGXFSZ would pass whether or not the program
            // handles the limit.
            std::signal(SIGXFSZ, SIG_DFL);
            // The current limits are read first so that only the soft limit changes and the hard
            // limit stays as it was.
            struct rlimit rl { };
            ::getrlimit(RLIMIT_FSIZE, &rl);
            rl.rlim_cur = bytes;
            ::setrlimit(RLIMIT_FSIZE, &rl);
        });
    };
}

bool isCharDevice(const char* path)
{
    struct stat st { };
    // stat follows symbolic links; true only for a character device such as /dev/null.
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

}   // namespace

// Output that never lies: a failed write is status 1 with the system's reason and the old
// file as it was; devices are written, never replaced; a closed pipe ends quietly. A file
// past the size limit (ulimit -f) is such a failure in every format, never the end of the run.
TEST_F(CommandLine, EveryWriteIsCheckedAndTheOldFileKept)
{
    const QString keep = home.filePath(QStringLiteral("keep.csv"));
    const QString keepXls = home.filePath(QStringLiteral("keep.xls"));
    const QString keepTsv = home.filePath(QStringLiteral("keep.tsv"));
    const QString keepPdf = home.filePath(QStringLiteral("keep.pdf"));
    const QString keepHtml = home.filePath(QStringLiteral("keep.html"));
    const QStringList kept = {keep, keepXls, keepTsv, keepPdf, keepHtml};
    // 20 copies of a 32-byte line make 640 bytes. That is larger than the 8- and 64-byte limits,
    // so a failed write could not pass unnoticed as an unchanged file.
    const QByteArray old = QByteArray("an old export that must survive\n").repeated(20);
    // Base arguments: the invalid-cid check with no --out, so output goes to standard output
    // unless a case adds a file.
    const QStringList providers = {QStringLiteral("--check"), QStringLiteral("invalid-cid")};
    // Appends a format and an output file to the base arguments.
    const auto as = [&providers](const char* format, const QString& out) {
        return providers
            + QStringList{QStringLiteral("--format"), QString::fromLatin1(format), QStringLiteral("--out"), out};
    };
    struct Case {
        const char* what;
        QStringList args;
        std::function<void(QProcess&)> prepare;
        int status;
        QString errPart;
    };
    // (the summary's status is 1 here whatever is written: the audit sheets have no sample)
    const std::vector<Case> cases = {
        {"csv over a tiny limit", providers + QStringList{QStringLiteral("--out"), keep}, fileSizeLimit(8), 1,
         QStringLiteral("File too large")},
        {"tsv over a tiny limit", as("tsv", keepTsv), fileSizeLimit(8), 1, QStringLiteral("File too large")},
        {"xls over a limit", as("xls", keepXls), fileSizeLimit(2048), 1, QStringLiteral("File too large")},
        {"pdf over a limit", as("pdf", keepPdf), fileSizeLimit(2048), 1, QStringLiteral("File too large")},
        {"the district page over a limit",
         {QStringLiteral("--summary"), QStringLiteral("--format"), QStringLiteral("html"), QStringLiteral("--out"),
          keepHtml},
         fileSizeLimit(64),
         1,
         QStringLiteral("File too large")},
        {"standard output on a full disk", providers,
         [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); }, 1,
         QStringLiteral("No space left on device")},
        {"the list on a full disk",
         {QStringLiteral("--list")},
         [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); },
         1,
         QStringLiteral("No space left on device")},
        {"a folder as the file",
         providers + QStringList{QStringLiteral("--out"), home.path()},
         {},
         1,
         QStringLiteral("folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All five files are rewritten before each case, so each case is compared against the same
        // old bytes.
        for (const QString& path : kept) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const Outcome r = midras(c.args, c.prepare);
        // A crash here means SIGXFSZ ended the run: the program must handle the over-limit write
        // itself and report it.
        EXPECT_FALSE(r.crashed) << "ended by a signal";
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.err.contains(c.errPart)) << r.err.toStdString();
        // The message must carry the system's reason, not Qt's placeholder text for an unset
        // error.
        EXPECT_FALSE(r.err.contains(QStringLiteral("Unknown error"))) << r.err.toStdString();
        // Every kept file is compared, not only the case's target, so no format may change another
        // format's file.
        for (const QString& path : kept)
            EXPECT_EQ(bytesOf(path), old) << path.toStdString();
        // filter() matches substrings, case-sensitively by default, so any leftover file whose
        // name contains ".tmp" or "-journal" fails the case.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
                  QStringList());
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("-journal")),
                  QStringList());
    }

    // a device is written through and stays a device
    Outcome r = midras(providers + QStringList{QStringLiteral("--out"), QStringLiteral("/dev/null")});
    // Writing to /dev/null must succeed, and the path must still be a character device afterwards
    // rather than a regular file put in its place.
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(isCharDevice("/dev/null"));

    // a reader that has gone (| head): no message, a non-zero status
    int fds[2];
    // The read end is closed before the child starts, so the pipe has no reader and every write to
    // it fails with SIGPIPE or EPIPE.
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const int writeEnd = fds[1];
    // In the child, dup2 makes the pipe's write end its standard output.
    r = midras(providers,
               [writeEnd](QProcess& p) { p.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); }); });
    ::close(writeEnd);
    EXPECT_NE(r.status, 0);
    // Standard error must hold no "midras:" text, so the program reports nothing when the reader
    // has gone.
    EXPECT_FALSE(r.err.contains(QStringLiteral("midras:"))) << r.err.toStdString();
}

// Two draws at once (two staff, or a job and a person): the second waits for the first and
// both succeed; the table then holds one whole draw, each sampled visit once.
TEST_F(CommandLine, DrawsAtOnceRunOneAfterTheOther)
{
    QStringList visits;
    // arg(i, 2, 10, '0') pads i to two digits and fills every %1. For i = 3 that gives
    // ('700103','03','2017-02-03',...), so all 12 visits fall in fiscal year 2560.
    for (int i = 1; i <= 12; ++i)
        visits << QStringLiteral("('7001%1','%1','2017-02-%1','08:00:00','J00','1')").arg(i, 2, 10, QLatin1Char('0'));
    clinic->exec(QStringLiteral("INSERT INTO ovstdiag (vn, hn, vstdate, vsttime, icd10, diagtype) VALUES ")
                 + visits.join(QLatin1Char(',')));
    const QString program = QStringLiteral(MIDRAS_BINARY_DIR "/midras");
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIDRAS_HOME"), home.path());
    env.insert(QStringLiteral("MIDRAS_NO_KEYCHAIN"), QStringLiteral("1"));
    const QStringList args = {QStringLiteral("--audit-sample"), QStringLiteral("--fiscal-year"), QStringLiteral("2560"),
                              QStringLiteral("--password-file"), clinicPassword};
    // Three rounds, because the two starts can interleave differently each time.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QProcess a, b;
        a.setProcessEnvironment(env);
        b.setProcessEnvironment(env);
        // Both children start before either is waited on, so their draws overlap.
        a.start(program, args);
        b.start(program, args);
        ASSERT_TRUE(a.waitForFinished(120000));
        ASSERT_TRUE(b.waitForFinished(120000));
        EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
        EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
        const Outcome sheet = midras(
            {QStringLiteral("--check"), QStringLiteral("audit-a1"), QStringLiteral("--format"), QStringLiteral("tsv")});
        ASSERT_EQ(sheet.status, 0) << sheet.err.toStdString();
        QStringList vns;
        for (const QString& line :
             QString::fromUtf8(sheet.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1))
            vns << line.section(QLatin1Char('\t'), 3, 3);
        vns.sort();
        EXPECT_EQ(vns.size(), 12);
        // removeDuplicates() returns how many entries it removed, so 0 means no vn was sampled
        // twice.
        EXPECT_EQ(vns.removeDuplicates(), 0);
    }

    // while another session holds the lock, a draw waits for it
    clinic->exec(QStringLiteral("DO GET_LOCK('midras.result_audit_ruvo.%1', 0)").arg(clinic->name()));
    QProcess waiting;
    waiting.setProcessEnvironment(env);
    waiting.start(program, args);
    // Still running after two seconds shows the draw is waiting for the lock rather than failing
    // at once.
    EXPECT_FALSE(waiting.waitForFinished(2000));
    clinic->exec(QStringLiteral("DO RELEASE_LOCK('midras.result_audit_ruvo.%1')").arg(clinic->name()));
    // Once the lock is released, the waiting draw must finish and succeed.
    ASSERT_TRUE(waiting.waitForFinished(60000));
    EXPECT_EQ(waiting.exitCode(), 0) << waiting.readAllStandardError().toStdString();
}

// The installed program finds check files beside itself (every user's) and in the user's
// settings folder, after the checks it was built with.
TEST_F(CommandLine, FindsCheckFilesBesideTheProgramAndInTheSettingsFolder)
{
    // The copy lives in home/bin, so the checks folder beside it is bin/checks, and the settings
    // folder is home because MIDRAS_HOME points there.
    const QString bin = home.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/checks")));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("checks"))));
    const QString program = bin + QStringLiteral("/midras");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIDRAS_BINARY_DIR "/midras"), program));
    const auto write = testsupport::writeFile;
    // A check file starts with "-- title:" and "-- key:" comment lines, followed by its SQL. This
    // one selects sex '1' sorted by cid.
    write(bin + QStringLiteral("/checks/province-rule.sql"),
          "-- title: กฎของจังหวัด\n-- key: cid\nSELECT cid FROM person WHERE sex = '1' ORDER BY cid\n");
    write(home.filePath(QStringLiteral("checks/my-rule.sql")),
          "-- title: กฎของหน่วยบริการ\n-- key: cid\nSELECT cid FROM person WHERE sex = '9'\n");

    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIDRAS_HOME"), home.path());
    env.insert(QStringLiteral("MIDRAS_NO_KEYCHAIN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    // Runs without midras(), because the program's path is the copied one and no password file is
    // added unless passed.
    const auto run = [&](const QStringList& args) {
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        // crashed keeps its default of false; this helper does not look at the exit status.
        return Outcome{p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
    };
    const Outcome list = run({QStringLiteral("--list")});
    ASSERT_EQ(list.status, 0) << list.err.toStdString();
    const QStringList lines = QString::fromUtf8(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At least the 15 built-in names listed in ListsEveryCheck plus the two file checks.
    ASSERT_GE(lines.size(), 17);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("population\t")));
    // File checks come after the built-in ones: the one beside the program first, then the
    // settings folder's. Neither has an explanation, so each line ends with a tab.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("province-rule\tกฎของจังหวัด\t"));
    EXPECT_EQ(lines.last(), QStringLiteral("my-rule\tกฎของหน่วยบริการ\t"));

    const Outcome rule = run({QStringLiteral("--check"), QStringLiteral("province-rule"), QStringLiteral("--format"),
                              QStringLiteral("tsv"), QStringLiteral("--password-file"), clinicPassword});
    ASSERT_EQ(rule.status, 0) << rule.err.toStdString();
    // Header "cid", then the sex '1' rows sorted by cid: persons 1, 4 and 3. The output ends in
    // CRLF and has no byte order mark.
    EXPECT_EQ(rule.out, QByteArray("cid\r\n0123456789012\r\n0555555555555\r\n1234567890123\r\n"));
}

// The district's page of a run: written whole to --out, with the change since the run before
// read from the history store.
TEST_F(CommandLine, SummaryAsHtmlShowsTheChangeSinceTheRunBefore)
{
    const QString page = home.filePath(QStringLiteral("report.html"));
    const QStringList args{QStringLiteral("--summary"),
                           QStringLiteral("--format"),
                           QStringLiteral("html"),
                           QStringLiteral("--out"),
                           page,
                           QStringLiteral("--history-store"),
                           home.filePath(QStringLiteral("h.sqlite"))};
    // The first run has no history to compare with.
    Outcome r = midras(args);
    ASSERT_EQ(r.status, 1) << r.err.toStdString();   // the audit sheets fail without a sample
    EXPECT_TRUE(r.out.isEmpty());
    // Person 1 gets another identity number, so the second run finds one fewer invalid number than
    // the first.
    clinic->exec(QStringLiteral("UPDATE person SET cid = '3100000000011' WHERE person_id = 1"));
    r = midras(args);
    ASSERT_EQ(r.status, 1) << r.err.toStdString();
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>"))) << html.left(80).toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("เลขบัตรประจำตัวไม่ถูกต้อง")));
    // The page names the clinic's database as host:port/name.
    EXPECT_TRUE(html.contains(QStringLiteral("%1:%2/%3").arg(testdb::host()).arg(testdb::port()).arg(clinic->name())))
        << "the clinic's name";
    // The down mark shows the count fell since the run recorded in the history store.
    EXPECT_TRUE(html.contains(QStringLiteral("▼"))) << "one fewer invalid identity number";
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));

    // without --out it is wrong usage, and nothing runs
    const Outcome noOut = midras({QStringLiteral("--summary"), QStringLiteral("--format"), QStringLiteral("html")});
    EXPECT_EQ(noOut.status, 2);
    EXPECT_TRUE(noOut.err.contains(QStringLiteral("--format html needs --out FILE"))) << noOut.err.toStdString();
}

// A range of one day is a range: the check runs and lists the visits of that day only.
TEST_F(CommandLine, ARangeOfOneDayListsThatDay)
{
    // Patient 1 died on 2017-03-10 and has visits on 03-11 and 03-13. Patient 2 died on 2017-01-01
    // and has visits on 03-12 and 03-14.
    clinic->exec(QStringLiteral("INSERT INTO patient (hn, cid, pname, fname, lname, deathday) VALUES"
                                " ('1', '3100000000001', 'นาย', 'หนึ่ง', 'ทดสอบ', '2017-03-10'),"
                                " ('2', '3100000000002', 'นาง', 'สอง', 'ทดสอบ', '2017-01-01')"));
    clinic->exec(
        QStringLiteral("INSERT INTO vn_stat (vn, hn, cid, vstdate) VALUES"
                       " ('v1', '1', '3100000000001', '2017-03-11'), ('v2', '1', '3100000000001', '2017-03-13'),"
                       " ('v3', '2', '3100000000002', '2017-03-12'), ('v4', '2', '3100000000002', '2017-03-14')"));
    const struct {
        const char* day;
        QStringList cids;
    } days[] = {
        {"2017-03-11", {QStringLiteral("3100000000001")}},
        {"2017-03-12", {QStringLiteral("3100000000002")}},
        {"2017-03-10", {}},   // the day of death itself is no visit after it
    };
    // With --from and --to on the same day, only that day's visits count. On 03-11 only v1
    // qualifies, so only patient 1's cid is listed.
    for (const auto& d : days) {
        SCOPED_TRACE(d.day);
        const QString day = QString::fromLatin1(d.day);
        const Outcome r =
            midras({QStringLiteral("--check"), QStringLiteral("services-after-death"), QStringLiteral("--format"),
                    QStringLiteral("tsv"), QStringLiteral("--from"), day, QStringLiteral("--to"), day});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QStringList lines = QString::fromUtf8(r.out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        QStringList cids;
        // The second field (index 1) is the cid.
        for (const QString& line : lines.mid(1))
            cids << line.section(QLatin1Char('\t'), 1, 1);
        EXPECT_EQ(cids, d.cids);
    }
}

// A PDF larger than the piece the writer hands to the file at a time (a megabyte) is written
// whole, once: under a file-size limit well above its size, a writer that wrote a piece again
// fails at the limit instead of filling the disk.
TEST_F(CommandLine, APdfOfManyMegabytesIsWrittenWholeOnce)
{
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("checks"))));
    // 30,000 rows of text a compressor cannot shrink much: over a thousand pages
    testsupport::writeFile(
        home.filePath(QStringLiteral("checks/many-rows.sql")),
        "-- title: แถวจำนวนมาก\n-- key: n\n"
        "WITH d (k) AS (SELECT 0 UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4\n"
        "  UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9)\n"
        "SELECT n, CONCAT('รายการที่ ', n) AS label, MD5(n) AS code, SHA1(n) AS mark\n"
        "FROM (SELECT a.k * 10000 + b.k * 1000 + c.k * 100 + e.k * 10 + f.k + 1 AS n\n"
        "      FROM d a, d b, d c, d e, d f) t\n"
        "WHERE n <= 30000 ORDER BY n\n");
    const QString pdf = home.filePath(QStringLiteral("many.pdf"));
    // The limit is 64 MiB, far above the expected size, so only a runaway writer would reach it.
    constexpr rlim_t limit = rlim_t(64) << 20;
    const Outcome r = midras({QStringLiteral("--check"), QStringLiteral("many-rows"), QStringLiteral("--format"),
                              QStringLiteral("pdf"), QStringLiteral("--out"), pdf},
                             fileSizeLimit(limit));
    ASSERT_FALSE(r.crashed);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const qint64 size = QFileInfo(pdf).size();
    // Past 2 MiB, so the file took more than two writer pieces.
    EXPECT_GT(size, qint64(2) << 20) << "past two pieces of a megabyte";
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    // pdfinfo prints a "Pages:" line, and the captured number is the last page.
    const QString pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(text).captured(1);
    ASSERT_FALSE(pages.isEmpty()) << text.toStdString();
    // every row is there: the last one on the last page
    QProcess last;
    // -f and -l both take the last page number, so only that page's text is extracted.
    last.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-f"), pages, QStringLiteral("-l"), pages, pdf,
                QStringLiteral("-")});
    ASSERT_TRUE(last.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(last.readAllStandardOutput()).contains(QStringLiteral("30000 รายการที่ 30000")));
}
