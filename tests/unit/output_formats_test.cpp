#include "platform/export/formats.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace output;

// The grid's export goes by the file's ending: a near miss (.xlsx) is not a workbook of ours.
TEST(OutputFormats, TheFileEndingChoosesTheFormat)
{
    const struct {
        const char* path;
        const char* format;
    } cases[] = {
        {"a.xls", "xls"},     {"A.XLS", "xls"},        {"b.tsv", "tsv"},    {"b.TXT", "tsv"},
        {"c.pdf", "pdf"},     {"d.csv", "csv"},        {"noending", "csv"}, {"f.xlsx", "csv"},
        {"g.pdf.csv", "csv"}, {"/tmp/x.tsv/y", "csv"}, {"-", "csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatOfPath(QString::fromUtf8(c.path)).name.toStdString(), c.format) << c.path;
}

TEST(OutputFormats, NamesMatchWhateverTheirCaseAndTheMessageListsThemAll)
{
    ASSERT_NE(formatNamed(QStringLiteral("PDF")), nullptr);
    EXPECT_EQ(formatNamed(QStringLiteral("PDF"))->name, QStringLiteral("pdf"));
    EXPECT_EQ(formatNamed(QStringLiteral("html")), nullptr);
    EXPECT_EQ(formatNamed(QString()), nullptr);
    // the command line's message, as its users have read it
    EXPECT_EQ(formatNames({QStringLiteral("html")}), QStringLiteral("csv, tsv, xls, pdf or html"));
}

// Each row of the table writes through its own writer; one that cannot reach its file fails with
// the reason and leaves nothing behind.
TEST(OutputFormats, EveryFormatWritesAndFailsWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    table::GridSnapshot snap;
    snap.captions = {QStringLiteral("a"), QStringLiteral("b")};
    snap.rows = {{true, 0, QStringLiteral("a : 1 (1)"), {}}, {false, 0, {}, {1, QStringLiteral("x")}}};
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.name.toStdString());
        const QString path = dir.filePath(QStringLiteral("out.") + f.suffixes.constFirst());
        exportSnapshot(snap, path, f);
        EXPECT_GT(QFileInfo(path).size(), 0);
        const QString nowhere = dir.filePath(QStringLiteral("no-such-folder/out.") + f.suffixes.constFirst());
        EXPECT_THROW(exportSnapshot(snap, nowhere, f), std::exception);
        EXPECT_FALSE(QFileInfo::exists(nowhere));
    }
}
