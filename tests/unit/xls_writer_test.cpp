/*
 * Tests the BIFF8 workbook writer by writing sheets through WorkbookWriter and checking the files
 * in three ways. An xlrd script reports each cell's type, value, format, boldness and indent as
 * JSON. A walk of its own checks the compound-file container and the workbook stream's records. A
 * LibreOffice conversion to CSV reads the file back. Further tests cover sheet-name cleaning,
 * group rows, the limits on rows, columns and text length that are refused without writing, and
 * file errors that must leave any old file as it was.
 */
#include "platform/export/formats.h"
#include "platform/export/text_export.h"
#include "platform/xls/xls_writer.h"
#include "support/child_process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

using namespace xls;
using namespace output;

namespace {

// One worksheet as data: a header row of captions, then the rows; a row with a group level
// (0 and up) is a group row whose first value is its text.
struct Sheet {
    // The name as given; the writer may change it, as SheetNameIsMadeAcceptable shows.
    QString name;
    QStringList header;
    QList<QVariantList> rows;
    // Indexed like rows; a missing entry counts as -1, an ordinary row, so an empty list makes
    // every row ordinary.
    QList<int> groupLevels;
};

// The sheet as a whole workbook, as the program's exports write one.
void writeWorkbook(const QString& path, const Sheet& sheet)
{
    // Target and row count are checked before the WorkbookWriter is created; a sheet with too many
    // rows throws XlsError here.
    checkTarget(path);
    checkRowCount(sheet.rows.size());
    WorkbookWriter book(path);
    book.beginSheet(sheet.name, sheet.header);
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList& row = sheet.rows[r];
        // Only the first value of a group row goes through groupText with its level; any later
        // values of that row are written as plain cells.
        const int level = sheet.groupLevels.value(r, -1);
        for (int c = 0; c < row.size(); ++c) {
            if (c == 0 && level >= 0)
                book.groupText(level, row[c].toString());
            else
                book.value(c, row[c]);
        }
        // endRow follows every row, so a row of NULLs still takes up its row number.
        book.endRow();
    }
    book.commit();
}

