// The printed pages, read back by an independent reader (poppler's pdftotext, pdffonts).
#include "platform/files/safe_file.h"
#include "platform/preview/print_preview.h"
#include "platform/print/page_layout.h"
#include "platform/print/text_shaper.h"
#include "support/child_process.h"
#include "support/recording_printer.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The text of pages [first, last] (0: to the end), laid out as on the page.
QString pdfText(const QString& path, int first = 1, int last = 0)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(first)};
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path.toStdString() << ": "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QSet<QString> words(const QString& text)
{
    const QStringList w = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return {w.begin(), w.end()};
}

table::ShownRow dataRow(const QVariantList& values)
{
    table::ShownRow r;
    r.values = values;
    return r;
}

// Numbered rows of Thai names, as a grid with a row-number column shows them.
table::GridSnapshot numberedList(int rows)
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("No"), QStringLiteral("HN"), QStringLiteral("ชื่อผู้ป่วย"), QStringLiteral("สกุล")};
    for (int i = 1; i <= rows; ++i)
        s.rows << dataRow({qlonglong(i), QStringLiteral("HN%1").arg(i, 5, 10, QLatin1Char('0')),
                           i == 2       ? QStringLiteral("สมชาย")
                               : i == 3 ? QStringLiteral("แก้วมณี")
                                        : QStringLiteral("มาลี"),
                           QStringLiteral("ใจดี")});
    return s;
}

QString output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pageCount(const QString& path)
{
    const auto m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(output(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class GridPrinter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(GridPrinter, SmallListHoldsTheTitleANameAndEveryRowNumber)
{
    const QString path = file("small.pdf");
    print::PageTitle title{QStringLiteral("ให้บริการคนตาย"), QString(), QDateTime(QDate(2018, 3, 1), QTime(9, 5))};
    print::writePdf(numberedList(5), title, path);
    EXPECT_EQ(pageCount(path), 1);
    const QString text = pdfText(path);
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("ให้บริการคนตาย"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2018-03-01 09:05"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("สมชาย"))) << text.toStdString();
    // a tone mark over a bare consonant survives only with a face that places it, not swaps it
    EXPECT_TRUE(text.contains(QStringLiteral("แก้วมณี"))) << text.toStdString();
    const QSet<QString> w = words(text);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(w.contains(QString::number(i))) << i;
        EXPECT_TRUE(w.contains(QStringLiteral("HN%1").arg(i, 5, 10, QLatin1Char('0')))) << i;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("1 / 1"))) << "the page number";
}

// A long list breaks into pages, each headed by the title and the column captions, and
// numbered; every row is on exactly one page, in order.
TEST_F(GridPrinter, PageBreaksRepeatTheTitleAndTheCaptions)
{
    const QString path = file("long.pdf");
    print::writePdf(numberedList(150), print::PageTitle{QStringLiteral("OPD Card"), QStringLiteral("Form A1")}, path);
    const int pages = pageCount(path);
    ASSERT_GE(pages, 3);
    QList<int> seen;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(path, page, page);
        EXPECT_TRUE(text.startsWith(QStringLiteral("OPD Card"))) << text.left(200).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Form A1")));
        const QSet<QString> w = words(text);
        for (const char* caption : {"No", "HN", "สกุล"})
            EXPECT_TRUE(w.contains(QString::fromUtf8(caption))) << caption;
        EXPECT_TRUE(text.contains(QStringLiteral("%1 / %2").arg(page).arg(pages)));
        for (const auto& m : QRegularExpression(QStringLiteral("HN(\\d{5})")).globalMatch(text))
            seen << m.captured(1).toInt();
    }
    QList<int> all;
    for (int i = 1; i <= 150; ++i)
        all << i;
    EXPECT_EQ(seen, all);
}

// Group rows print as the grid shows them; a long text wraps in its column instead of pushing
// the others off the page.
TEST_F(GridPrinter, GroupRowsAndLongTextsStayOnThePage)
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("No"), QStringLiteral("Note"), QStringLiteral("Last")};
    table::ShownRow group;
    group.isGroup = true;
    group.groupText = QStringLiteral("Sex : 1 (2)");
    s.rows << group;
    const QString longText = QStringLiteral("word ").repeated(200).trimmed();
    s.rows << dataRow({qlonglong(1), longText, QStringLiteral("LASTCOL1")});
    s.rows << dataRow({qlonglong(2), QStringLiteral("short"), QStringLiteral("LASTCOL2")});
    const QString path = file("group.pdf");
    print::writePdf(s, print::PageTitle{QStringLiteral("Grouped"), QString()}, path);
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("Sex : 1 (2)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("LASTCOL1")));
    EXPECT_TRUE(text.contains(QStringLiteral("LASTCOL2")));
    EXPECT_EQ(text.count(QStringLiteral("word")), 200);
}

