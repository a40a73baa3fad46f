/*
 * Writes a BIFF8 workbook inside a compound file in one pass over the data. WorkbookWriter's
 * methods append each sheet's cell records to a scratch file while Private collects the shared
 * strings, column widths, row counts and deepest group level. commit then builds the globals,
 * whose XFs and sheet list depend on what was gathered, appends the SST after the cells, works out
 * each sheet's position, and copies globals, strings and sheets to the output in workbook order.
 * The calls go beginSheet, then cells and endRow for each row, then commit once.
 */
#include "platform/xls/xls_writer.h"

#include "platform/files/safe_file.h"
#include "platform/xls/compound_file.h"
#include "platform/xls/file_errors_p.h"
#include "platform/xls/shared_strings_p.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace xls {

using namespace detail;

namespace {

// Cell formats: 0-14 are the style formats Excel expects, 15 the default cell format.
enum Xf : quint16 {
    // These numbers must match the order in which globals writes the XF records: 15 default, 16
    // header, 17 to 19 date and time, then one per group level.
    XfGeneral = 15,
    XfHeader = 16,
    XfDate = 17,
    XfTime = 18,
    XfDateTime = 19,
    XfGroupBase = 20,   // + level
};
// groupText clamps a level to 0..15, so at most 16 group XFs follow XfGroupBase.
constexpr int MaxIndent = 15;

constexpr quint16 FmtDate = 164, FmtTime = 165, FmtDateTime = 166;
constexpr quint16 FontBold = 5;   // font index 4 does not exist in BIFF

// RK holds a whole number in 30 bits, two's complement: -2^29 .. 2^29 - 1.
constexpr double RkLowest = -double(1 << 29);
// Example: 536870911 is written as RK, 536870912 as an 8-byte NUMBER.
constexpr double RkHighest = double((1 << 29) - 1);

// ShortXLUnicodeString: 8-bit count (font and sheet names).
void shortString(Out& o, const QString& s)
{
    // The count is one byte; the sheet names here are cut to 31 characters and the font name is
    // fixed, so it holds them.
    const bool wide = needsWide(s);
    o.u8(quint8(s.size()));
    o.u8(wide ? 1 : 0);
    o.chars(s, wide);
}
int shortStringSize(const QString& s)
{
    // Matches what shortString writes: count and flag bytes, then one or two bytes a character;
    // Tahoma gives 2 + 6 = 8.
    return 2 + int(s.size()) * (needsWide(s) ? 2 : 1);
}

void font(Out& o, bool bold)
{
    const QString name = QStringLiteral("Tahoma");   // has Thai glyphs on every Windows
    o.header(R_FONT, 14 + shortStringSize(name));
    o.u16(200);   // 10 pt, in twentieths
    o.u16(0);
    o.u16(0x7FFF);   // automatic colour
    o.u16(bold ? 700 : 400);
    o.u16(0);
    o.u8(0);
    o.u8(0);
    o.u8(0);
    o.u8(0);
    shortString(o, name);
}

void format(Out& o, quint16 index, const QString& text)
{
    o.header(R_FORMAT, 2 + 3 + int(text.size()));
    o.u16(index);
    o.u16(quint16(text.size()));
    o.u8(0);
    o.chars(text, false);
}

void xf(Out& o, quint16 fontIndex, quint16 fmt, bool style, quint8 align, quint8 indent, quint8 used)
{
    o.header(R_XF, 20);
    o.u16(fontIndex);
    o.u16(fmt);
    o.u16(style ? 0xFFF5 : 0x0001);   // locked; a style has no parent (0xFFF)
    o.u8(align);
    o.u8(0);
    o.u8(indent);
    o.u8(used);
    o.u32(0);
    o.u32(0);
    o.u16(0x20C0);   // automatic pattern colours
}

// The length of QString::number(v, 'g', 15), counted for a whole number below 10^15.
int numberWidth(double v)
{
    // Example: -123 starts at 2 for the sign and gains one each for 12 and 1, giving 4, the length
    // of "-123"; 0.5 takes the slower path and gives 3.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        auto n = quint64(std::fabs(v));
        int w = std::signbit(v) ? 2 : 1;
        while (n >= 10) {
            n /= 10;
            ++w;
        }
        return w;
    }
    return int(QString::number(v, 'g', 15).size());
}

