#include "platform/xls/xls_writer.h"

#include "platform/xls/compound_file.h"
#include "platform/xls/text_export.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace xls {

namespace {

// Record types of the BIFF8 workbook stream.
enum Rec : quint16 {
    R_BOF = 0x0809,
    R_EOF = 0x000A,
    R_CODEPAGE = 0x0042,
    R_DATEMODE = 0x0022,
    R_WINDOW1 = 0x003D,
    R_FONT = 0x0031,
    R_FORMAT = 0x041E,
    R_XF = 0x00E0,
    R_STYLE = 0x0293,
    R_BOUNDSHEET = 0x0085,
    R_SST = 0x00FC,
    R_CONTINUE = 0x003C,
    R_EXTSST = 0x00FF,
    R_COLINFO = 0x007D,
    R_DIMENSIONS = 0x0200,
    R_WINDOW2 = 0x023E,
    R_NUMBER = 0x0203,
    R_RK = 0x027E,
    R_LABELSST = 0x00FD,
    R_BLANK = 0x0201,
    R_BOOLERR = 0x0205,
};

constexpr int MaxRecordData = 8224;

// Cell formats: 0-14 are the style formats Excel expects, 15 the default cell format.
enum Xf : quint16 {
    XfGeneral = 15,
    XfHeader = 16,
    XfDate = 17,
    XfTime = 18,
    XfDateTime = 19,
    XfGroupBase = 20,   // + level
};
constexpr int MaxIndent = 15;

constexpr quint16 FmtDate = 164, FmtTime = 165, FmtDateTime = 166;
constexpr quint16 FontBold = 5;   // font index 4 does not exist in BIFF

class Out {
public:
    QByteArray b;
    void u8(quint8 v) { b.append(char(v)); }
    void u16(quint16 v)
    {
        char t[2];
        qToLittleEndian(v, t);
        b.append(t, 2);
    }
    void u32(quint32 v)
    {
        char t[4];
        qToLittleEndian(v, t);
        b.append(t, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char t[8];
        qToLittleEndian(bits, t);
        b.append(t, 8);
    }
    void header(quint16 type, int len)
    {
        u16(type);
        u16(quint16(len));
    }
    qsizetype pos() const { return b.size(); }
    void patch16(qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
    // Characters only; the caller has written the count and the 16-bit flag.
    void chars(QStringView s, bool wide)
    {
        if (wide) {
            for (QChar c : s)
                u16(c.unicode());
        } else {
            for (QChar c : s)
                b.append(char(c.unicode()));
        }
    }
};

bool needsWide(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// ShortXLUnicodeString: 8-bit count (font and sheet names).
void shortString(Out& o, const QString& s)
{
    const bool wide = needsWide(s);
    o.u8(quint8(s.size()));
    o.u8(wide ? 1 : 0);
    o.chars(s, wide);
}
int shortStringSize(const QString& s)
{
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

// ---- cells ----

struct Cell {
    enum Kind : quint8 { Empty, Blank, Number, Bool, Text };
    Kind kind = Empty;
    quint16 xf = XfGeneral;
    quint32 sst = 0;
    double number = 0;
};

const QDate excelEpoch(1899, 12, 30);
const QDate firstExactDate(1900, 3, 1);   // before it the 1900 serials are off by one

class Builder {
public:
    QList<QString> strings;
    QHash<QString, quint32> index;
    quint32 textCells = 0;

    Cell text(const QString& s, quint16 xfIndex = XfGeneral)
    {
        Cell c;
        if (s.isEmpty()) {
            c.kind = Cell::Blank;
            c.xf = xfIndex;
            return c;
        }
        auto it = index.constFind(s);
        if (it == index.constEnd()) {
            it = index.insert(s, quint32(strings.size()));
            strings.append(s);
        }
        ++textCells;
        c.kind = Cell::Text;
        c.xf = xfIndex;
        c.sst = *it;
        return c;
    }

    Cell value(const QVariant& v)
    {
        Cell c;
        if (!v.isValid())
            return c;
        switch (v.typeId()) {
        case QMetaType::Bool:
            c.kind = Cell::Bool;
            c.number = v.toBool() ? 1 : 0;
            return c;
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::SChar:
        case QMetaType::Char: {
            const qlonglong n = v.toLongLong();
            if (n > (1LL << 53) || n < -(1LL << 53))
                return text(QString::number(n));   // a double would change the digits
            c.kind = Cell::Number;
            c.number = double(n);
            return c;
        }
        case QMetaType::UInt:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UChar: {
            const qulonglong n = v.toULongLong();
            if (n > (1ULL << 53))
                return text(QString::number(n));
            c.kind = Cell::Number;
            c.number = double(n);
            return c;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                return text(v.toString());
            c.kind = Cell::Number;
            c.number = d;
            return c;
        }
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            if (!d.isValid())
                return c;
            if (!dateFits(d))
                return text(d.toString(QStringLiteral("yyyy-MM-dd")));
            c.kind = Cell::Number;
            c.xf = XfDate;
            c.number = double(excelEpoch.daysTo(d));
            return c;
        }
        case QMetaType::QTime: {
            const QTime t = v.toTime();
            if (!t.isValid())
                return c;
            c.kind = Cell::Number;
            c.xf = XfTime;
            c.number = dayFraction(t);
            return c;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            if (!dt.isValid())
                return c;
            if (!dateFits(dt.date()))
                return text(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            c.kind = Cell::Number;
            c.xf = XfDateTime;
            c.number = double(excelEpoch.daysTo(dt.date())) + dayFraction(dt.time());
            return c;
        }
        case QMetaType::QString:
            return text(v.toString());
        case QMetaType::QByteArray:
            return text(QString::fromUtf8(v.toByteArray()));
        default:
            return text(v.toString());
        }
    }

private:
    static bool dateFits(const QDate& d) { return d >= firstExactDate && d.year() <= 9999; }
    static double dayFraction(const QTime& t) { return t.msecsSinceStartOfDay() / 86400000.0; }
};

// Roughly how many character cells a text takes: Thai vowel and tone marks sit above or
// below their consonant and take no width of their own.
int textWidth(QStringView s)
{
    int w = 0;
    for (QChar c : s) {
        const auto cat = c.category();
        if (cat != QChar::Mark_NonSpacing && cat != QChar::Mark_Enclosing && !c.isLowSurrogate())
            ++w;
    }
    return w;
}

int cellWidth(const Cell& c, const Builder& b)
{
    switch (c.kind) {
    case Cell::Text:
        return textWidth(b.strings[c.sst]);
    case Cell::Number:
        if (c.xf == XfDate)
            return 10;
        if (c.xf == XfTime)
            return 8;
        if (c.xf == XfDateTime)
            return 19;
        return int(QString::number(c.number, 'g', 15).size());
    case Cell::Bool:
        return 5;
    default:
        return 0;
    }
}

// Shared strings, split into CONTINUE records at the record size limit. A string's
// count and flag never straddle two records; a continued string starts its next part
// with the flag byte again. Returns the stream offsets EXTSST needs.
void writeSst(Out& o, const Builder& b)
{
    const quint32 unique = quint32(b.strings.size());
    const quint32 perBucket = std::max<quint32>(8, unique / 128 + 1);
    struct Bucket {
        quint32 streamPos;
        quint16 recordOffset;
    };
    std::vector<Bucket> buckets;

    qsizetype recStart = 0;
    auto start = [&](quint16 type) {
        recStart = o.pos();
        o.header(type, 0);
    };
    auto finish = [&] { o.patch16(recStart + 2, quint16(o.pos() - recStart - 4)); };
    auto room = [&] { return int(MaxRecordData - (o.pos() - recStart - 4)); };

    start(R_SST);
    o.u32(b.textCells);
    o.u32(unique);
    for (quint32 i = 0; i < unique; ++i) {
        const QString& s = b.strings[i];
        const bool wide = needsWide(s);
        const int charSize = wide ? 2 : 1;
        const int n = int(s.size());
        if (room() < 3 + 2 * charSize) {
            finish();
            start(R_CONTINUE);
        }
        if (i % perBucket == 0)
            buckets.push_back({quint32(o.pos()), quint16(o.pos() - recStart)});
        o.u16(quint16(n));
        o.u8(wide ? 1 : 0);
        int done = 0;
        while (done < n) {
            int chunk = std::min(n - done, room() / charSize);
            // never split a surrogate pair: readers decode each part on its own
            if (chunk < n - done && chunk > 0 && s.at(done + chunk - 1).isHighSurrogate())
                --chunk;
            o.chars(QStringView(s).mid(done, chunk), wide);
            done += chunk;
            if (done < n) {
                finish();
                start(R_CONTINUE);
                o.u8(wide ? 1 : 0);
            }
        }
    }
    finish();

    o.header(R_EXTSST, 2 + 8 * int(buckets.size()));
    o.u16(quint16(perBucket));
    for (const Bucket& k : buckets) {
        o.u32(k.streamPos);
        o.u16(k.recordOffset);
        o.u16(0);
    }
}

QString sheetName(const QString& wanted)
{
    // Excel refuses these characters, a quote at either end and names over 31 characters.
    QString name = wanted.trimmed();
    for (QChar& c : name) {
        if (QStringView(u":\\/?*[]").contains(c))
            c = u'_';
    }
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
        name = base.left(31 - int(suffix.size())) + suffix;
    }
    return name;
}

void checkLimits(const Sheet& sheet, int columns)
{
    if (sheet.rows.size() > MaxDataRows)
        throw XlsError(QStringLiteral("The sheet has %1 rows; an .xls file holds at most %2 rows "
                                      "below the header.")
                           .arg(sheet.rows.size())
                           .arg(MaxDataRows));
    if (columns > MaxColumns)
        throw XlsError(QStringLiteral("The sheet has %1 columns; an .xls file holds at most %2 "
                                      "columns.")
                           .arg(columns)
                           .arg(MaxColumns));
}

}   // namespace

struct WorkbookBuilder::Private {
    struct SheetCells {
        QString name;
        int columns = 0;
        int rowCount = 0;
        std::vector<Cell> cells;
        std::vector<int> widths;
    };
    Builder strings;
    std::vector<SheetCells> sheets;
    QStringList names;
    int maxLevel = -1;
};

WorkbookBuilder::WorkbookBuilder() : d(std::make_unique<Private>()) { }
WorkbookBuilder::~WorkbookBuilder() = default;

int WorkbookBuilder::sheetCount() const
{
    return int(d->sheets.size());
}

void WorkbookBuilder::addSheet(const Sheet& sheet)
{
    int columns = int(sheet.header.size());
    for (const QVariantList& r : sheet.rows)
        columns = std::max(columns, int(r.size()));
    checkLimits(sheet, columns);

    // Convert every cell first: the shared strings precede the sheets in the stream.
    Builder& b = d->strings;
    Private::SheetCells out;
    out.name = uniqueSheetName(sheet.name, d->names);
    out.columns = columns;
    out.rowCount = int(sheet.rows.size()) + 1;
    out.cells.resize(size_t(out.rowCount) * size_t(columns));
    out.widths.assign(size_t(columns), 0);
    std::vector<Cell>& cells = out.cells;
    std::vector<int>& widths = out.widths;
    for (int c = 0; c < sheet.header.size(); ++c)
        cells[size_t(c)] = b.text(sheet.header[c], XfHeader);
    for (int r = 0; r < sheet.rows.size(); ++r) {
        const QVariantList& row = sheet.rows[r];
        const int level = sheet.groupLevels.value(r, -1);
        for (int c = 0; c < row.size(); ++c) {
            Cell& cell = cells[size_t(r + 1) * size_t(columns) + size_t(c)];
            cell = b.value(row[c]);
            if (cell.kind == Cell::Text) {
                const QString& s = b.strings[cell.sst];
                if (s.size() > MaxCellText)
                    throw XlsError(QStringLiteral("Row %1, column %2 holds %3 characters; an "
                                                  ".xls cell holds at most %4.")
                                       .arg(r + 1)
                                       .arg(c + 1)
                                       .arg(s.size())
                                       .arg(MaxCellText));
            }
            if (level >= 0 && c == 0 && cell.kind == Cell::Text) {
                cell.xf = quint16(XfGroupBase + std::min(level, MaxIndent));
                d->maxLevel = std::max(d->maxLevel, std::min(level, MaxIndent));
            } else {
                widths[size_t(c)] = std::max(widths[size_t(c)], cellWidth(cell, b));
            }
        }
    }
    for (int c = 0; c < sheet.header.size(); ++c)
        widths[size_t(c)] = std::max(widths[size_t(c)], textWidth(sheet.header[c]) + 1);
    d->names.append(out.name);
    d->sheets.push_back(std::move(out));
}

QByteArray WorkbookBuilder::file() const
{
    const Builder& b = d->strings;
    const int maxLevel = d->maxLevel;
    size_t cellCount = 0;
    for (const auto& sheet : d->sheets)
        cellCount += sheet.cells.size();

    Out o;
    o.b.reserve(qsizetype(cellCount) * 12 + 4096);

    // ---- workbook globals ----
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
    for (quint16 v : {0x0168, 0x001E, 0x3A5C, 0x23BE, 0x0038, 0x0000, 0x0000, 0x0001, 0x0258})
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
    std::vector<qsizetype> sheetOffsetAt;
    for (const auto& sheet : d->sheets) {
        o.header(R_BOUNDSHEET, 6 + shortStringSize(sheet.name));
        sheetOffsetAt.push_back(o.pos());
        o.u32(0);   // patched below
        o.u8(0);   // visible
        o.u8(0);   // worksheet
        shortString(o, sheet.name);
    }
    writeSst(o, b);
    o.header(R_EOF, 0);

    // ---- the worksheets ----
    for (size_t k = 0; k < d->sheets.size(); ++k) {
        const auto& sheet = d->sheets[k];
        const int columns = sheet.columns;
        const int rowCount = sheet.rowCount;
        o.patch32(sheetOffsetAt[k], quint32(o.pos()));
        o.header(R_BOF, 16);
        o.u16(0x0600);
        o.u16(0x0010);   // worksheet
        o.u16(0x0DBB);
        o.u16(0x07CC);
        o.u32(0);
        o.u32(0x0006);
        for (int c = 0; c < columns; ++c) {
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
        o.u32(columns ? quint32(rowCount) : 0);
        o.u16(0);
        o.u16(quint16(columns));
        o.u16(0);
        for (int r = 0; r < rowCount; ++r) {
            const Cell* row = sheet.cells.data() + size_t(r) * size_t(columns);
            const bool anyCell = std::any_of(row, row + columns, [](const Cell& c) { return c.kind != Cell::Empty; });
            for (int c = 0; c < columns; ++c) {
                Cell cell = row[c];
                // A row of NULLs still takes its place in the sheet.
                if (cell.kind == Cell::Empty && !anyCell && c == 0)
                    cell.kind = Cell::Blank;
                switch (cell.kind) {
                case Cell::Empty:
                    continue;
                case Cell::Blank:
                    o.header(R_BLANK, 6);
                    break;
                case Cell::Text:
                    o.header(R_LABELSST, 10);
                    break;
                case Cell::Bool:
                    o.header(R_BOOLERR, 8);
                    break;
                case Cell::Number: {
                    const double v = cell.number;
                    const bool rkInt = v == std::floor(v) && v >= -(1 << 29) && v < (1 << 29);
                    o.header(rkInt ? R_RK : R_NUMBER, rkInt ? 10 : 14);
                    break;
                }
                }
                o.u16(quint16(r));
                o.u16(quint16(c));
                o.u16(cell.xf);
                switch (cell.kind) {
                case Cell::Text:
                    o.u32(cell.sst);
                    break;
                case Cell::Bool:
                    o.u8(cell.number != 0 ? 1 : 0);
                    o.u8(0);
                    break;
                case Cell::Number: {
                    const double v = cell.number;
                    if (v == std::floor(v) && v >= -(1 << 29) && v < (1 << 29))
                        o.u32((quint32(qint32(v)) << 2) | 2);   // RK: 30-bit integer
                    else
                        o.f64(v);
                    break;
                }
                default:
                    break;
                }
            }
        }
        o.header(R_WINDOW2, 18);
        // grid lines, headers, zeros, outline symbols, shown; the first sheet is selected
        o.u16(k == 0 ? 0x06B6 : 0x00B6);
        o.u16(0);
        o.u16(0);
        o.u32(64);   // automatic grid colour
        o.u16(0);
        o.u16(0);
        o.u32(0);
        o.header(R_EOF, 0);
    }

    return compoundFile(std::move(o.b));
}

void WorkbookBuilder::write(const QString& path) const
{
    checkTarget(path);
    writeFileAtomically(path, file());
}

QByteArray workbookFile(const Sheet& sheet)
{
    WorkbookBuilder book;
    book.addSheet(sheet);
    return book.file();
}

void writeWorkbook(const QString& path, const Sheet& sheet)
{
    checkTarget(path);   // before the work of building a large sheet
    writeFileAtomically(path, workbookFile(sheet));
}

}   // namespace xls