// The file goes through the checked writer: a folder that is not there fails with the file's
// name and leaves nothing; an existing file is replaced whole.
TEST_F(GridPrinter, WriteFailsCleanlyAndReplacesWhole)
{
    const QString missing = file("no/such/folder/x.pdf");
    EXPECT_THROW(print::writePdf(numberedList(1), print::PageTitle{QStringLiteral("T"), QString()}, missing),
                 files::FileError);
    EXPECT_FALSE(QFileInfo::exists(file("no")));

    const QString path = file("again.pdf");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(200000, 'x'));
    old.close();
    print::writePdf(numberedList(1), print::PageTitle{QStringLiteral("T"), QString()}, path);
    EXPECT_EQ(pageCount(path), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("again.pdf")}));
}

// Thai whose marks a PDF reader loses most easily comes back letter for letter: tone marks
// over upper vowels, sara am, marks over narrow consonants, Thai and digits in one cell; the
// page reads, line by line, as the list does.
TEST_F(GridPrinter, ThaiTextComesBackExactly)
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("คำนำหน้า"), QStringLiteral("ชื่อ"), QStringLiteral("สกุล"),
                  QStringLiteral("เลขบัตรประจำตัว")};
    const QList<QStringList> cells = {
        {QStringLiteral("ด.ช."), QStringLiteral("น้ำฝน"), QStringLiteral("ใจดีมีสุขเจริญ"), QStringLiteral("0009550112837")},
        {QStringLiteral("นาง"), QStringLiteral("ผู้ใหญ่ชื่อ"), QStringLiteral("ศรีสุวรรณ์"), QStringLiteral("3100500123456")},
        {QStringLiteral("พระ"), QStringLiteral("กำนัน ทำดี"), QStringLiteral("ฤๅษีปี่นี้"), QStringLiteral("-2")},
        {QStringLiteral("Mr"), QStringLiteral("AVATAR Té"), QStringLiteral("ป.1 ห้อง 2/3"), QStringLiteral("12:30")},
    };
    for (const QStringList& row : cells)
        s.rows << dataRow({row[0], row[1], row[2], row[3]});
    const QString path = file("thai.pdf");
    print::writePdf(s,
                    {QStringLiteral("ข้อมูลผู้ให้บริการ"), QStringLiteral("คำนำหน้าไม่ตรงกับเพศ"),
                     QDateTime(QDate(2026, 1, 15), QTime(9, 5))},
                    path);
    QStringList expected{QStringLiteral("ข้อมูลผู้ให้บริการ พิมพ์เมื่อ 2026-01-15 09:05"), QStringLiteral("คำนำหน้าไม่ตรงกับเพศ"),
                         s.captions.join(QLatin1Char(' '))};
    for (const QStringList& row : cells)
        expected << row.join(QLatin1Char(' '));
    expected << QStringLiteral("หน้า 1 / 1");
    QStringList lines;
    for (const QString& line : pdfText(path).split(QLatin1Char('\n')))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    EXPECT_EQ(lines, expected);
}