QString sheetName(const QString& wanted)
{
    // Excel refuses these characters, a quote at either end and names over 31 characters.
    QString name = wanted.trimmed();
    for (QChar& c : name) {
        if (QStringView(u":\\/?*[]").contains(c))
            c = u'_';
    }
    // Cutting comes before the quote checks, so a quote that cutting brings to the end is replaced
    // as well.
    name.truncate(31);
    if (name.startsWith(u'\''))
        name[0] = u'_';
    if (name.endsWith(u'\''))
        name[name.size() - 1] = u'_';
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

// Sheet names differ without regard to case; a repeated one gets " (2)", " (3)", ...
// inside the 31 characters.
QString uniqueSheetName(const QString& wanted, const QStringList& taken)
{
    const QString base = sheetName(wanted);
    QString name = base;
    for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        // Example: a second Data becomes Data (2); a 31-character base is cut to 27 characters
        // before " (2)", keeping the name at 31.
        name = base.left(31 - int(suffix.size())) + suffix;
    }
    return name;
}

[[noreturn]] void tooManyColumns(int columns)
{
    throw XlsError(QStringLiteral("The sheet has %1 columns; an .xls file holds at most %2 columns.")
                       .arg(columns)
                       .arg(MaxColumns));
}

const QDate excelEpoch(1899, 12, 30);
const QDate firstExactDate(1900, 3, 1);   // before it the 1900 serials are off by one

// A date outside this range is written as yyyy-MM-dd text instead of as a serial number.
bool dateFits(const QDate& d)
{
    return d >= firstExactDate && d.year() <= 9999;
}
double dayFraction(const QTime& t)
{
    // Example: 12:00 gives 43200000 / 86400000 = 0.5 of a day.
    return t.msecsSinceStartOfDay() / 86400000.0;
}

}   // namespace

void checkRowCount(qsizetype rows)
{
    if (rows > MaxDataRows)
        throw XlsError(QStringLiteral("The sheet has %1 rows; an .xls file holds at most %2 rows below the header.")
                           .arg(rows)
                           .arg(MaxDataRows));
}

struct WorkbookWriter::Private {
    struct SheetPart {
        QString name;
        // Where the sheet's cell records begin and end in the scratch stream `cells`; commit
        // copies that range.
        qint64 cellsStart = 0;
        qint64 cellsEnd = 0;
        int columns = 0;
        int rows = 0;   // with the header row
        // The widest measured entry of each column, in character cells; sheetHead turns these into
        // COLINFO widths.
        std::vector<int> widths;
    };

    std::optional<files::OutputFile> out;
    std::optional<files::ScratchFile> scratch;
    Out cells;
    StringTable strings;
    std::vector<SheetPart> sheets;
    QStringList names;
    // -1 until a group row is written; globals writes one group XF for each level up to it.
    int maxLevel = -1;
    bool inSheet = false;
    qint64 rowStart = 0;   // where the row in hand began in `cells`
    bool committed = false;

    SheetPart& sheet() { return sheets.back(); }
    int row() { return sheet().rows; }