// xlrd, an independent reader, through Debian's interpreter (the one that has it).
QJsonObject readBack(const QString& path, const QString& mode = QStringLiteral("full"))
{
    QProcess p;
    // Runs read_xls.py from the source tree with the file and a mode. The tests pass full, edges
    // or digest and read that mode's report from the JSON on standard output.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(MIDRAS_SOURCE_DIR "/tests/fixtures/xls/read_xls.py"), path, mode});
    // A crash, a non-zero exit or no end within 180 seconds records a failure with the script's
    // error output and gives an empty object, so later lookups find nothing.
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "xlrd could not read " << path.toStdString() << ":\n"
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonObject cellAt(const QJsonObject& book, int r, int c)
{
    // The row is looked up by its number as a string, then the cell by column. A missing row or
    // cell gives an empty object, so typeAt and valueAt return empty values instead of failing.
    return book[QStringLiteral("rows")][QString::number(r)].toArray().at(c).toObject();
}
QString typeAt(const QJsonObject& book, int r, int c)
{
    return cellAt(book, r, c)[QStringLiteral("type")].toString();
}
QJsonValue valueAt(const QJsonObject& book, int r, int c)
{
    return cellAt(book, r, c)[QStringLiteral("value")];
}
QList<int> dateTuple(const QJsonObject& book, int r, int c)
{
    QList<int> t;
    // The cell's date as year, month, day, hour, minute and second, going by the tests; a time
    // alone has zeros for the date.
    for (const QJsonValue& v : cellAt(book, r, c)[QStringLiteral("tuple")].toArray())
        t.append(v.toInt());
    return t;
}

quint16 le16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 le32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Our own walk over the compound file: every sector accounted for exactly once, the FAT
// and DIFAT sectors marked as such, and the Workbook chain as long as its size.
struct Container {
    QString fault;
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    QByteArray workbook;
};

// Checks run in order and stop at the first fault, which fail stores in a copy returned with the
// counts read so far.
Container openContainer(const QByteArray& f)
{
    Container c;
    auto fail = [&](const QString& why) {
        c.fault = why;
        return c;
    };
    // There must be at least the 512-byte header and one sector, and nothing but whole sectors.
    if (f.size() < 1024 || f.size() % 512 != 0)
        return fail(QStringLiteral("size %1 is not header + whole sectors").arg(f.size()));
    if (f.left(8) != QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return fail(QStringLiteral("signature"));
    // Version 3, the byte-order mark and the sector sizes; the shift 9 matches the 512-byte
    // sectors used below.
    if (le16(f, 26) != 3 || le16(f, 28) != 0xFFFE || le16(f, 30) != 9 || le16(f, 32) != 6)
        return fail(QStringLiteral("version, byte order or sector sizes"));
    // Sector ids count from the first sector after the header, so id n starts at byte 512 × (n +
    // 1); a 5,120-byte file holds sectors 0 to 8.
    const quint32 sectors = quint32(f.size() / 512 - 1);
    c.fatSectors = le32(f, 44);
    c.difatSectors = le32(f, 72);
    auto sectorAt = [&](quint32 id) { return qsizetype(512) * (id + 1); };

    QList<quint32> fatIds;
    // The header's 109 DIFAT slots list the first FAT sectors; slots holding 0xFFFFFFFF are
    // skipped.
    for (int i = 0; i < 109; ++i)
        if (le32(f, 76 + 4 * i) != 0xFFFFFFFF)
            fatIds.append(le32(f, 76 + 4 * i));
    QList<quint32> difatIds;
    // Each DIFAT sector lists 127 more FAT sector ids and keeps the next DIFAT sector's id at byte
    // 508. 0xFFFFFFFE ends the chain, and an out-of-range or repeated id fails instead of looping.
    for (quint32 d = le32(f, 68); d != 0xFFFFFFFE; d = le32(f, sectorAt(d) + 508)) {
        if (d >= sectors || difatIds.contains(d))
            return fail(QStringLiteral("DIFAT chain"));
        difatIds.append(d);
        for (int i = 0; i < 127; ++i)
            if (le32(f, sectorAt(d) + 4 * i) != 0xFFFFFFFF)
                fatIds.append(le32(f, sectorAt(d) + 4 * i));
    }
    if (quint32(fatIds.size()) != c.fatSectors || quint32(difatIds.size()) != c.difatSectors)
        return fail(QStringLiteral("FAT/DIFAT counts"));
    // A 512-byte FAT sector holds 128 four-byte entries, so 200 sectors need at least 2 FAT
    // sectors.
    if (c.fatSectors * 128 < sectors)
        return fail(QStringLiteral("FAT too short"));
    // Entry id of the FAT sits in FAT sector fatIds[id / 128] at slot id % 128; id 300 is slot 44
    // of the third FAT sector.
    auto fat = [&](quint32 id) { return le32(f, sectorAt(fatIds[int(id / 128)]) + 4 * (id % 128)); };

    // Counts how often each sector is claimed; each must end at exactly one unless the FAT marks
    // it free.
    QList<int> use(int(sectors), 0);
    for (quint32 id : fatIds) {
        // Each FAT sector must be marked 0xFFFFFFFD in the FAT itself, and each DIFAT sector below
        // 0xFFFFFFFC.
        if (id >= sectors || fat(id) != 0xFFFFFFFD)
            return fail(QStringLiteral("FAT sector %1 not marked").arg(id));
        ++use[int(id)];
    }
    for (quint32 id : difatIds) {
        if (fat(id) != 0xFFFFFFFC)
            return fail(QStringLiteral("DIFAT sector %1 not marked").arg(id));
        ++use[int(id)];
    }
    // Follows a FAT chain to 0xFFFFFFFE and appends each sector to into when given. A sector that
    // is out of range or already claimed fails the chain, whether it was taken by a FAT or DIFAT
    // sector or by an earlier chain, and this also stops any loop.
    auto chain = [&](quint32 start, QByteArray* into) {
        for (quint32 id = start; id != 0xFFFFFFFE; id = fat(id)) {
            if (id >= sectors || use[int(id)]++)
                return false;
            if (into)
                into->append(f.mid(sectorAt(id), 512));
        }
        return true;
    };
    QByteArray dir;
    if (!chain(le32(f, 48), &dir))
        return fail(QStringLiteral("directory chain"));
    // Reads the first two 128-byte directory entries: the root, named by 10 UTF-16 units, and the
    // Workbook stream, named by 8 units at byte 128.
    const QString rootName = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData()), 10);
    const QString wbName = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + 128), 8);
    // Byte 66 of the root must be 5 and of the Workbook entry 2, and the root's 32-bit field at 76
    // must be 1.
    if (rootName != QStringLiteral("Root Entry") || dir[66] != 5 || le32(dir, 76) != 1)
        return fail(QStringLiteral("root entry"));
    if (wbName != QStringLiteral("Workbook") || dir[128 + 66] != 2)
        return fail(QStringLiteral("workbook entry"));
    const quint32 size = le32(dir, 128 + 120);
    // A stream under 4096 bytes would sit in the mini stream, which this walk does not follow.
    if (size < 4096)
        return fail(QStringLiteral("stream under the mini-stream cutoff"));
    // The Workbook chain starts at the sector given at 116 and must be exactly the size rounded up
    // to whole sectors. For example, 5,000 bytes need 10 sectors (5,120 bytes), cut back to 5,000
    // below.
    if (!chain(le32(dir, 128 + 116), &c.workbook) || quint32(c.workbook.size()) != (size + 511) / 512 * 512)
        return fail(QStringLiteral("workbook chain"));
    c.workbook.truncate(size);
    // Last check: no sector is unclaimed or claimed twice unless the FAT marks it 0xFFFFFFFF.
    for (quint32 id = 0; id < sectors; ++id)
        if (use[int(id)] != 1 && fat(id) != 0xFFFFFFFF)
            return fail(QStringLiteral("sector %1 used %2 times").arg(id).arg(use[int(id)]));
    return c;
}