// The document's title is the caption; every font is in the file, as a subset, and the Thai
// face is the one the distribution ships.
TEST_F(GridPrinter, TitledByTheCaptionWithItsFontsEmbeddedAsSubsets)
{
    const QString path = file("fonts.pdf");
    print::writePdf(numberedList(3), print::PageTitle{QStringLiteral("ทะเบียนผู้เสียชีวิต"), QString()}, path);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Title: +ทะเบียนผู้เสียชีวิต$"), QRegularExpression::MultilineOption)
                    .match(output(QStringLiteral("pdfinfo"), {path}))
                    .hasMatch());
    // name type encoding emb sub uni object ID
    const QStringList fonts =
        output(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& line : fonts) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 7) << line.toStdString();
        EXPECT_TRUE(f[0].contains(QStringLiteral("+Loma"))) << line.toStdString();
        EXPECT_EQ(f[f.size() - 5], QStringLiteral("yes")) << "embedded: " << line.toStdString();
        EXPECT_EQ(f[f.size() - 4], QStringLiteral("yes")) << "a subset: " << line.toStdString();
    }
}

// A cell too wide for its column wraps; a reader finds it whole on its first line (a name or
// an identity number is searched whole), and finds it once.
TEST_F(GridPrinter, AWrappedCellIsFoundWhole)
{
    table::GridSnapshot s;
    for (int c = 0; c < 18; ++c)
        s.captions << QStringLiteral("คอลัมน์%1").arg(c);
    QVariantList values{QStringLiteral("3100500123456"), QStringLiteral("ศรีสุวรรณวัฒนากุลชัยมงคลเจริญ")};
    for (int c = 2; c < 18; ++c)
        values << QStringLiteral("ข้อความยาวพอสมควรในช่องที่%1").arg(c);
    s.rows << dataRow(values);
    print::TextShaper shaper;
    print::SnapshotRows rows(s);
    print::PageLayout layout(rows, {QStringLiteral("T"), QString()}, shaper);
    const print::Page page = layout.page(0);
    int broken = 0;
    for (const print::PlacedText& t : page.texts())
        if (t.text != t.searchText && !t.searchText.isEmpty())
            ++broken;
    ASSERT_GE(broken, 2) << "the number and the name wrap in their columns";

    const QString path = file("wrapped.pdf");
    print::writePdf(s, {QStringLiteral("T"), QString()}, path);
    const QString text = pdfText(path);
    for (const QVariant& v : values)
        EXPECT_EQ(text.count(v.toString()), 1) << v.toString().toStdString() << "\n" << text.toStdString();
}

// A disk that fills up part-way through leaves the old file as it was and no temporary file.
TEST_F(GridPrinter, AFullDiskLeavesTheOldFile)
{
    const QString path = file("full.pdf");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const auto outcome = testsupport::runWithFileSizeLimit(20000, [&] {
        print::writePdf(numberedList(400), print::PageTitle{QStringLiteral("T"), QString()}, path);
    });
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("File too large"))) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.error.contains(path)) << outcome.error.toStdString();
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("full.pdf")}));
}

// Printed to a PDF file from the preview's print dialog, the list is the file writePdf makes
// (Thai kept exactly), not the one Qt's PDF engine would make; a print queue or the preview
// itself gets the pages drawn with Qt.
TEST_F(GridPrinter, PrintingToAPdfFileWritesOurPdf)
{
    table::GridSnapshot s;
    s.captions = {QStringLiteral("ชื่อ")};
    s.rows << dataRow({QStringLiteral("ผู้ใหญ่ชื่อ")}) << dataRow({QStringLiteral("ใจดีมีสุขเจริญ")});
    const print::PageTitle title{QStringLiteral("ข้อมูลผู้ให้บริการ"), QString()};
    const QString path = file("printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    preview::printOrWrite(s, title, printer);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Creator: +midras$"), QRegularExpression::MultilineOption)
                    .match(output(QStringLiteral("pdfinfo"), {path}))
                    .hasMatch());
    const QString text = pdfText(path);
    EXPECT_TRUE(text.contains(QStringLiteral("ผู้ใหญ่ชื่อ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ใจดีมีสุขเจริญ"))) << text.toStdString();

    testsupport::RecordingPrinter queue;
    preview::printOrWrite(s, title, queue);
    ASSERT_EQ(queue.pages().size(), 1);
    EXPECT_FALSE(queue.pages()[0].texts.isEmpty()) << "drawn with Qt";
}

}   // namespace
