/*
 * Checks the delimited-text export. It covers how toDelimited writes each value, quotes fields,
 * adds a byte-order mark and guards formula-like text, both one field at a time through oneField
 * and as whole tables. It checks how writeFileAtomically replaces a file or throws XlsError naming
 * the path. It also checks that exportSnapshot's CSV and TSV files equal, byte for byte, what
 * toDelimited makes from the same snapshot in one call.
 */
#include "platform/export/formats.h"
#include "platform/export/text_export.h"
#include "platform/xls/xls_writer.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <gtest/gtest.h>

using namespace xls;
using namespace output;

namespace {

// With an empty header the output starts with a bare CR LF, so cutting two bytes from the front
// and two from the end leaves the field alone: CR LF plain CR LF gives plain.
QByteArray oneField(const QVariant& v, QChar sep)
{
    QByteArray line = toDelimited({}, {{v}}, sep, false);
    line.remove(0, 2);   // the empty header line
    line.chop(2);   // CR LF
    return line;
}

}   // namespace

TEST(TextExport, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    const struct {
        QVariant value;
        QChar sep;
        QByteArray written;
    } cases[] = {
        {QStringLiteral("plain"), u',', "plain"},
        {QStringLiteral("a,b"), u',', "\"a,b\""},
        {QStringLiteral("a,b"), u'\t', "a,b"},
        {QStringLiteral("a\tb"), u'\t', "\"a\tb\""},
        {QStringLiteral("say \"hi\""), u',', "\"say \"\"hi\"\"\""},
        {QStringLiteral("line\nbreak"), u',', "\"line\nbreak\""},
        {QStringLiteral("cr\ronly"), u',', "\"cr\ronly\""},
        {QStringLiteral(" ชื่อ - สกุล "), u',', " ชื่อ - สกุล "},   // blanks kept, not quoted
        {QString(), u',', ""},
        {QVariant(), u',', ""},   // NULL
        {QDate(2024, 1, 5), u',', "2024-01-05"},
        {QTime(7, 5, 3), u',', "07:05:03"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), u',', "2024-12-31 23:59:59"},
        {qlonglong(1234567890123), u',', "1234567890123"},
        {0.1, u',', "0.1"},
        {-2.5, u',', "-2.5"},
        {QStringLiteral("ฟัน😀"), u',', "ฟัน😀"},   // a pair of surrogates is one character
        {QString(QChar(0xD800)) + u'a', u',', "?a"},   // a lone one is unwritable, as toUtf8 has it
    };
    // Quotes come only from the separator in use, a double quote, CR or LF. A comma under tabs and
    // blanks at either end stay bare, and inner quotes are doubled.
    for (const auto& c : cases)
        EXPECT_EQ(oneField(c.value, c.sep), c.written) << c.value.toString().toStdString();
}

TEST(TextExport, WholeTableWithAndWithoutBom)
{
    const QStringList header{QStringLiteral("ลำดับ"), QStringLiteral("HN ผู้ป่วย"), QStringLiteral("note")};
    const QList<QVariantList> rows{{1, QStringLiteral("000123"), QVariant()},
                                   {2, QStringLiteral("000456"), QStringLiteral("x,y")}};
    // Every line, the last one too, ends in CR LF; a NULL is an empty field and 000123 stays
    // unquoted text.
    const QByteArray csv = toDelimited(header, rows, u',', false);
    EXPECT_EQ(csv, QStringLiteral("ลำดับ,HN ผู้ป่วย,note\r\n1,000123,\r\n2,000456,\"x,y\"\r\n").toUtf8());
    // The flag only prepends the three UTF-8 byte-order-mark bytes; the rest is the same.
    EXPECT_EQ(toDelimited(header, rows, u',', true), QByteArray("\xEF\xBB\xBF") + csv);
    EXPECT_EQ(toDelimited(header, {}, u'\t', false), QStringLiteral("ลำดับ\tHN ผู้ป่วย\tnote\r\n").toUtf8());
}

TEST(TextExport, AtomicWriteReplacesOrReportsThePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    writeFileAtomically(path, "first");
    writeFileAtomically(path, "second");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    // Only the target is left in the folder, so no temporary file remains beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.csv")});

    // A path under a missing folder and a path that is itself a folder must each throw XlsError
    // with the path in native separators.
    for (const QString& bad : {dir.filePath(QStringLiteral("missing/out.csv")), dir.path()}) {
        try {
            writeFileAtomically(bad, "x");
            ADD_FAILURE() << "wrote " << bad.toStdString();
        } catch (const XlsError& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(bad))) << e.what();
        }
    }
}