// Record sizes within the BIFF8 limit, each substream from BOF to EOF.
QString recordFault(const QByteArray& s)
{
    qsizetype pos = 0;
    int substreams = 0;
    bool inside = false;
    // Each record is a 2-byte type and a 2-byte length, then that many data bytes.
    while (pos + 4 <= s.size()) {
        const quint16 type = le16(s, pos), len = le16(s, pos + 4 - 2);
        // A type 0, length 0 header outside a substream is taken as zero padding, as at the end of
        // a stream padded to 4096 bytes, and ends the walk.
        if (!inside && type == 0 && len == 0)
            break;   // padding after the last substream
        if (len > 8224)
            return QStringLiteral("record 0x%1 of %2 bytes").arg(type, 4, 16, QChar(u'0')).arg(len);
        // 0x0809 opens a substream and 0x000A closes it; exactly two must open, and the last must
        // be closed when the walk ends.
        if (type == 0x0809)
            inside = true, ++substreams;
        if (type == 0x000A)
            inside = false;
        pos += 4 + len;
    }
    if (inside || substreams != 2)
        return QStringLiteral("substreams not closed");
    return {};
}

// The cell records of the worksheet (the second substream), as (row, column) in row-major
// order: -1 when a cell comes twice or out of order, else how many there are.
qsizetype cellsInOrder(const QByteArray& s)
{
    qsizetype pos = 0, cells = 0;
    int substream = 0;
    qint64 last = -1;
    while (pos + 4 <= s.size()) {
        const quint16 type = le16(s, pos), len = le16(s, pos + 2);
        if (type == 0x0809)
            ++substream;
        const bool cell = type == 0x027E || type == 0x0203 || type == 0x00FD || type == 0x0201 || type == 0x0205;
        if (substream == 2 && cell) {
            // The row at data byte 0 and the column at byte 2 give the key row × 256 + column,
            // which rises in row-major order while columns stay under 256: (0, 255) is 255 and (1,
            // 2) is 258.
            const qint64 at = qint64(le16(s, pos + 4)) * 256 + le16(s, pos + 6);
            // last starts at -1 so the cell (0, 0), key 0, passes; an equal or smaller key is a
            // repeat or a step back.
            if (at <= last)
                return -1;
            last = at;
            ++cells;
        }
        pos += 4 + len;
    }
    return cells;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, which openContainer then fails on size.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}   // namespace