    // One cell's record: its row, column and format, then `payload`; the column's width so far.
    void cell(quint16 type, int column, quint16 format, int width, const char* payload = nullptr, int payloadSize = 0)
    {
        if (!inSheet)
            throw XlsError(QStringLiteral("A cell was written before its sheet began."));
        if (column >= MaxColumns)
            tooManyColumns(column + 1);
        SheetPart& s = sheet();
        // The extent follows the highest column written, header included.
        if (column >= s.columns) {
            s.columns = column + 1;
            s.widths.resize(size_t(s.columns), 0);
        }
        int& w = s.widths[size_t(column)];
        w = std::max(w, width);
        // Room for the 4-byte header, then row, column and XF (6 bytes, counted in the length with
        // the payload), then up to 8 bytes of payload.
        char record[18];
        qToLittleEndian(type, record);
        qToLittleEndian(quint16(6 + payloadSize), record + 2);
        // The row is the number of rows ended so far: the header is row 0, the first data row 1.
        qToLittleEndian(quint16(s.rows), record + 4);
        qToLittleEndian(quint16(column), record + 6);
        qToLittleEndian(format, record + 8);
        if (payloadSize)
            std::memcpy(record + 10, payload, size_t(payloadSize));
        cells.b.append(record, 10 + payloadSize);
    }

    void blank(int column, quint16 format) { cell(R_BLANK, column, format, 0); }

    void text(int column, QStringView s, quint16 format, bool measured = true)
    {
        // Empty text becomes a BLANK record, not a shared string, so textCells does not count it.
        if (s.isEmpty()) {
            blank(column, format);
            return;
        }
        if (s.size() > MaxCellText)
            throw XlsError(QStringLiteral("Row %1, column %2 holds %3 characters; an .xls cell holds at most %4.")
                               .arg(row())
                               .arg(column + 1)
                               .arg(s.size())
                               .arg(MaxCellText));
        // textCells grows with every LABELSST, even for a string already stored; the SST heads
        // with that total and the unique count.
        const quint32 index = strings.add(s);
        ++strings.textCells;
        char payload[4];
        qToLittleEndian(index, payload);
        // With measured false the column keeps the width it had; groupText uses this for its
        // headings.
        cell(R_LABELSST, column, format, measured ? strings.width(index) : 0, payload, 4);
    }

    void number(int column, double v, quint16 format, int width)
    {
        // Whole numbers in the RK range take 4 bytes; others, such as 0.5 or 1e10, an 8-byte
        // double. Example: 5 becomes 5 << 2 | 2 = 22.
        if (v == std::floor(v) && v >= RkLowest && v <= RkHighest) {
            char payload[4];
            qToLittleEndian((quint32(qint32(v)) << 2) | 2, payload);   // RK: 30-bit integer
            cell(R_RK, column, format, width, payload, 4);
            return;
        }
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char payload[8];
        qToLittleEndian(bits, payload);
        cell(R_NUMBER, column, format, width, payload, 8);
    }

    void number(int column, double v)
    {
        // Infinities and NaN have no .xls number, so their text goes in as a string.
        if (!std::isfinite(v)) {
            text(column, QString::number(v), XfGeneral);
            return;
        }
        number(column, v, XfGeneral, numberWidth(v));
    }

    void boolean(int column, bool v)
    {
        const char payload[2] = {char(v ? 1 : 0), 0};
        // The width 5 fits the text FALSE.
        cell(R_BOOLERR, column, XfGeneral, 5, payload, 2);
    }

    void endRow()
    {
        if (!inSheet)
            throw XlsError(QStringLiteral("A row was ended before its sheet began."));
        // a row of NULLs still takes its place in the sheet
        if (cells.pos() == rowStart)
            blank(0, XfGeneral);
        // Checked before counting against MaxDataRows + 1, so the header and MaxDataRows data rows
        // fit.
        if (sheet().rows >= MaxDataRows + 1)
            throw XlsError(QStringLiteral("The sheet has more than %1 rows; an .xls file holds at most %1 rows "
                                          "below the header.")
                               .arg(MaxDataRows));
        ++sheet().rows;
        // After the spill, rowStart marks where the next row begins, which the empty-row test
        // above relies on.
        reportingFileErrors([&] { cells.spill(); });
        rowStart = cells.pos();
    }

    void endSheet()
    {
        // A call with no sheet open does nothing, so both beginSheet and commit can call it.
        if (!inSheet)
            return;
        inSheet = false;
        sheet().cellsEnd = cells.pos();
    }