// Text a spreadsheet would run as a formula is shown as text; numbers stay numbers, in text
// cells too, and a cell that is a number type is never touched.
TEST(TextExport, FormulaLikeTextGetsAnApostrophe)
{
    const struct {
        QVariant value;
        QByteArray csv;
    } cases[] = {
        {QStringLiteral("=HYPERLINK(\"http://x\",\"click\")"), "\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\")\""},
        {QStringLiteral("@SUM(1+1)"), "'@SUM(1+1)"},
        {QStringLiteral("+66 81 234 5678"), "'+66 81 234 5678"},
        {QStringLiteral("-2+3"), "'-2+3"},
        {QStringLiteral("\tcmd"), "'\tcmd"},
        {QStringLiteral("\r=1"), "\"'\r=1\""},
        {QByteArray("=1+1"), "'=1+1"},
        {QStringLiteral("-2"), "-2"},
        {QStringLiteral("+3.5"), "+3.5"},
        {QStringLiteral("-1e5"), "-1e5"},
        {qlonglong(-2), "-2"},
        {-2.5, "-2.5"},
        {QStringLiteral("a=b"), "a=b"},
        {QStringLiteral("สมชาย"), "สมชาย"},
    };
    // The apostrophe goes in before quoting, so the HYPERLINK text, with its comma and quotes, is
    // then quoted with its quotes doubled. Text that reads as a number, like -2 or -1e5, and
    // numeric types stay as they are.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(oneField(c.value, u','), c.csv);
    }
    // the same rule in TSV, where the tab itself calls for quotes
    EXPECT_EQ(oneField(QStringLiteral("=1"), u'\t'), QByteArray("'=1"));
    // The leading tab calls for the apostrophe and the tab separator for quotes, so this field
    // gets both.
    EXPECT_EQ(oneField(QStringLiteral("\t=1"), u'\t'), QByteArray("\"'\t=1\""));
}

// A large export goes out a piece at a time: each piece once and in order, so the file is
// the whole text that toDelimited makes in one go.
TEST(TextExport, AMultiMegabyteExportIsTheWholeTextByteForByte)
{
    table::GridSnapshot snap;
    snap.captions = {QStringLiteral("ลำดับ"), QStringLiteral("=ชื่อ"), QStringLiteral("วันเกิด"), QStringLiteral("note")};
    // 40,000 rows with a group row before each thousand, so 40,040 shown rows; rows whose index is
    // a multiple of 7 get a note that needs quoting.
    for (int r = 0; r < 40000; ++r) {
        if (r % 1000 == 0)
            snap.rows.append(table::ShownRow{true, 0, QStringLiteral("หมู่ : %1 (1000)").arg(r / 1000), {}});
        snap.rows.append(
            table::ShownRow{false,
                            0,
                            {},
                            {r + 1, QStringLiteral("นายทดสอบ ลำดับที่ %1 ใจดีมาก").arg(r), QDate(1950, 1, 1).addDays(r),
                             r % 7 ? QVariant() : QStringLiteral("a,\"b\"")}});
    }
    QList<QVariantList> rows;
    for (const table::ShownRow& row : snap.rows)
        rows.append(row.isGroup ? QVariantList{row.groupText} : row.values);

    QTemporaryDir dir;
    for (const char* name : {"csv", "tsv"}) {
        SCOPED_TRACE(name);
        const Format& f = *formatNamed(QString::fromLatin1(name));
        const bool csv = f.name == QLatin1String("csv");
        // The csv flag also asks for the byte-order mark, so the CSV reference carries one and the
        // TSV one does not.
        const QByteArray whole = toDelimited(snap.captions, rows, csv ? u',' : u'\t', csv);
        // Over 3 MiB (3 << 20 bytes), so the comparison covers a large text.
        ASSERT_GT(whole.size(), 3 << 20);
        const QString path = dir.filePath(QStringLiteral("big"));
        exportSnapshot(snap, path, f);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_EQ(written.size(), whole.size());
        EXPECT_TRUE(written == whole) << "the files differ from byte "
                                      << std::mismatch(written.begin(), written.end(), whole.begin(), whole.end()).first
                - written.begin();
    }
}
