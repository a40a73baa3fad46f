#include "platform/xls/xls_writer.h"

#include "platform/files/safe_file.h"
#include "platform/xls/compound_file.h"
#include "platform/xls/file_errors_p.h"
#include "platform/xls/text_export.h"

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

// RK holds a whole number in 30 bits, two's complement: -2^29 .. 2^29 - 1.
constexpr double RkLowest = -double(1 << 29);
constexpr double RkHighest = double((1 << 29) - 1);

// Records written to memory, and (with a scratch file) moved there once a good piece has
// gathered; spill() is called only between records, so the record in hand stays patchable.
class Out {
public:
    explicit Out(settings::ScratchFile* sink = nullptr) : sink_(sink) { }
    QByteArray b;

    qint64 pos() const { return flushed_ + b.size(); }
    void spill()
    {
        if (sink_ && b.size() >= spillAt)
            flush();
    }
    void flush()
    {
        if (!sink_ || b.isEmpty())
            return;
        sink_->write(b.constData(), b.size());
        flushed_ += b.size();
        b.resize(0);   // keeps its capacity
    }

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
    void header(quint16 type, int len)
    {
        u16(type);
        u16(quint16(len));
    }
    void patch16(qint64 at, quint16 v) { qToLittleEndian(v, b.data() + (at - flushed_)); }
    void patch32(qint64 at, quint32 v) { qToLittleEndian(v, b.data() + (at - flushed_)); }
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

private:
    static constexpr qsizetype spillAt = qsizetype(64) << 10;
    settings::ScratchFile* sink_;
    qint64 flushed_ = 0;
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

// The length of QString::number(v, 'g', 15), counted for a whole number below 10^15.
int numberWidth(double v)
{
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

// The shared strings, each kept once as the SST writes it (8-bit when it can be) with its
// width, in blocks of 64 KiB (a cell's text fits one); found again through an open-addressing
// table of their numbers. About 12 bytes a string besides its characters.
class StringTable {
public:
    quint32 textCells = 0;

    quint32 add(QStringView s)
    {
        const bool wide = needsWide(s);
        const char* bytes;
        qsizetype size;
        if (wide && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            bytes = reinterpret_cast<const char*>(s.utf16());
            size = s.size() * 2;
        } else {
            key_.resize(size_t(s.size()) * (wide ? 2 : 1));
            char* p = key_.data();
            for (QChar c : s) {
                if (wide) {
                    qToLittleEndian(quint16(c.unicode()), p);
                    p += 2;
                } else {
                    *p++ = char(c.unicode());
                }
            }
            bytes = key_.data();
            size = qsizetype(key_.size());
        }
        if ((entries_.size() + 1) * 2 > slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        const quint16 shape = quint16(s.size()) | (wide ? WideBit : 0);
        for (size_t at = hashOf(bytes, size, wide) & mask;; at = (at + 1) & mask) {
            quint32& slot = slots_[at];
            if (slot == 0) {
                entries_.push_back({store(bytes, size), shape, quint16(std::min(textWidth(s), 0xFFFF))});
                slot = quint32(entries_.size());
                return slot - 1;
            }
            const Entry& e = entries_[slot - 1];
            if (e.shape == shape && std::memcmp(at_(e), bytes, size_t(size)) == 0)
                return slot - 1;
        }
    }

    quint32 size() const { return quint32(entries_.size()); }
    int width(quint32 i) const { return entries_[i].width; }
    bool wide(quint32 i) const { return entries_[i].shape & WideBit; }
    quint32 chars(quint32 i) const { return entries_[i].shape & ~WideBit; }
    const char* bytes(quint32 i) const { return at_(entries_[i]); }

private:
    static constexpr quint16 WideBit = 0x8000;   // above MaxCellText
    static constexpr int BlockBits = 16;
    struct Entry {
        quint32 at;   // block << BlockBits | offset
        quint16 shape;   // characters, and WideBit
        quint16 width;
    };
    static size_t hashOf(const char* bytes, qsizetype size, bool wide)
    {
        return qHashBits(bytes, size_t(size), wide ? 1 : 0);
    }
    const char* at_(const Entry& e) const
    {
        return blocks_[e.at >> BlockBits].get() + (e.at & ((1u << BlockBits) - 1));
    }
    quint32 store(const char* bytes, qsizetype size)
    {
        constexpr qsizetype blockSize = qsizetype(1) << BlockBits;
        if (blocks_.empty() || used_ + size > blockSize) {
            if (blocks_.size() >= (size_t(1) << (32 - BlockBits)))
                throw XlsError(QStringLiteral("The workbook holds more than 4 GB of different texts; an .xls "
                                              "file cannot."));
            blocks_.emplace_back(new char[size_t(blockSize)]);
            used_ = 0;
        }
        std::memcpy(blocks_.back().get() + used_, bytes, size_t(size));
        const quint32 at = quint32((blocks_.size() - 1) << BlockBits) | quint32(used_);
        used_ += size;
        return at;
    }
    void grow()
    {
        slots_.assign(std::max<size_t>(64, slots_.size() * 2), 0);
        const size_t mask = slots_.size() - 1;
        for (quint32 i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            const bool w = e.shape & WideBit;
            size_t at = hashOf(at_(e), qsizetype(e.shape & ~WideBit) * (w ? 2 : 1), w) & mask;
            while (slots_[at] != 0)
                at = (at + 1) & mask;
            slots_[at] = i + 1;
        }
    }
    std::vector<std::unique_ptr<char[]>> blocks_;
    qsizetype used_ = 0;   // of the last block
    std::vector<Entry> entries_;
    std::vector<quint32> slots_;   // an entry's number + 1; 0 for a free slot
    std::vector<char> key_;
};

// Shared strings, split into CONTINUE records at the record size limit. A string's count and
// flag never straddle two records; a continued string starts its next part with the flag
// byte again. EXTSST gives where every few strings start: `shift` turns a position of `o`
// into one of the workbook stream.
void writeSst(Out& o, const StringTable& t, qint64 shift)
{
    const quint32 unique = t.size();
    const quint32 perBucket = std::max<quint32>(8, unique / 128 + 1);
    struct Bucket {
        quint32 streamPos;
        quint16 recordOffset;
    };
    std::vector<Bucket> buckets;

    qint64 recStart = 0;
    auto start = [&](quint16 type) {
        o.spill();
        recStart = o.pos();
        o.header(type, 0);
    };
    auto finish = [&] { o.patch16(recStart + 2, quint16(o.pos() - recStart - 4)); };
    auto room = [&] { return int(MaxRecordData - (o.pos() - recStart - 4)); };

    start(R_SST);
    o.u32(t.textCells);
    o.u32(unique);
    for (quint32 i = 0; i < unique; ++i) {
        const bool wide = t.wide(i);
        const int charSize = wide ? 2 : 1;
        const int n = int(t.chars(i));
        const char* bytes = t.bytes(i);
        if (room() < 3 + 2 * charSize) {
            finish();
            start(R_CONTINUE);
        }
        if (i % perBucket == 0)
            buckets.push_back({quint32(o.pos() + shift), quint16(o.pos() - recStart)});
        o.u16(quint16(n));
        o.u8(wide ? 1 : 0);
        int done = 0;
        while (done < n) {
            int chunk = std::min(n - done, room() / charSize);
            // never split a surrogate pair: readers decode each part on its own
            if (wide && chunk < n - done && chunk > 0
                && QChar::isHighSurrogate(qFromLittleEndian<quint16>(bytes + 2 * (done + chunk - 1))))
                --chunk;
            o.b.append(bytes + qsizetype(done) * charSize, qsizetype(chunk) * charSize);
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

[[noreturn]] void tooManyColumns(int columns)
{
    throw XlsError(QStringLiteral("The sheet has %1 columns; an .xls file holds at most %2 columns.")
                       .arg(columns)
                       .arg(MaxColumns));
}

const QDate excelEpoch(1899, 12, 30);
const QDate firstExactDate(1900, 3, 1);   // before it the 1900 serials are off by one

bool dateFits(const QDate& d)
{
    return d >= firstExactDate && d.year() <= 9999;
}
double dayFraction(const QTime& t)
{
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
        qint64 cellsStart = 0;
        qint64 cellsEnd = 0;
        int columns = 0;
        int rows = 0;   // with the header row
        std::vector<int> widths;
    };

    std::optional<settings::OutputFile> out;
    std::optional<settings::ScratchFile> scratch;
    Out cells;
    StringTable strings;
    std::vector<SheetPart> sheets;
    QStringList names;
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
        if (column >= s.columns) {
            s.columns = column + 1;
            s.widths.resize(size_t(s.columns), 0);
        }
        int& w = s.widths[size_t(column)];
        w = std::max(w, width);
        char record[18];
        qToLittleEndian(type, record);
        qToLittleEndian(quint16(6 + payloadSize), record + 2);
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
        const quint32 index = strings.add(s);
        ++strings.textCells;
        char payload[4];
        qToLittleEndian(index, payload);
        cell(R_LABELSST, column, format, measured ? strings.width(index) : 0, payload, 4);
    }

    void number(int column, double v, quint16 format, int width)
    {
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
        if (!std::isfinite(v)) {
            text(column, QString::number(v), XfGeneral);
            return;
        }
        number(column, v, XfGeneral, numberWidth(v));
    }

    void boolean(int column, bool v)
    {
        const char payload[2] = {char(v ? 1 : 0), 0};
        cell(R_BOOLERR, column, XfGeneral, 5, payload, 2);
    }

    void endRow()
    {
        if (!inSheet)
            throw XlsError(QStringLiteral("A row was ended before its sheet began."));
        // a row of NULLs still takes its place in the sheet
        if (cells.pos() == rowStart)
            blank(0, XfGeneral);
        if (sheet().rows >= MaxDataRows + 1)
            throw XlsError(QStringLiteral("The sheet has more than %1 rows; an .xls file holds at most %1 rows "
                                          "below the header.")
                               .arg(MaxDataRows));
        ++sheet().rows;
        reportingFileErrors([&] { cells.spill(); });
        rowStart = cells.pos();
    }

    void endSheet()
    {
        if (!inSheet)
            return;
        inSheet = false;
        sheet().cellsEnd = cells.pos();
    }

    // The globals up to the sheet list; the sheets' positions are filled in later.
    QByteArray globals(std::vector<qint64>* sheetOffsetAt) const
    {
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
        for (const SheetPart& sheet : sheets) {
            o.header(R_BOUNDSHEET, 6 + shortStringSize(sheet.name));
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
    if (captions.size() > MaxColumns)
        tooManyColumns(int(captions.size()));
    d->endSheet();
    Private::SheetPart sheet;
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
    const int indent = std::clamp(level, 0, MaxIndent);
    if (text.isEmpty()) {
        d->blank(0, XfGeneral);
        return;
    }
    d->text(0, text, quint16(XfGroupBase + indent), false);
    d->maxLevel = std::max(d->maxLevel, indent);
}

void WorkbookWriter::endRow()
{
    d->endRow();
}

void WorkbookWriter::commit()
{
    if (d->committed)
        throw XlsError(QStringLiteral("The workbook was already written."));
    d->endSheet();
    reportingFileErrors([&] {
        // the shared strings follow the cells in the scratch file, and precede them in the file
        std::vector<qint64> sheetOffsetAt;
        QByteArray globals = d->globals(&sheetOffsetAt);
        const qint64 sstStart = d->cells.pos();
        writeSst(d->cells, d->strings, qint64(globals.size()) - sstStart);
        d->cells.header(R_EOF, 0);
        d->cells.flush();
        const qint64 sstEnd = d->cells.pos();
        d->strings = StringTable();

        std::vector<QByteArray> heads, tails;
        qint64 at = qint64(globals.size()) + (sstEnd - sstStart);
        for (size_t k = 0; k < d->sheets.size(); ++k) {
            const Private::SheetPart& sheet = d->sheets[k];
            qToLittleEndian(quint32(at), globals.data() + sheetOffsetAt[k]);
            heads.push_back(Private::sheetHead(sheet));
            tails.push_back(Private::sheetTail(k == 0));
            at += heads.back().size() + (sheet.cellsEnd - sheet.cellsStart) + tails.back().size();
        }
        if (at > qint64(0xFFFFFFF0))
            throw XlsError(
                QStringLiteral("The workbook would take %1 MB; an .xls file holds at most 4 GB.").arg(at >> 20));

        const CompoundFrame frame = compoundFrame(quint32(at));
        settings::OutputFile& out = *d->out;
        out.write(frame.head.constData(), frame.head.size());
        out.write(globals.constData(), globals.size());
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