TEST(XlsWriter, ValuesKeepTheirTypes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("types.xls"));
    Sheet sheet;
    sheet.name = QStringLiteral("Form A1");
    sheet.header = {QStringLiteral("ลำดับ"),     QStringLiteral("HN ผู้ป่วย"), QStringLiteral("ชื่อ - สกุล "),
                    QStringLiteral("big"),      QStringLiteral("date"),    QStringLiteral("time"),
                    QStringLiteral("datetime"), QStringLiteral("double"),  QStringLiteral("null"),
                    QStringLiteral("empty"),    QStringLiteral("bool"),    QStringLiteral("latin")};
    // Book row r + 1 holds sheet row r, row 0 being the captions; the second row gives each type's
    // edge values.
    sheet.rows = {
        {qlonglong(1), QStringLiteral("000123"), QStringLiteral("นายสมชาย ใจดี"), qlonglong(1234567890123),
         QDate(2024, 1, 15), QTime(13, 45, 30), QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9)), 3.25, QVariant(),
         QString(""), true, QStringLiteral("café")},
        {qlonglong(-600000000), QStringLiteral("000123"), QVariant(), qlonglong(9007199254740993), QDate(1900, 3, 1),
         QTime(0, 0), QDateTime(), -0.1, QVariant(), QVariant(), false, std::numeric_limits<double>::quiet_NaN()},
        {QVariant(), QVariant(), QVariant()},   // a row of NULLs keeps its place
        {qlonglong(4), QVariant(), QVariant(), QVariant(), QDate(1899, 12, 31)},
    };
    writeWorkbook(path, sheet);

    const QJsonObject book = readBack(path);
    ASSERT_FALSE(book.isEmpty());
    EXPECT_EQ(book[QStringLiteral("sheets")].toArray().at(0).toString(), QStringLiteral("Form A1"));
    EXPECT_EQ(book[QStringLiteral("nrows")].toInt(), 5);
    EXPECT_EQ(book[QStringLiteral("ncols")].toInt(), 12);
    for (int c = 0; c < sheet.header.size(); ++c) {
        EXPECT_EQ(valueAt(book, 0, c).toString(), sheet.header[c]);
        EXPECT_TRUE(cellAt(book, 0, c)[QStringLiteral("bold")].toBool());
    }

    EXPECT_EQ(typeAt(book, 1, 0), QStringLiteral("number"));
    EXPECT_EQ(valueAt(book, 1, 0).toDouble(), 1.0);
    // Checks the second row's edge values; captions plus these 4 rows make the 5 rows counted
    // above, the NULL-only row among them.
    EXPECT_EQ(valueAt(book, 2, 0).toDouble(), -600000000.0);   // beyond RK's 30 bits
    EXPECT_EQ(typeAt(book, 1, 1), QStringLiteral("text"));   // leading zeros kept
    EXPECT_EQ(valueAt(book, 1, 1).toString(), QStringLiteral("000123"));
    EXPECT_EQ(valueAt(book, 1, 2).toString(), QStringLiteral("นายสมชาย ใจดี"));
    EXPECT_EQ(valueAt(book, 1, 3).toDouble(), 1234567890123.0);
    // past 2^53 a double would change the digits: kept as text
    EXPECT_EQ(valueAt(book, 2, 3).toString(), QStringLiteral("9007199254740993"));

    // Dates become date cells with a format for each kind. 1900-03-01 must read back exactly,
    // while 1899-12-31 falls back to ISO text.
    EXPECT_EQ(typeAt(book, 1, 4), QStringLiteral("date"));
    EXPECT_EQ(dateTuple(book, 1, 4), (QList<int>{2024, 1, 15, 0, 0, 0}));
    EXPECT_EQ(cellAt(book, 1, 4)[QStringLiteral("format")].toString(), QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(dateTuple(book, 2, 4), (QList<int>{1900, 3, 1, 0, 0, 0}));
    EXPECT_EQ(typeAt(book, 4, 4), QStringLiteral("text"));   // before Excel's reliable range
    EXPECT_EQ(valueAt(book, 4, 4).toString(), QStringLiteral("1899-12-31"));

    EXPECT_EQ(typeAt(book, 1, 5), QStringLiteral("date"));
    EXPECT_EQ(dateTuple(book, 1, 5), (QList<int>{0, 0, 0, 13, 45, 30}));
    EXPECT_EQ(cellAt(book, 1, 5)[QStringLiteral("format")].toString(), QStringLiteral("hh:mm:ss"));
    // Midnight is a date cell of value 0.0, not an empty cell.
    EXPECT_EQ(typeAt(book, 2, 5), QStringLiteral("date"));
    EXPECT_EQ(valueAt(book, 2, 5).toDouble(), 0.0);

    EXPECT_EQ(dateTuple(book, 1, 6), (QList<int>{2024, 2, 29, 8, 5, 9}));
    EXPECT_EQ(cellAt(book, 1, 6)[QStringLiteral("format")].toString(), QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    EXPECT_EQ(typeAt(book, 2, 6), QStringLiteral("empty"));   // invalid date-time

    EXPECT_EQ(valueAt(book, 1, 7).toDouble(), 3.25);
    EXPECT_EQ(valueAt(book, 2, 7).toDouble(), -0.1);
    EXPECT_EQ(typeAt(book, 1, 8), QStringLiteral("empty"));   // NULL: no cell
    EXPECT_EQ(typeAt(book, 1, 9), QStringLiteral("blank"));   // empty text
    EXPECT_EQ(typeAt(book, 1, 10), QStringLiteral("bool"));
    EXPECT_EQ(valueAt(book, 1, 10).toInt(), 1);
    EXPECT_EQ(valueAt(book, 2, 10).toInt(), 0);
    EXPECT_EQ(valueAt(book, 1, 11).toString(), QStringLiteral("café"));
    // NaN is written so that it reads back as the text nan.
    EXPECT_EQ(valueAt(book, 2, 11).toString(), QStringLiteral("nan"));
    EXPECT_EQ(valueAt(book, 4, 0).toDouble(), 4.0);   // the row after the NULL row
}

TEST(XlsWriter, EmptySheetStillHasItsCaptions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.xls"));
    writeWorkbook(path, Sheet{QStringLiteral("Form ICD"), {QStringLiteral("ICD"), QStringLiteral("AuditICD")}, {}, {}});
    const QJsonObject book = readBack(path);
    EXPECT_EQ(book[QStringLiteral("nrows")].toInt(), 1);
    EXPECT_EQ(valueAt(book, 0, 1).toString(), QStringLiteral("AuditICD"));
}

TEST(XlsWriter, SheetNameIsMadeAcceptable)
{
    // Characters / : ? [ ] * and single quotes become underscores, an empty name becomes Sheet1,
    // and a 40-character name keeps its first 31.
    const struct {
        QString given, written;
    } cases[] = {
        {QString(), QStringLiteral("Sheet1")},
        {QStringLiteral("a/b:c?[d]*"), QStringLiteral("a_b_c__d__")},
        {QStringLiteral("'quoted'"), QStringLiteral("_quoted_")},
        {QString(40, u'ก'), QString(31, u'ก')},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("name.xls"));
        writeWorkbook(path, Sheet{c.given, {QStringLiteral("x")}, {{1}}, {}});
        EXPECT_EQ(readBack(path, QStringLiteral("edges"))[QStringLiteral("sheets")].toArray().at(0).toString(),
                  c.written)
            << c.given.toStdString();
    }
}