    // The globals up to the sheet list; the sheets' positions are filled in later.
    QByteArray globals(std::vector<qint64>* sheetOffsetAt) const
    {
        // Built only at commit, because the group XFs depend on maxLevel and the sheet list on
        // every beginSheet.
        Out o;
        o.header(R_BOF, 16);
        o.u16(0x0600);   // BIFF8
        o.u16(0x0005);   // workbook globals
        o.u16(0x0DBB);
        o.u16(0x07CC);
        o.u32(0);
        o.u32(0x0006);   // lowest version that can read the file: BIFF8
        o.header(R_CODEPAGE, 2);
        o.u16(1200);   // UTF-16
        o.header(R_WINDOW1, 18);
        for (const quint16 v :
             std::initializer_list<quint16>{0x0168, 0x001E, 0x3A5C, 0x23BE, 0x0038, 0x0000, 0x0000, 0x0001, 0x0258})
            o.u16(v);
        o.header(R_DATEMODE, 2);
        o.u16(0);   // 1900 date system
        for (int i = 0; i < 4; ++i)
            font(o, false);
        font(o, true);   // index 5
        format(o, FmtDate, QStringLiteral("yyyy-mm-dd"));
        format(o, FmtTime, QStringLiteral("hh:mm:ss"));
        format(o, FmtDateTime, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        xf(o, 0, 0, true, 0x20, 0, 0x00);
        for (int i = 1; i < 15; ++i)
            xf(o, 0, 0, true, 0x20, 0, 0xF4);
        xf(o, 0, 0, false, 0x20, 0, 0x00);   // 15 default cell
        xf(o, FontBold, 0, false, 0x20, 0, 0x08);   // header
        xf(o, 0, FmtDate, false, 0x20, 0, 0x04);
        xf(o, 0, FmtTime, false, 0x20, 0, 0x04);
        xf(o, 0, FmtDateTime, false, 0x20, 0, 0x04);
        for (int level = 0; level <= maxLevel; ++level)   // group rows: bold, left, indented
            xf(o, FontBold, 0, false, 0x21, quint8(level), 0x18);
        o.header(R_STYLE, 4);
        o.u16(0x8000);   // built-in "Normal" on XF 0
        o.u8(0);
        o.u8(0xFF);
        for (const SheetPart& sheet : sheets) {
            o.header(R_BOUNDSHEET, 6 + shortStringSize(sheet.name));
            // Remembers where this sheet's BOF position goes, so commit can fill it in once the
            // sizes are known.
            sheetOffsetAt->push_back(o.pos());
            o.u32(0);
            o.u8(0);   // visible
            o.u8(0);   // worksheet
            shortString(o, sheet.name);
        }
        return o.b;
    }

    // What a sheet's cells need before them: its column widths and extent.
    static QByteArray sheetHead(const SheetPart& sheet)
    {
        Out o;
        o.header(R_BOF, 16);
        o.u16(0x0600);
        o.u16(0x0010);   // worksheet
        o.u16(0x0DBB);
        o.u16(0x07CC);
        o.u32(0);
        o.u32(0x0006);
        for (int c = 0; c < sheet.columns; ++c) {
            // The widest entry plus 2, kept to 8..60 characters, in 1/256 of a character: a width
            // of 10 gives 12 * 256 = 3072, a width of 3 gives 8.
            const int chars = std::clamp(sheet.widths[size_t(c)] + 2, 8, 60);
            o.header(R_COLINFO, 12);
            o.u16(quint16(c));
            o.u16(quint16(c));
            o.u16(quint16(chars * 256));
            o.u16(XfGeneral);
            o.u16(0);
            o.u16(0);
        }
        o.header(R_DIMENSIONS, 14);
        o.u32(0);
        o.u32(sheet.columns ? quint32(sheet.rows) : 0);
        o.u16(0);
        o.u16(quint16(sheet.columns));
        o.u16(0);
        return o.b;
    }

    static QByteArray sheetTail(bool first)
    {
        Out o;
        o.header(R_WINDOW2, 18);
        // grid lines, headers, zeros, outline symbols, shown; the first sheet is selected
        o.u16(first ? 0x06B6 : 0x00B6);
        o.u16(0);
        o.u16(0);
        o.u32(64);   // automatic grid colour
        o.u16(0);
        o.u16(0);
        o.u32(0);
        o.header(R_EOF, 0);
        return o.b;
    }
};

WorkbookWriter::WorkbookWriter(const QString& path) : d(std::make_unique<Private>())
{
    reportingFileErrors([&] {
        d->out.emplace(path);
        d->scratch.emplace(path);
    });
    d->cells = Out(&*d->scratch);
    d->cells.b.reserve(qsizetype(80) << 10);   // a piece, and a record or a row more
}

WorkbookWriter::~WorkbookWriter() = default;

void WorkbookWriter::beginSheet(const QString& name, const QStringList& captions)
{
    // Checked before the previous sheet is closed, so a rejected call leaves the writer as it was.
    if (captions.size() > MaxColumns)
        tooManyColumns(int(captions.size()));
    d->endSheet();
    Private::SheetPart sheet;
    // The name is made unique, regardless of case, against every earlier sheet of this workbook.
    sheet.name = uniqueSheetName(name, d->names);
    sheet.cellsStart = d->cells.pos();
    d->names.append(sheet.name);
    d->sheets.push_back(std::move(sheet));
    d->inSheet = true;
    d->rowStart = d->cells.pos();
    for (int c = 0; c < captions.size(); ++c)
        d->text(c, captions[c], XfHeader);
    // a caption is as wide as its bold text and a little more
    for (int c = 0; c < captions.size(); ++c)
        d->sheet().widths[size_t(c)] = std::max(d->sheet().widths[size_t(c)], textWidth(captions[c]) + 1);
    // Ends the header row, so the first value after beginSheet lands in row 1; with no captions
    // the header row is a single blank cell.
    d->endRow();
}

void WorkbookWriter::value(int column, const QVariant& v)
{
    if (!v.isValid())
        return;
    switch (v.typeId()) {
    case QMetaType::Bool:
        d->boolean(column, v.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
    case QMetaType::Char:
        integer(column, v.toLongLong());
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const qulonglong n = v.toULongLong();
        // Above 2^53 a double no longer holds every integer, so the digits go in as text; 2^53
        // itself is still a number.
        if (n > (1ULL << 53))
            d->text(column, QString::number(n), XfGeneral);
        else
            d->number(column, double(n));
        return;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double n = v.toDouble();
        if (std::isfinite(n))
            d->number(column, n);
        else
            d->text(column, v.toString(), XfGeneral);
        return;
    }
    case QMetaType::QDate: {
        const QDate date = v.toDate();
        if (!date.isValid())
            return;
        // Example: 1900-03-01 is 61 days from the epoch, the serial Excel gives it; 1900-02-28 is
        // written as text.
        if (!dateFits(date))
            d->text(column, date.toString(QStringLiteral("yyyy-MM-dd")), XfGeneral);
        else
            d->number(column, double(excelEpoch.daysTo(date)), XfDate, 10);
        return;
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        if (t.isValid())
            d->number(column, dayFraction(t), XfTime, 8);
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return;
        if (!dateFits(dt.date()))
            d->text(column, dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), XfGeneral);
        else
            d->number(column, double(excelEpoch.daysTo(dt.date())) + dayFraction(dt.time()), XfDateTime, 19);
        return;
    }
    case QMetaType::QString:
        d->text(column, v.toString(), XfGeneral);
        return;
    case QMetaType::QByteArray:
        d->text(column, QString::fromUtf8(v.toByteArray()), XfGeneral);
        return;
    default:
        d->text(column, v.toString(), XfGeneral);
        return;
    }
}

