// The command line's row-by-row export against the grid's own export of the same rows, on
// the demo clinic with a few awkward values added, and the one-workbook export of every check.
#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "panes/report_runner.h"
#include "platform/db/connection.h"
#include "platform/export/formats.h"
#include "platform/xls/xls_writer.h"
#include "report/stream_export.h"
#include "support/demo_clinic_suite.h"
#include "support/test_db.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Every connection in these tests is opened with this one fixed time, so the grid run and the
// streamed run of a check see the same clock value.
const QString kNow = QStringLiteral("2024-11-15 10:00:00");
// The from and to values, in that order, given to any check that takes parameters. The
// command-line test passes the same two values as --from and --to.
const QStringList kDates = {QStringLiteral("2023-10-01"), QStringLiteral("2024-11-15")};

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as the text "(unreadable)" rather than failing here, so
    // callers only ever compare bytes.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QJsonObject readSheet(const QString& path, int sheet)
{
    // Runs the Python reader script in its "full" mode on one sheet of a workbook and parses what
    // it prints as a JSON object. The reader is allowed three minutes (180000 ms).
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(MIDRAS_SOURCE_DIR "/tests/fixtures/xls/read_xls.py"), path, QStringLiteral("full"),
             QString::number(sheet)});
    // A timeout, a crash or a non-zero exit records a non-fatal failure along with the script's
    // stderr and returns an empty object, so the caller's later checks fail against that empty
    // object instead of the test stopping here.
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "xlrd could not read " << path.toStdString() << ":\n"
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The suite shares one demo clinic, loaded once for all of its tests; the tests reach it through
// clinic.
class StreamExport : public testsupport::DemoClinicSuite<StreamExport> {
protected:
    // addAwkwardRows is passed as the hook that edits the clinic after it is loaded, before any
    // test runs.
    static void SetUpTestSuite() { loadClinic(3, addAwkwardRows); }

    static void addAwkwardRows(testdb::ClinicDb& clinic)
    {
        // text a spreadsheet would run, separators, quotes and line breaks, a number as text,
        // NULLs, and a code no lookup row has
        clinic.exec(QStringLiteral(
            "INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality, birthdate) VALUES "
            "(990001,'0123456789012','=HYPERLINK(\"x\")','-5','a,b\"c\r\nd','1','99','1980-02-29'),"
            "(990002,'1234567890123','นาง','+ทดสอบ','@x\tz','7','99',NULL),"
            "(990003,'3333333333333',NULL,NULL,NULL,NULL,'99',NULL)"));
        auto c = clinic.connection(kNow);
        report::drawSample(*c);   // the audit sheets read it
        // The diagnosis sheet orders by visit and diagnosis type only: one diagnosis of each
        // type per visit makes its row order, and so every comparison here, repeatable.
        clinic.exec(QStringLiteral(
            "DELETE o FROM ovstdiag o JOIN (SELECT vn, diagtype, MIN(ovst_diag_id) AS keep FROM ovstdiag "
            "GROUP BY vn, diagtype) k ON k.vn = o.vn AND k.diagtype = o.diagtype WHERE o.ovst_diag_id <> k.keep"));
    }
    // A check with no parameters gets an empty list, and any check with parameters gets both
    // dates. The grid run and the streamed run call this with the same check, so they always
    // receive the same values.
    static QStringList valuesFor(const report::ReportDef& def)
    {
        return def.parameters.isEmpty() ? QStringList() : kDates;
    }
};