TEST(XlsWriter, GroupedGridRowsAreIndentedText)
{
    table::GridSnapshot snap;
    snap.captions = {QStringLiteral("ลำดับ"), QStringLiteral("ชื่อ"), QStringLiteral("วันเกิด")};
    snap.rows = {
        {true, 0, QStringLiteral("เพศ : ชาย (2)"), {}},
        {true, 1, QStringLiteral("หมู่ : 3 (1)"), {}},
        {false, 0, {}, {qlonglong(1), QStringLiteral("นายก"), QDate(1980, 5, 1)}},
        {true, 1, QStringLiteral("หมู่ : 4 (1)"), {}},
        {false, 0, {}, {qlonglong(2), QStringLiteral("นายข"), QVariant()}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grouped.xls"));
    Heading heading;
    heading.sheetName = QStringLiteral("Form A1");
    // Goes through exportSnapshot with the xls format and a Heading that names the sheet.
    exportSnapshot(snap, path, *formatNamed(QStringLiteral("xls")), heading);

    const QJsonObject book = readBack(path);
    // Captions plus five shown rows. A group row's text sits in column 0, bold and indented by its
    // level, and the rest of that row is empty.
    ASSERT_EQ(book[QStringLiteral("nrows")].toInt(), 6);
    EXPECT_EQ(valueAt(book, 1, 0).toString(), QStringLiteral("เพศ : ชาย (2)"));
    EXPECT_EQ(cellAt(book, 1, 0)[QStringLiteral("indent")].toInt(), 0);
    EXPECT_TRUE(cellAt(book, 1, 0)[QStringLiteral("bold")].toBool());
    EXPECT_EQ(cellAt(book, 2, 0)[QStringLiteral("indent")].toInt(), 1);
    EXPECT_EQ(typeAt(book, 2, 1), QStringLiteral("empty"));
    EXPECT_EQ(valueAt(book, 3, 0).toDouble(), 1.0);
    EXPECT_FALSE(cellAt(book, 3, 0)[QStringLiteral("bold")].toBool());
    EXPECT_EQ(dateTuple(book, 3, 2), (QList<int>{1980, 5, 1, 0, 0, 0}));
    EXPECT_EQ(valueAt(book, 5, 1).toString(), QStringLiteral("นายข"));
}

TEST(XlsWriter, SmallFileIsAWellFormedContainer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.xls"));
    writeWorkbook(path, Sheet{QStringLiteral("S"), {QStringLiteral("a")}, {{1}}, {}});
    const Container c = openContainer(readFile(path));
    ASSERT_TRUE(c.fault.isEmpty()) << c.fault.toStdString();
    // The header's slots hold the whole FAT of a small file, so it has no DIFAT sector.
    EXPECT_EQ(c.difatSectors, 0u);
    EXPECT_EQ(c.workbook.size(), 4096);   // padded past the mini-stream cutoff
    EXPECT_EQ(recordFault(c.workbook), QString());
}

// Over 7 MB the FAT needs more than the header's 109 entries; long Thai strings with
// characters outside the BMP also make the shared strings run over many CONTINUE records.
TEST(XlsWriter, LargeWorkbookUsesDifatAndKeepsEveryString)
{
    const QString piece = QStringLiteral("การรักษา😀ผู้ป่วย");
    Sheet sheet{QStringLiteral("big"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}, {}};
    QCryptographicHash digest(QCryptographicHash::Sha1);
    // The digest covers the captions and then each row, with cells joined by 0x1F, rows ended by
    // 0x1E and all in UTF-8; the script's digest mode must hash the text it reads back the same
    // way.
    digest.addData(sheet.header.join(u'\x1f').toUtf8() + "\x1e");
    for (int r = 0; r < 3000; ++r) {
        QVariantList row;
        QStringList texts;
        for (int c = 0; c < 3; ++c) {
            // Each text starts with its own cell number, so no two cells share a string, and
            // repeats the piece 40 to 42 times.
            const QString s = QString::number(r * 3 + c) + piece.repeated(40 + c);
            row.append(s);
            texts.append(s);
        }
        sheet.rows.append(row);
        digest.addData(texts.join(u'\x1f').toUtf8() + "\x1e");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xls"));
    writeWorkbook(path, sheet);

    const Container c = openContainer(readFile(path));
    ASSERT_TRUE(c.fault.isEmpty()) << c.fault.toStdString();
    EXPECT_GT(c.fatSectors, 109u);
    EXPECT_GT(c.difatSectors, 0u);
    EXPECT_EQ(recordFault(c.workbook), QString());
    // One caption row and 3,000 rows of 3 cells give 3001 × 3 = 9003 cell records, each once and
    // in order.
    EXPECT_EQ(cellsInOrder(c.workbook), 3001 * 3);

    const QJsonObject book = readBack(path, QStringLiteral("digest"));
    EXPECT_EQ(book[QStringLiteral("nrows")].toInt(), 3001);
    EXPECT_EQ(book[QStringLiteral("digest")].toString(), QString::fromLatin1(digest.result().toHex()));
}

TEST(XlsWriter, FullSheetIsAcceptedAndOneRowMoreIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xls"));
    Sheet sheet{QStringLiteral("S"), {QStringLiteral("n")}, {}, {}};
    // the format's own limit, written out: 65,536 rows of a sheet less the caption row
    sheet.rows.reserve(65536);
    // Each row holds its own number, so the last one reads back as 65535.
    for (int r = 1; r <= 65535; ++r)
        sheet.rows.append(QVariantList{r});
    writeWorkbook(path, sheet);
    const QJsonObject book = readBack(path, QStringLiteral("edges"));
    EXPECT_EQ(book[QStringLiteral("nrows")].toInt(), 65536);
    EXPECT_EQ(valueAt(book, 65535, 0).toDouble(), 65535.0);
    // the cells went to the file in several pieces: each once, in order
    const Container c = openContainer(readFile(path));
    ASSERT_TRUE(c.fault.isEmpty()) << c.fault.toStdString();
    EXPECT_EQ(cellsInOrder(c.workbook), 65536);

    // Kept to prove that the refused write below leaves the file byte for byte as it was.
    const QByteArray before = readFile(path);
    sheet.rows.append(QVariantList{0});
    try {
        writeWorkbook(path, sheet);
        ADD_FAILURE() << "65,536 data rows were written";
    } catch (const XlsError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("65536 rows"))) << e.what();
    }
    // The refusal leaves the old file unchanged and no other file behind.
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("rows.xls")});
}