void WorkbookWriter::text(int column, QStringView text)
{
    d->text(column, text, XfGeneral);
}

void WorkbookWriter::number(int column, double value)
{
    d->number(column, value);
}

void WorkbookWriter::integer(int column, qint64 value)
{
    if (value > (1LL << 53) || value < -(1LL << 53))
        d->text(column, QString::number(value), XfGeneral);
    else
        d->number(column, double(value));
}

void WorkbookWriter::groupText(int level, const QString& text)
{
    // A level above 15 shares the last indent, and a negative level counts as 0.
    const int indent = std::clamp(level, 0, MaxIndent);
    if (text.isEmpty()) {
        d->blank(0, XfGeneral);
        return;
    }
    d->text(0, text, quint16(XfGroupBase + indent), false);
    // Raising maxLevel makes globals write the XF this cell refers to.
    d->maxLevel = std::max(d->maxLevel, indent);
}

void WorkbookWriter::endRow()
{
    d->endRow();
}

void WorkbookWriter::commit()
{
    // committed is set only once everything has been written.
    if (d->committed)
        throw XlsError(QStringLiteral("The workbook was already written."));
    d->endSheet();
    reportingFileErrors([&] {
        // the shared strings follow the cells in the scratch file, and precede them in the file
        std::vector<qint64> sheetOffsetAt;
        QByteArray globals = d->globals(&sheetOffsetAt);
        const qint64 sstStart = d->cells.pos();
        // The SST goes after all the cells in the scratch file; shift maps its positions to the
        // workbook stream, where it follows the globals, for EXTSST.
        writeSst(d->cells, d->strings, qint64(globals.size()) - sstStart);
        d->cells.header(R_EOF, 0);
        d->cells.flush();
        const qint64 sstEnd = d->cells.pos();
        // The strings are no longer needed once written, so their memory is released before the
        // copy.
        d->strings = StringTable();

        std::vector<QByteArray> heads, tails;
        // The first sheet starts after the globals, the SST and the globals' EOF; each sheet then
        // takes its head, its cells and its tail.
        qint64 at = qint64(globals.size()) + (sstEnd - sstStart);
        for (size_t k = 0; k < d->sheets.size(); ++k) {
            const Private::SheetPart& sheet = d->sheets[k];
            // Fills in the BOUNDSHEET position that globals recorded with this sheet's BOF offset.
            qToLittleEndian(quint32(at), globals.data() + sheetOffsetAt[k]);
            heads.push_back(Private::sheetHead(sheet));
            tails.push_back(Private::sheetTail(k == 0));
            at += heads.back().size() + (sheet.cellsEnd - sheet.cellsStart) + tails.back().size();
        }
        if (at > qint64(0xFFFFFFF0))
            throw XlsError(
                QStringLiteral("The workbook would take %1 MB; an .xls file holds at most 4 GB.").arg(at >> 20));

        // The workbook stream is wrapped in the compound file's head, padding and tail, sized from
        // its total length.
        const CompoundFrame frame = compoundFrame(quint32(at));
        files::OutputFile& out = *d->out;
        out.write(frame.head.constData(), frame.head.size());
        out.write(globals.constData(), globals.size());
        // The SST and the globals' EOF come from the scratch file, so the output holds globals,
        // strings, then each sheet in turn.
        d->scratch->copyTo(out, sstStart, sstEnd - sstStart);
        for (size_t k = 0; k < d->sheets.size(); ++k) {
            const Private::SheetPart& sheet = d->sheets[k];
            out.write(heads[k].constData(), heads[k].size());
            d->scratch->copyTo(out, sheet.cellsStart, sheet.cellsEnd - sheet.cellsStart);
            out.write(tails[k].constData(), tails[k].size());
        }
        const QByteArray padding(frame.padding, '\0');
        out.write(padding.constData(), padding.size());
        out.write(frame.tail.constData(), frame.tail.size());
        out.commit();
    });
    d->committed = true;
}

}   // namespace xls