// Each built-in check is run once into a grid snapshot. Then, for each format, the snapshot is
// written by the grid's exporter and the check is run again by the streaming exporter. The same
// two paths are reused for every format, so each pass overwrites the files of the one before.
TEST_F(StreamExport, EveryCheckWritesTheBytesOfTheGridsOwnExport)
{
    QTemporaryDir dir;
    auto c = clinic->connection(kNow);
    int withRows = 0;
    for (const report::ReportDef& def : catalog::builtIn().reports()) {
        SCOPED_TRACE(def.cliName.toStdString());
        const table::GridSnapshot snap = panes::runReport(*c, def, valuesFor(def));
        // Counts the checks that returned at least one row; a check with no rows only compares its
        // headers.
        withRows += snap.rows.isEmpty() ? 0 : 1;
        // every format but the printed pages, which carry the time they were made
        for (const output::Format& f : output::formats()) {
            if (f.printed)
                continue;
            // Both files are named without an extension, so the two exporters get identical inputs
            // apart from the path.
            const QString grid = dir.filePath(QStringLiteral("grid"));
            const QString streamed = dir.filePath(QStringLiteral("streamed"));
            output::exportSnapshot(snap, grid, f);
            report::exportReport(*c, def, valuesFor(def), streamed, f);
            const QByteArray ours = readAll(streamed), theirs = readAll(grid);
            // std::mismatch gives the first position where the two files differ, for example byte
            // 2 for "abcd" against "abXd". If one file is a prefix of the other, it gives the
            // shorter file's length. ASSERT stops the test at the first format that differs.
            ASSERT_TRUE(ours == theirs) << "format " << f.name.toStdString() << ": the files differ from byte "
                                        << std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end()).first
                    - ours.begin();
        }
    }
    // Without this floor, a clinic where most checks return nothing would let the byte comparisons
    // pass with little to compare.
    EXPECT_GE(withRows, 8) << "the demo clinic should give most checks rows to compare";
}