TEST(XlsWriter, SheetsThatDoNotFitAreRefusedBeforeWriting)
{
    // A sheet of n captions named 0 to n - 1 and no rows.
    const auto wide = [](int columns) {
        Sheet s{QStringLiteral("S"), {}, {}, {}};
        for (int c = 0; c < columns; ++c)
            s.header.append(QString::number(c));
        return s;
    };
    Sheet tooLongRow = wide(3);
    // Only 3 captions, but the second row has 257 values; it is refused with the same message as
    // 257 captions.
    tooLongRow.rows = {{1, 2, 3}, QVariantList(257, QVariant(1))};
    Sheet longText = wide(1);
    longText.rows = {{QString(MaxCellText + 1, u'x')}};
    const struct {
        const char* what;
        Sheet sheet;
        QString message;
    } cases[] = {
        {"257 captions", wide(257), QStringLiteral("257 columns")},
        {"a row longer than the header", tooLongRow, QStringLiteral("257 columns")},
        {"text over the cell limit", longText, QStringLiteral("32768 characters")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.xls"));
    for (const auto& c : cases) {
        try {
            writeWorkbook(path, c.sheet);
            ADD_FAILURE() << c.what << ": written";
        } catch (const XlsError& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << c.what << ": " << e.what();
        }
        // Each refusal comes before the file exists.
        EXPECT_FALSE(QFile::exists(path)) << c.what;
    }

    const QString full = dir.filePath(QStringLiteral("256.xls"));
    Sheet widest = wide(256);
    // The largest sheet that fits: 256 columns, each cell MaxCellText Thai characters long.
    widest.rows = {QVariantList(256, QVariant(QString(MaxCellText, u'ก')))};
    writeWorkbook(full, widest);
    const QJsonObject book = readBack(full, QStringLiteral("edges"));
    EXPECT_EQ(book[QStringLiteral("ncols")].toInt(), 256);
    EXPECT_EQ(valueAt(book, 1, 255).toString().size(), MaxCellText);
}

TEST(XlsWriter, FileProblemsNameThePathAndKeepTheOldFile)
{
    QTemporaryDir dir;
    const Sheet sheet{QStringLiteral("S"), {QStringLiteral("a")}, {{1}}, {}};

    const QString missing = dir.filePath(QStringLiteral("no-such-folder/export_ICD.xls"));
    try {
        writeWorkbook(missing, sheet);
        ADD_FAILURE() << "written into a missing folder";
    } catch (const XlsError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(missing))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("does not exist"))) << e.what();
    }

    // a folder where the file should go cannot be replaced, whoever runs the test
    const QString inTheWay = dir.filePath(QStringLiteral("export_menber_opd_card.xls"));
    // The folder gets a folder inside it, so it is not empty.
    ASSERT_TRUE(QDir(dir.path()).mkpath(inTheWay + QStringLiteral("/keep")));
    try {
        writeWorkbook(inTheWay, sheet);
        ADD_FAILURE() << "a folder was replaced";
    } catch (const XlsError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(inTheWay))) << e.what();
    }
    EXPECT_TRUE(QFileInfo(inTheWay + QStringLiteral("/keep")).isDir());

    const QString existing = dir.filePath(QStringLiteral("old.xls"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an old export");
    }
    // An ordinary old file is replaced: the new one reads back as captions plus one row.
    writeWorkbook(existing, sheet);
    EXPECT_EQ(readBack(existing, QStringLiteral("edges"))[QStringLiteral("nrows")].toInt(), 2);
}

