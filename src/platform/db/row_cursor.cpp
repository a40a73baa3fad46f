/*
 * Turns the packed bytes of a query's fields into typed values and display text. RowCursor::read
 * unpacks one row into per-column pointer and length pairs with unpackField; value, text and
 * shownText then convert those bytes through fieldValue, the connection's decode, or fieldText.
 * shownBytes lets a reader write the server's own bytes when they already equal the text fieldText
 * would build, so most numbers and dates need no conversion. Rows before the query's first kept
 * row read as NULL.
 */
#include "platform/db/row_cursor.h"
#include "platform/db/connection.h"
#include "platform/db/packed_field_p.h"
#include <QDateTime>
#include <algorithm>

namespace db {
namespace {

// Reads exactly n ASCII digits as a number, or -1 at the first non-digit: "12" gives 12, "1x"
// gives -1.
int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

QDate parseDate(const char* s, unsigned len)
{
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return {};
    const int y = digits(s, 4), m = digits(s + 5, 2), d = digits(s + 8, 2);
    // A zero year, month or day, as in a zero date, is refused here, so the caller keeps the
    // server's text.
    if (y <= 0 || m <= 0 || d <= 0)
        return {};
    return QDate(y, m, d);
}

// Expects hh:mm:ss with an optional fraction; an hour QTime cannot hold gives an invalid time,
// which callers keep as text.
QTime parseTime(const char* s, unsigned len)
{
    if (len < 8 || s[2] != ':' || s[5] != ':')
        return {};
    const int h = digits(s, 2), m = digits(s + 3, 2), sec = digits(s + 6, 2);
    if (h < 0 || m < 0 || sec < 0)
        return {};
    int ms = 0;
    if (len > 9 && s[8] == '.') {
        // Only the first three fraction digits count, and fewer are scaled up: ".5" gives n = 1,
        // ms = 5, then 500.
        const int n = int(std::min<unsigned>(3, len - 9));
        ms = digits(s + 9, n);
        for (int i = n; i < 3; ++i)
            ms *= 10;
        // A non-digit in the fraction drops the milliseconds rather than refusing the time.
        if (ms < 0)
            ms = 0;
    }
    return QTime(h, m, sec, ms);
}

// "0" or a whole number without leading zeros that fits a qlonglong: QString::number gives it back.
bool plainInteger(const char* s, unsigned len)
{
    const unsigned sign = len && s[0] == '-' ? 1 : 0;
    const unsigned digits = len - sign;
    // At most 18 digits, so every accepted number fits a qlonglong; longer ones go the slower way.
    if (digits == 0 || digits > 18)
        return false;
    // A leading zero passes only as "0" itself; "007" and "-0" are refused because QString::number
    // writes them otherwise.
    if (s[sign] == '0')
        return digits == 1 && !sign;
    for (unsigned i = sign; i < len; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// A decimal that QString::number(value, 'g', 15) writes back as it is: no exponent, no
// leading or trailing zeros, at most 15 significant digits (so the double it reads as is the
// nearest to it and prints back the same digits), and a magnitude that 'g' writes without an
// exponent (from 1e-4 up to below 1e15). A zero is left to the slower way ("-0").
bool plainDecimal(const char* s, unsigned len)
{
    unsigned i = len && s[0] == '-' ? 1 : 0;
    const unsigned intStart = i;
    while (i < len && s[i] >= '0' && s[i] <= '9')
        ++i;
    const unsigned intDigits = i - intStart;
    // ".5" (no integer digits) and "05.1" (a leading zero) are refused.
    if (intDigits == 0 || (intDigits > 1 && s[intStart] == '0'))
        return false;
    const bool intZero = s[intStart] == '0';
    unsigned significant = intZero ? 0 : intDigits;
    if (i < len) {
        // A point needs digits after it and no trailing zero: "1.50" is refused since 'g' writes
        // "1.5".
        if (s[i] != '.' || i + 1 == len || s[len - 1] == '0')
            return false;
        unsigned zeros = 0;   // after the point, before the first significant digit
        for (unsigned k = i + 1; k < len; ++k) {
            if (s[k] < '0' || s[k] > '9')
                return false;
            if (significant == 0 && s[k] == '0')
                ++zeros;
            else
                ++significant;
        }
        // "0.00012" has three zeros and passes; "0.00001" has four, which 'g' would write with an
        // exponent.
        if (intZero && zeros > 3)
            return false;
    } else if (intZero) {
        return false;
    }
    return significant > 0 && significant <= 15 && intDigits <= 15;
}

}   // namespace

// The view is cut to 10, 8 or 19 bytes by type, so any fraction after the seconds is left out.
QByteArrayView shownBytes(Query::FieldType type, const char* s, unsigned len)
{
    if (!s)
        return {};
    switch (type) {
    case Query::FieldType::Integer:
        return plainInteger(s, len) ? QByteArrayView(s, len) : QByteArrayView();
    case Query::FieldType::Decimal:
        return plainDecimal(s, len) ? QByteArrayView(s, len) : QByteArrayView();
    // the server already writes yyyy-mm-dd hh:mm:ss; one that reads as no valid date stays text
    case Query::FieldType::Date:
        return parseDate(s, len).isValid() ? QByteArrayView(s, 10) : QByteArrayView();
    case Query::FieldType::Time:
        return parseTime(s, len).isValid() ? QByteArrayView(s, 8) : QByteArrayView();
    case Query::FieldType::DateTime:
        // The time part starts at offset 11, after the ten date bytes and one separator.
        return parseDate(s, len).isValid() && len > 11 && parseTime(s + 11, len - 11).isValid() ? QByteArrayView(s, 19)
                                                                                                : QByteArrayView();
    default:
        return {};
    }
}

// Each typed case falls back to the bytes as Latin-1 text when parsing fails, such as an integer
// beyond qlonglong.
QVariant fieldValue(Query::FieldType type, const char* s, unsigned len, const Connection* connection)
{
    if (!s)
        return {};
    switch (type) {
    case Query::FieldType::Integer: {
        bool ok = false;
        const qlonglong v = QByteArray::fromRawData(s, len).toLongLong(&ok);
        if (ok)
            return v;
        return QString::fromLatin1(s, len);
    }
    case Query::FieldType::Decimal: {
        bool ok = false;
        const double v = QByteArray::fromRawData(s, len).toDouble(&ok);
        if (ok)
            return v;
        return QString::fromLatin1(s, len);
    }
    case Query::FieldType::Date: {
        const QDate d = parseDate(s, len);
        if (d.isValid())
            return d;
        return QString::fromLatin1(s, len);
    }
    case Query::FieldType::Time: {
        const QTime t = parseTime(s, len);
        if (t.isValid())
            return t;
        return QString::fromLatin1(s, len);
    }
    case Query::FieldType::DateTime: {
        const QDate d = parseDate(s, len);
        const QTime t = len > 11 ? parseTime(s + 11, len - 11) : QTime();
        if (d.isValid() && t.isValid())
            return QDateTime(d, t);
        return QString::fromLatin1(s, len);
    }
    default:
        return connection ? connection->decode(s, len) : QString::fromLatin1(s, len);
    }
}

// Both vectors are sized once to the field count; read refills them in place for each row.
RowCursor::RowCursor(const Query& query)
    : query_(query), data_(size_t(query.fieldCount())), length_(size_t(query.fieldCount()))
{ }

void RowCursor::read(int row)
{
    // Rows before firstKeptRow_ are not followed through rows_; every field reads as NULL.
    if (row < query_.firstKeptRow_) {   // given back: NULL, as Query::value has it
        std::fill(data_.begin(), data_.end(), nullptr);
        std::fill(length_.begin(), length_.end(), 0u);
        return;
    }
    const char* p = query_.rows_[size_t(row)];
    // Each unpackField call returns where the next field starts, so a row is unpacked in one pass.
    for (size_t i = 0; i < data_.size(); ++i)
        p = unpackField(p, &data_[i], &length_[i]);
}

QVariant RowCursor::value(int column) const
{
    return fieldValue(type(column), data_[size_t(column)], length_[size_t(column)], query_.connection());
}

// The raw field as text whatever its type, decoded through the connection when there is one.
QString RowCursor::text(int column) const
{
    const char* s = data_[size_t(column)];
    if (!s)
        return QString();
    const Connection* c = query_.connection();
    return c ? c->decode(s, length_[size_t(column)]) : QString::fromLatin1(s, length_[size_t(column)]);
}

QString RowCursor::shownText(int column, bool* isText) const
{
    return fieldText(type(column), data_[size_t(column)], length_[size_t(column)], query_.connection(), isText);
}

QString fieldText(Query::FieldType type, const char* s, unsigned len, const Connection* connection, bool* isText)
{
    // Reset first, so NULL and the fast path below report not-text.
    if (isText)
        *isText = false;
    if (!s)
        return QString();
    if (const QByteArrayView shown = shownBytes(type, s, len); !shown.isNull())
        return QString::fromLatin1(shown);
    // Numbers shownBytes refused are rewritten in QString::number form: "007" becomes "7", "1.50"
    // becomes "1.5".
    switch (type) {
    case Query::FieldType::Integer: {
        bool ok = false;
        const qlonglong v = QByteArrayView(s, len).toLongLong(&ok);
        if (ok)
            return QString::number(v);
        break;
    }
    case Query::FieldType::Decimal: {
        bool ok = false;
        const double v = QByteArray::fromRawData(s, len).toDouble(&ok);
        if (ok)
            return QString::number(v, 'g', 15);
        break;
    }
    // Dates and times that reach here did not parse, so they stay as the server's text, marked as
    // text.
    case Query::FieldType::Date:
    case Query::FieldType::Time:
    case Query::FieldType::DateTime:
        break;
    default:
        if (isText)
            *isText = true;
        return connection ? connection->decode(s, len) : QString::fromLatin1(s, len);
    }
    if (isText)
        *isText = true;
    return QString::fromLatin1(s, len);
}

}   // namespace db
