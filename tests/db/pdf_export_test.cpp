// The command line's PDF of every check, read back by poppler's pdftotext, against the CSV of
// the same check: a district that searches the PDF for a name or a number finds what the
// clinic's list holds, Thai marks and all.
#include "audit/opd_audit.h"
#include "catalog/catalog.h"
#include "catalog/check_files.h"
#include "platform/db/connection.h"
#include "support/cli_run.h"
#include "support/delimited_text.h"
#include "support/demo_clinic_suite.h"
#include "support/test_db.h"
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kNow = QStringLiteral("2024-11-15 10:00:00");
const QStringList kDates = {QStringLiteral("--from"), QStringLiteral("2023-10-01"), QStringLiteral("--to"),
                            QStringLiteral("2024-11-15")};

QString normalised(const QString& text)
{
    return text.simplified();
}

QStringList wordsOf(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A CSV cell as the grid shows it: without the apostrophe that keeps a spreadsheet from
// running it.
QString shownCell(const QString& field)
{
    static const QRegularExpression marked(QStringLiteral("^'[=+\\-@\\t\\r]"));
    return marked.match(field).hasMatch() ? field.mid(1) : field;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& path, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
}

QString pdfInfo(const QString& path, const QString& key)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const auto m =
        QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption).match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

class PdfExport : public testsupport::DemoClinicSuite<PdfExport> {
protected:
    static void SetUpTestSuite() { loadClinic(5, addHardNames); }

    static void addHardNames(testdb::ClinicDb& clinic)
    {
        // names whose marks a PDF reader loses most easily, a line break and text a
        // spreadsheet would run
        clinic.exec(
            QStringLiteral("INSERT INTO person (person_id, cid, pname, fname, lname, sex, nationality, birthdate, "
                           "house_regist_type_id, person_discharge_id) VALUES "
                           "(990001,'0009550112837','นาย','น้ำฝน','ใจดีมีสุขเจริญ','2','99','1980-02-29',1,'9'),"
                           "(990002,'1234567890123','นาง','ผู้ใหญ่ชื่อ','=SUM(1)','1','99','1975-06-01',1,'9'),"
                           "(990003,'3333333333333','ด.ช.','กำนัน','สอง\nบรรทัด','2','99','2015-01-01',3,'9')"));
        report::drawSample(*clinic.connection(kNow));   // the audit sheets read it
    }

    void SetUp() override
    {
        DemoClinicSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(home.isValid());
        QFile pw(home.filePath(QStringLiteral("pw")));
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        pw.write(testdb::ClinicDb::password().toUtf8() + '\n');
        pw.close();
        pw.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // The check written by the command line as `format` to a file; its path.
    QString write(const report::ReportDef& def, const QString& format)
    {
        const QString path = home.filePath(def.cliName + QLatin1Char('.') + format);
        QStringList args{QStringLiteral("--check"),         def.cliName,
                         QStringLiteral("--format"),        format,
                         QStringLiteral("--out"),           path,
                         QStringLiteral("--server"),        testdb::host(),
                         QStringLiteral("--port"),          QString::number(testdb::port()),
                         QStringLiteral("--database"),      clinic->name(),
                         QStringLiteral("--user"),          clinic->user(),
                         QStringLiteral("--password-file"), home.filePath(QStringLiteral("pw"))};
        if (!def.parameters.isEmpty())
            args << kDates;
        const testsupport::CliRun r = testsupport::runCli(args, checks(), home.path());
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return path;
    }

    static const catalog::Catalog& checks()
    {
        static const catalog::Catalog installed = catalog::installed(catalog::builtIn());
        return installed;
    }

    QList<QStringList> csvOf(const report::ReportDef& def)
    {
        QFile f(write(def, QStringLiteral("csv")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QStringList> rows = testsupport::parseDelimited(f.readAll());
        for (QStringList& row : rows)
            for (QString& cell : row)
                cell = shownCell(cell);
        return rows;
    }

    static report::ReportDef check(const QString& name)
    {
        for (const report::ReportDef& def : checks().reports())
            if (def.cliName == name)
                return def;
        ADD_FAILURE() << "no check " << name.toStdString();
        return {};
    }

    QTemporaryDir home;
};

// Every check: each word of every caption and cell of its CSV is in its PDF's text, as often,
// and the PDF's title is the window's caption.
TEST_F(PdfExport, EveryCheckHoldsEveryCellOfItsCsv)
{
    int withRows = 0;
    for (const report::ReportDef& def : checks().reports()) {
        SCOPED_TRACE(def.cliName.toStdString());
        const QList<QStringList> csv = csvOf(def);
        ASSERT_FALSE(csv.isEmpty());
        withRows += csv.size() > 1 ? 1 : 0;
        const QString pdf = write(def, QStringLiteral("pdf"));
        EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), def.shownCaption().trimmed());   // pdfinfo trims
        QHash<QString, int> found;
        for (const QString& w : wordsOf(pdfText(pdf)))
            ++found[w];
        QHash<QString, int> wanted;
        for (const QStringList& row : csv.mid(1))
            for (const QString& cell : row)
                for (const QString& w : wordsOf(cell))
                    ++wanted[w];
        for (const QString& caption : csv.first())
            for (const QString& w : wordsOf(caption))
                wanted[w] += 1;   // at least once; it heads every page
        for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
            EXPECT_GE(found.value(it.key()), it.value()) << it.key().toStdString();
    }
    EXPECT_GE(withRows, 8) << "the demo clinic should give most checks rows to compare";
}

// The providers', the title-and-sex and the audit Form A1 lists, page by page: under the
// title, the column captions and then the rows, word for word as the CSV has them, and the
// page number at the foot.
TEST_F(PdfExport, ListsReadAsTheirCsv)
{
    for (const char* name : {"providers", "title-sex-person", "title-sex-patient", "audit-a1"}) {
        SCOPED_TRACE(name);
        const report::ReportDef def = check(QString::fromLatin1(name));
        const QList<QStringList> csv = csvOf(def);
        ASSERT_GT(csv.size(), 1) << "rows to compare";
        const QString pdf = write(def, QStringLiteral("pdf"));
        const int pages = pdfInfo(pdf, QStringLiteral("Pages")).toInt();
        ASSERT_GE(pages, 1);

        const QString captions = normalised(csv.first().join(QLatin1Char(' ')));
        QString head = normalised(def.shownCaption());
        if (!def.windowCaption.isEmpty())
            head += QLatin1Char(' ') + normalised(def.title);
        QStringList rows;
        for (const QStringList& row : csv.mid(1))
            rows << normalised(row.join(QLatin1Char(' ')));
        const QString body = rows.join(QLatin1Char(' '));

        QString read;
        for (int p = 1; p <= pages; ++p) {
            SCOPED_TRACE(p);
            QString text = normalised(pdfText(pdf, p));
            // the first line holds the caption and, on its right, the time of printing
            static const QRegularExpression printed(QStringLiteral(" พิมพ์เมื่อ \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d"));
            text.remove(printed);
            ASSERT_TRUE(text.startsWith(head + QLatin1Char(' ') + captions + QLatin1Char(' ')))
                << text.left(400).toStdString();
            const QString foot = QStringLiteral(" หน้า %1 / %2").arg(p).arg(pages);
            ASSERT_TRUE(text.endsWith(foot)) << text.right(200).toStdString();
            text = text.mid(head.size() + captions.size() + 2);
            text.chop(foot.size());
            read += (read.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        }
        EXPECT_EQ(read, body);
    }
}

}   // namespace