// Permissions bind only an ordinary user: as root the test runs again as "nobody".
TEST(XlsWriter, UnwritableFolderLeavesTheOldFileIntact)
{
    // When this returns true, this run ends here without checking anything.
    if (testsupport::rerunAsUnprivilegedUser())
        return;
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString path = locked + QStringLiteral("/export_ICD.xls");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an old export");
    }
    // The owner may read and enter the folder but not write in it, so the old file stays readable
    // while nothing can be created or renamed there.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    try {
        writeWorkbook(path, Sheet{QStringLiteral("S"), {QStringLiteral("a")}, {{1}}, {}});
        ADD_FAILURE() << "written into a read-only folder";
    } catch (const XlsError& e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Permission denied"))) << e.what();
    }
    EXPECT_EQ(readFile(path), QByteArray("an old export"));
    // Write permission comes back so QTemporaryDir can remove the file and folder.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// RK keeps a whole number in 30 bits, two's complement: -2^29 .. 2^29 - 1. Past either end a
// number must go as a double, or it reads back with its top bit as the sign.
TEST(XlsWriter, WholeNumbersAtTheEdgesOfTheCompactFormReadBackExactly)
{
    // Each end of RK's range and the first value past it, for both signs, up to 2^31; 2^29 - 1
    // fits, while 2^29 = 536870912 must go as a double.
    const qint64 values[] = {(1 << 29) - 1, 1 << 29,        (1 << 30) - 1, 1 << 30, qint64(1) << 31,
                             -(1 << 29),    -(1 << 29) - 1, -(1 << 30),    0,       -1};
    Sheet sheet{QStringLiteral("S"), {QStringLiteral("n"), QStringLiteral("as a double")}, {}, {}};
    for (const qint64 v : values)
        sheet.rows.append(QVariantList{qlonglong(v), double(v)});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rk.xls"));
    writeWorkbook(path, sheet);
    const QJsonObject book = readBack(path);
    for (int r = 0; r < int(std::size(values)); ++r) {
        SCOPED_TRACE(values[r]);
        EXPECT_EQ(valueAt(book, r + 1, 0).toDouble(), double(values[r]));
        EXPECT_EQ(valueAt(book, r + 1, 1).toDouble(), double(values[r]));
    }
}