// A check file's exact decimals: the workbook holds the number, fraction and all, as the grid's
// own export writes it, and an independent reader finds it so.
TEST_F(StreamExport, DecimalsKeepTheirFraction)
{
    QTemporaryDir dir;
    // The check file is written into its own directory and loaded on top of an empty catalog, so
    // only this check is present.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("checks"))));
    QFile file(dir.filePath(QStringLiteral("checks/amounts.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The header lines give the title and the key column. The query returns one text column
    // followed by five numbers: three DECIMAL values with a fraction or scale, one DECIMAL(4,0)
    // and one plain integer.
    file.write("-- title: ยอด\n-- key: hn\n"
               "SELECT 'a' AS hn, CAST(12.75 AS DECIMAL(10,2)) AS amount, CAST(-0.5 AS DECIMAL(6,3)) AS part,\n"
               "  CAST(3 AS DECIMAL(8,2)) AS whole, CAST(12 AS DECIMAL(4,0)) AS plain, 7 AS count_\n");
    file.close();
    const catalog::Catalog checks =
        catalog::withCheckFiles(catalog::Catalog(), {dir.filePath(QStringLiteral("checks"))});
    // The lookup name is the file name without .sql; the ASSERT below stops the test if the check
    // was not found under it.
    const catalog::Check* check = checks.find(QStringLiteral("amounts"));
    ASSERT_NE(check, nullptr);
    auto c = clinic->connection(kNow);
    const QString streamed = dir.filePath(QStringLiteral("streamed.xls"));
    const QString grid = dir.filePath(QStringLiteral("grid.xls"));
    report::exportReport(*c, check->report, {}, streamed, *output::formatNamed(QStringLiteral("xls")));
    output::exportSnapshot(panes::runReport(*c, check->report, {}), grid, *output::formatNamed(QStringLiteral("xls")));
    const QJsonObject sheet = readSheet(streamed, 0);
    // Reads row "1" of the reader's output, whose six cells match the six selected columns.
    const QJsonArray row = sheet[QStringLiteral("rows")][QStringLiteral("1")].toArray();
    ASSERT_EQ(row.size(), 6) << QJsonDocument(sheet).toJson().toStdString();
    // Index i+1 skips the hn column. 12.75, -0.5, 3, 12 and 7 are all exact in binary, so
    // EXPECT_EQ on doubles is safe here.
    const double expected[] = {12.75, -0.5, 3, 12, 7};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row[i + 1][QStringLiteral("type")].toString(), QStringLiteral("number"));
        EXPECT_EQ(row[i + 1][QStringLiteral("value")].toDouble(), expected[i]);
    }
    // The streamed workbook must also match the grid's own export byte for byte.
    EXPECT_TRUE(readAll(streamed) == readAll(grid)) << "the grid's own export differs";
}

TEST_F(StreamExport, AFailedStatementLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The target already holds "old", so the test can see whether a failed export touched it.
    f.write("old");
    f.close();
    auto c = clinic->connection(kNow);
    const report::ReportDef def = catalog::builtIn().reports().first();   // reads person
    // Hiding person makes the statement of the first built-in check fail on the server.
    clinic->exec(QStringLiteral("RENAME TABLE person TO person_gone"));
    EXPECT_THROW(report::exportReport(*c, def, {}, path, *output::formatNamed(QStringLiteral("csv"))), std::exception);
    // EXPECT_THROW does not stop the test, so the table is always renamed back for the suite's
    // later tests, which share this clinic.
    clinic->exec(QStringLiteral("RENAME TABLE person_gone TO person"));
    EXPECT_EQ(readAll(path), QByteArray("old"));
    // Exactly one file is counted, hidden ones included: no temporary file was left beside the
    // target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Writes a config and an owner-only password file into a temporary home. It runs the midras binary
// once with --check all into a single workbook, then once per installed check into that check's
// own workbook. Each sheet i of the combined book must equal sheet 0 of the single export, apart
// from the list of sheet names.
TEST_F(StreamExport, CheckAllWritesOneSheetPerCheckAsTheSingleExports)
{
    QTemporaryDir home;
    {
        QFile ini(home.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[setting]\nserver=%1\ndatabase=%2\nusername=%3\nport=%4\n")
                      .arg(testdb::host(), clinic->name(), clinic->user())
                      .arg(testdb::port())
                      .toUtf8());
        QFile pw(home.filePath(QStringLiteral("pw")));
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        pw.write(testdb::ClinicDb::password().toUtf8() + '\n');
        pw.close();
        // The password file is restricted to its owner; the summary tests show that a file others
        // can read is refused.
        pw.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    auto midras = [&](QStringList args) {
        args << QStringLiteral("--password-file") << home.filePath(QStringLiteral("pw"));
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIDRAS_HOME"), home.path());
        env.insert(QStringLiteral("MIDRAS_NO_KEYCHAIN"), QStringLiteral("1"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MIDRAS_BINARY_DIR "/midras"), args);
        p.waitForFinished(120000);
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // A successful run must leave stderr empty as well as exit with status 0.
        EXPECT_EQ(p.readAllStandardError(), QByteArray()) << "nothing on stderr when it succeeds";
    };
    const QString book = home.filePath(QStringLiteral("all.xls"));
    const QStringList dates = {QStringLiteral("--from"), kDates[0], QStringLiteral("--to"), kDates[1]};
    midras(QStringList{QStringLiteral("--check"), QStringLiteral("all"), QStringLiteral("--format"),
                       QStringLiteral("xls"), QStringLiteral("--out"), book}
           + dates);

    // Sheet i of the book is matched to reports[i], so the book's sheets must follow this list's
    // order.
    const QList<report::ReportDef> reports = catalog::installed(catalog::builtIn()).reports();
    QStringList names;
    for (int i = 0; i < reports.size(); ++i) {
        const report::ReportDef& def = reports[i];
        SCOPED_TRACE(def.cliName.toStdString());
        const QString single = home.filePath(def.cliName + QStringLiteral(".xls"));
        midras(QStringList{QStringLiteral("--check"), def.cliName, QStringLiteral("--format"), QStringLiteral("xls"),
                           QStringLiteral("--out"), single}
               + (def.parameters.isEmpty() ? QStringList() : dates));
        QJsonObject fromBook = readSheet(book, i);
        QJsonObject alone = readSheet(single, 0);
        // take removes the sheet list from the combined book before the comparison and keeps it.
        // Every iteration reads the same book, so names ends up holding that book's full list.
        names = fromBook.take(QStringLiteral("sheets")).toVariant().toStringList();
        alone.remove(QStringLiteral("sheets"));
        EXPECT_EQ(fromBook, alone);
    }
    ASSERT_EQ(names.size(), reports.size());
    for (int i = 0; i < reports.size(); ++i) {
        // A name is the check's name cut to 31 characters. indexOf returning i shows that no
        // earlier sheet has the same name.
        EXPECT_LE(names[i].size(), 31);
        EXPECT_EQ(names.indexOf(names[i]), i) << "sheet names are unique";
        EXPECT_EQ(names[i], reports[i].cliName.left(31)) << "in --list order";
    }
}

}   // namespace
