// The printed pages, read back by an independent reader (poppler's pdftotext).
#include "platform/files/safe_file.h"
#include "platform/print/grid_printer.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

grid::ShownRow dataRow(const QVariantList& values)
{
    grid::ShownRow r;
    r.values = values;
    return r;
}

// Numbered rows of Thai names, as a grid with a row-number column shows them.
grid::GridSnapshot numberedList(int rows)
{
    grid::GridSnapshot s;
    s.captions = {QStringLiteral("No"), QStringLiteral("HN"), QStringLiteral("ชื่อผู้ป่วย"), QStringLiteral("สกุล")};
    for (int i = 1; i <= rows; ++i)
        s.rows << dataRow({qlonglong(i), QStringLiteral("HN%1").arg(i, 5, 10, QLatin1Char('0')),
                           i == 2       ? QStringLiteral("สมชาย")
                               : i == 3 ? QStringLiteral("แก้วมณี")
                                        : QStringLiteral("มาลี"),
                           QStringLiteral("ใจดี")});
    return s;
}

int pageCount(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const auto m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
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
    grid::GridSnapshot s;
    s.captions = {QStringLiteral("No"), QStringLiteral("Note"), QStringLiteral("Last")};
    grid::ShownRow group;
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
                 settings::FileError);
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

}   // namespace