// An independent reader that users have: LibreOffice opens the streamed file and gives back
// every value, its Thai text, its dates as their format shows them, and its group rows.
TEST(XlsWriter, LibreOfficeReadsTheStreamedWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export_menber_opd_card.xls"));
    Sheet sheet{QStringLiteral("Form A1"),
                {QStringLiteral("ลำดับ"), QStringLiteral("ชื่อ - สกุล"), QStringLiteral("วันที่"), QStringLiteral("ค่า")},
                {},
                {}};
    QStringList expected{QStringLiteral("ลำดับ,ชื่อ - สกุล,วันที่,ค่า")};
    // A level-0 group row comes first; expected holds each line as the CSV must read.
    sheet.rows.append(QVariantList{QStringLiteral("หมู่ : 1 (3)")});
    sheet.groupLevels.append(0);
    expected.append(QStringLiteral("หมู่ : 1 (3),,,"));
    const qint64 edges[] = {(1 << 29) - 1, 1 << 29, (1 << 30) - 1, -(1 << 29), -(1 << 29) - 1};
    for (int r = 0; r < 6000; ++r) {
        const QString name = QStringLiteral("นางสาวทดสอบ ผู้ป่วยที่ %1").arg(r);
        // 2024 has 366 days, so r % 366 walks the whole year from 1 January.
        const QDate date = QDate(2024, 1, 1).addDays(r % 366);
        const qint64 v = edges[r % 5];
        sheet.rows.append(QVariantList{r + 1, name, date, v});
        sheet.groupLevels.append(-1);
        expected.append(QStringLiteral("%1,%2,%3,%4").arg(r + 1).arg(name, date.toString(Qt::ISODate)).arg(v));
    }
    // A last row with an empty first cell, text needing quotes, a time and a fraction.
    sheet.rows.append(QVariantList{QVariant(), QStringLiteral("a,\"b\""), QTime(13, 45, 30), 3.25});
    expected.append(QStringLiteral(",\"a,\"\"b\"\"\",13:45:30,3.25"));
    writeWorkbook(path, sheet);

    QProcess lo;
    lo.setWorkingDirectory(dir.path());
    // The profile lives in the temporary folder, so each run starts from a fresh one of its own.
    lo.start(QStringLiteral("libreoffice"),
             {QStringLiteral("--headless"),
              QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
              QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
              QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), path});
    ASSERT_TRUE(lo.waitForFinished(600000)) << "libreoffice did not finish";
    ASSERT_EQ(lo.exitCode(), 0) << lo.readAllStandardError().toStdString();
    const QByteArray csv = readFile(dir.filePath(QStringLiteral("out/export_menber_opd_card.csv")));
    // Lines are split on LF and trimmed below, so a CR at a line's end does not count.
    const QStringList lines = QString::fromUtf8(csv).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
    // Caption, group row, 6000 rows and the last row: 6003 lines.
    ASSERT_EQ(lines.size(), expected.size()) << csv.left(2000).toStdString();
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].trimmed().toStdString(), expected[i].toStdString()) << "line " << i + 1;
}
