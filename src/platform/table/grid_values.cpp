/*
 * Classifies and orders grid values. makeOrder turns a column into a dense place per row: blanks
 * first, then plain values by class and value, then each distinct text ranked by Thai collation.
 * Texts are interned by TextIds, keyed by ICU sort keys or by their own digits, and sorted by
 * those keys eight bytes at a time with a byte radix sort; without a collator QCollator compares
 * pairs. The remaining helpers retype editor text and build the keys that match or group values.
 */
#include "platform/table/grid_values.h"
#include "platform/db/value_text.h"
#include "platform/table/value_keys_p.h"
#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <unicode/ucol.h>
#include <utility>

namespace table {

namespace detail {

// Bool and the character types count as numbers, so they sort, compare and key with the numbers.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloat(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

QString numberText(double d)
{
    // Whole values below 9e15, where a double holds every integer exactly, print without a decimal
    // point (3.0 gives "3"); others use 17 significant digits, so 2.5 gives "2.5".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return QString::number(qlonglong(d));
    return QString::number(d, 'g', 17);
}

namespace {

// Distinct texts, each once, found again through an open-addressing table of their hashes.
class TextIds {
public:
    TextIds() { slots_.assign(64, 0); }
    quint32 idOf(const QString& s)
    {
        const quint32 h = quint32(qHash(s, 0));
        const size_t mask = slots_.size() - 1;
        // Linear probing; the stored hash is compared before the texts, so a text comparison runs
        // only on a full 32-bit hash match.
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const quint64 slot = slots_[i];
            if (slot == 0)
                break;
            const quint32 id = quint32(slot) - 1;
            if (quint32(slot >> 32) == h && texts[id] == s)
                return id;
        }
        const auto id = quint32(texts.size());
        texts.push_back(s);
        hashes_.push_back(h);
        // The table is kept at most half full: the 33rd text makes 66 > 64, so grow doubles to 128
        // slots and reinserts all 33 ids, the new one included, from hashes_.
        if (texts.size() * 2 > slots_.size())
            grow();
        else
            put(h, id);
        return id;
    }
    std::vector<QString> texts;

private:
    void put(quint32 h, quint32 id)
    {
        const size_t mask = slots_.size() - 1;
        size_t i = h & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = (quint64(h) << 32) | (id + 1);
    }
    void grow()
    {
        slots_.assign(slots_.size() * 2, 0);
        for (quint32 id = 0; id < quint32(hashes_.size()); ++id)
            put(hashes_[id], id);
    }
    std::vector<quint64> slots_;   // hash << 32 | id + 1; 0 when free
    std::vector<quint32> hashes_;   // by id
};

// The Thai collation, opened as QCollator opens it for the Thai locale, so that the grid's
// order is the collator's; its keys are bytes, compared as such.
class ThaiKeys {
public:
    ThaiKeys()
    {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open("th_TH", &status);
        // A failed open leaves collator_ null, and append then returns false so the caller falls
        // back to QCollator.
        if (U_FAILURE(status)) {
            collator_ = nullptr;
            return;
        }
        ucol_setAttribute(collator_, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    }
    ~ThaiKeys()
    {
        if (collator_)
            ucol_close(collator_);
    }
    ThaiKeys(const ThaiKeys&) = delete;
    ThaiKeys& operator=(const ThaiKeys&) = delete;
    // Appends the key of `s`, ending in its 0 byte; false when there is no collator.
    bool append(const QString& s, std::vector<uchar>* out) const
    {
        if (!collator_)
            return false;
        const size_t at = out->size();
        // A first guess at the key size; when the buffer is short, ucol_getSortKey returns the
        // length it needs and the loop retries with that room, while 0 means failure.
        size_t room = 16 + 3 * size_t(s.size());
        for (;;) {
            out->resize(at + room);
            const int n = ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(s.utf16()), int(s.size()),
                                          out->data() + at, int(room));
            if (n > 0 && size_t(n) <= room) {
                out->resize(at + size_t(n));
                return true;
            }
            if (n <= 0)
                return false;
            room = size_t(n);
        }
    }

private:
    UCollator* collator_ = nullptr;
};

// ICU's collator is not to be shared between threads: one per thread.
const ThaiKeys& thaiKeys()
{
    static thread_local const ThaiKeys keys;
    return keys;
}

struct Chunk {
    quint64 bytes;   // eight bytes of the key from the depth being sorted, big-endian
    quint32 id;
};

bool hasZeroByte(quint64 x)
{
    // Nonzero exactly when some byte of x is zero; since every key ends in a 0 byte and short
    // tails are padded with zeros, a zero byte means the key ends within this chunk.
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// Chunks by their bytes: a radix sort a byte at a time from the last, skipping the bytes all
// chunks share; a few chunks the ordinary way.
void sortChunks(Chunk* first, Chunk* last, std::vector<Chunk>* spare)
{
    const size_t n = size_t(last - first);
    if (n < 512) {
        std::sort(first, last, [](const Chunk& a, const Chunk& b) { return a.bytes < b.bytes; });
        return;
    }
    // One pass counts each byte value at each of the eight positions; stable passes then run from
    // the least significant byte, so the last pass leaves full 64-bit order.
    std::vector<std::array<quint32, 256>> count(8);
    for (auto& c : count)
        c.fill(0);
    for (const Chunk* c = first; c != last; ++c)
        for (int b = 0; b < 8; ++b)
            ++count[size_t(b)][(c->bytes >> (8 * b)) & 0xff];
    spare->resize(n);
    Chunk* from = first;
    Chunk* to = spare->data();
    for (int b = 0; b < 8; ++b) {
        std::array<quint32, 256>& at = count[size_t(b)];
        // When the first chunk's byte has a count of n, every chunk shares it and the pass would
        // change nothing.
        if (at[(first->bytes >> (8 * b)) & 0xff] == n)
            continue;
        quint32 sum = 0;
        for (quint32& c : at)
            sum += std::exchange(c, sum);
        for (size_t i = 0; i < n; ++i)
            to[at[(from[i].bytes >> (8 * b)) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}

// Sorts texts by their keys (each ending in its only 0 byte) eight bytes at a time: each pass
// orders whole numbers held in the array, and only runs that share those eight bytes go on
// to the next eight. Equal keys order by the texts' characters.
void sortByKeys(Chunk* first, Chunk* last, size_t depth, const std::vector<uchar>& keys,
                const std::vector<size_t>& start, const std::vector<QString>& texts, std::vector<Chunk>* spare)
{
    for (Chunk* c = first; c != last; ++c) {
        const uchar* k = keys.data() + start[c->id] + depth;
        const size_t left = start[c->id + 1] - start[c->id] - depth;
        quint64 v = 0;
        // Bytes are packed big-endian with zeros past the key's end, so the numbers order as the
        // bytes would; a key that prefixes a longer one has its 0 there and sorts first.
        for (size_t i = 0; i < 8; ++i)
            v = (v << 8) | (i < left ? k[i] : 0);
        c->bytes = v;
    }
    sortChunks(first, last, spare);
    for (Chunk* run = first; run != last;) {
        Chunk* end = run + 1;
        while (end != last && end->bytes == run->bytes)
            ++end;
        if (end - run > 1) {
            // Equal chunks holding a zero byte mean equal whole keys, since the zero ends both at
            // the same place; the texts' UTF-16 order then breaks the tie. Otherwise only this run
            // goes eight bytes deeper.
            if (hasZeroByte(run->bytes))
                std::sort(run, end, [&](const Chunk& a, const Chunk& b) { return texts[a.id] < texts[b.id]; });
            else
                sortByKeys(run, end, depth + 8, keys, start, texts, spare);
        }
        run = end;
    }
}

// The rank of each distinct text in the grid's text order.
std::vector<quint32> rankTexts(const std::vector<QString>& texts)
{
    // Texts of digits alone (identity numbers, codes) collate as their characters do: every
    // digit has a weight of its own, in order. Only mixed texts need the collator.
    const bool digitsOnly = std::all_of(texts.begin(), texts.end(), [](const QString& s) {
        // With digits only the key is each character's byte plus a 0, so order is by character:
        // "10" before "9" and "9" before "90".
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    });
    size_t chars = 0;
    for (const QString& s : texts)
        chars += size_t(s.size());
    std::vector<uchar> keys;
    keys.reserve(digitsOnly ? chars + texts.size() : 3 * chars + 16 * texts.size());
    std::vector<size_t> start;
    start.reserve(texts.size() + 1);
    bool keyed = true;
    for (const QString& s : texts) {
        start.push_back(keys.size());
        if (digitsOnly) {
            for (QChar c : s)
                keys.push_back(uchar(c.unicode()));
            keys.push_back(0);
        } else if (!thaiKeys().append(s, &keys)) {
            keyed = false;
            break;
        }
    }
    start.push_back(keys.size());
    std::vector<Chunk> order(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        order[i] = {0, quint32(i)};
    if (keyed) {
        std::vector<Chunk> spare;
        sortByKeys(order.data(), order.data() + order.size(), 0, keys, start, texts, &spare);
    } else {   // no collator: the Thai collator of Qt, the slow way
        const QCollator& coll = thaiCollator();
        std::sort(order.begin(), order.end(), [&](const Chunk& a, const Chunk& b) {
            const int c = coll.compare(texts[a.id], texts[b.id]);
            return c != 0 ? c < 0 : texts[a.id] < texts[b.id];
        });
    }
    std::vector<quint32> rank(texts.size());
    for (size_t r = 0; r < order.size(); ++r)
        rank[order[r].id] = quint32(r);
    return rank;
}

}   // namespace

// Worked: null, 5, "b", 2, "a" give places 0, 2, 4, 1, 3; the blank takes 0, numbers 2 and 5 take
// 1 and 2, firstText is 3, texts follow by rank, places is 5.
ColumnOrder makeOrder(int rows, const std::function<QVariant(int)>& valueOf, std::vector<QString>* texts)
{
    // The high bit marks a place still holding a text id, replaced by next plus that text's rank
    // once all texts are ranked.
    constexpr quint32 kTextRow = 0x80000000u;
    ColumnOrder out;
    out.place.assign(size_t(std::max(rows, 0)), 0);
    struct Plain {
        int cls;
        double num;
        int row;
    };
    std::vector<Plain> plain;
    TextIds ids;
    for (int r = 0; r < rows; ++r) {
        const QVariant v = valueOf(r);
        const int type = v.typeId();
        if (type == QMetaType::QString) {   // most cells: no copy of the text
            const auto* s = static_cast<const QString*>(v.constData());
            if (s->isEmpty())
                out.blanks = true;
            else
                out.place[size_t(r)] = kTextRow | ids.idOf(*s);
        } else if (isBlank(v)) {
            out.blanks = true;
        } else if (isNumber(v)) {
            plain.push_back({Number, v.toDouble(), r});
        } else if (type == QMetaType::QDate) {
            // Dates and date-times share the Moment class on one millisecond scale, so a date
            // equals its own midnight date-time.
            plain.push_back({Moment, double(v.toDate().toJulianDay()) * 86400000.0, r});
        } else if (type == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            plain.push_back(
                {Moment, double(dt.date().toJulianDay()) * 86400000.0 + dt.time().msecsSinceStartOfDay(), r});
        } else if (type == QMetaType::QTime) {
            plain.push_back({TimeOfDay, double(v.toTime().msecsSinceStartOfDay()), r});
        } else {
            out.place[size_t(r)] = kTextRow | ids.idOf(v.toString());
        }
    }
    quint32 next = out.blanks ? 1 : 0;
    std::sort(plain.begin(), plain.end(),
              [](const Plain& a, const Plain& b) { return a.cls != b.cls ? a.cls < b.cls : a.num < b.num; });
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && (plain[i].cls != plain[i - 1].cls || plain[i].num != plain[i - 1].num))
            ++next;
        out.place[size_t(plain[i].row)] = next;
    }
    if (!plain.empty())
        ++next;
    out.firstText = next;
    if (!ids.texts.empty()) {
        const std::vector<quint32> rank = rankTexts(ids.texts);
        for (quint32& p : out.place)
            if (p & kTextRow)
                p = next + rank[p & ~kTextRow];
        next += quint32(ids.texts.size());
        if (texts) {
            texts->resize(ids.texts.size());
            // texts receives the distinct texts in rank order, so a row's text is (*texts)[place -
            // firstText]; they are moved out of the interning table.
            for (size_t id = 0; id < rank.size(); ++id)
                (*texts)[rank[id]] = std::move(ids.texts[id]);
        }
    }
    out.places = next;
    return out;
}

QVariant coerceLike(const QVariant& operand, const QVariant& like)
{
    // Only non-blank strings are converted; anything else, and text that fails to parse as the
    // like value's kind, comes back unchanged.
    if (operand.typeId() != QMetaType::QString || isBlank(operand))
        return operand;
    const QString s = operand.toString().trimmed();
    bool ok = false;
    if (isNumber(like)) {
        // The C locale fixes "." as decimal point whatever the user's locale; the result is a
        // double even for integer columns.
        const double d = QLocale::c().toDouble(s, &ok);
        if (ok)
            return d;
    } else if (like.typeId() == QMetaType::QDate) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            return d;
    } else if (like.typeId() == QMetaType::QDateTime) {
        // A date-time is tried as ISO, then with a space between date and time, then as a bare ISO
        // date taken at the start of that day.
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = d.startOfDay();
        }
        if (dt.isValid())
            return dt;
    } else if (like.typeId() == QMetaType::QTime) {
        QTime t = QTime::fromString(s, QStringLiteral("hh:mm:ss"));
        if (!t.isValid())
            t = QTime::fromString(s, QStringLiteral("hh:mm"));
        if (t.isValid())
            return t;
    }
    return operand;
}

QString lookupKey(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    // Numbers go through numberText, so an int 3 and a double 3.0 give the same key "3".
    if (isNumber(v))
        return numberText(v.toDouble());
    return valueText(v);
}
}   // namespace detail

using namespace detail;

const QCollator& thaiCollator()
{
    static const QCollator collator(QLocale(QLocale::Thai, QLocale::Thailand));
    return collator;
}

bool isBlank(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

bool isNumeric(const QVariant& v)
{
    return detail::isNumber(v);
}

QString valueKey(const QVariant& v)
{
    if (isBlank(v))
        return QString();
    // The kind prefix keeps kinds apart: the number 3 gives "n:3", the text "3" gives "s:3";
    // integers print through toLongLong and floats through numberText, so 3 and 3.0 share a key.
    if (isNumber(v))
        return QLatin1String("n:") + (isFloat(v) ? numberText(v.toDouble()) : QString::number(v.toLongLong()));
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QLatin1String("d:") + valueText(v);
    case QMetaType::QTime:
        return QLatin1String("t:") + valueText(v);
    case QMetaType::QDateTime:
        return QLatin1String("m:") + valueText(v);
    default:
        return QLatin1String("s:") + v.toString();
    }
}

int compareValues(const QVariant& a, const QVariant& b)
{
    // Places the two values as a two-row column, so they compare exactly as the grid orders them:
    // a blank before anything else, and equal numbers or equal texts give 0.
    const ColumnOrder o = makeOrder(2, [&](int i) { return i == 0 ? a : b; });
    return o.place[0] == o.place[1] ? 0 : o.place[0] < o.place[1] ? -1 : 1;
}

}   // namespace table
