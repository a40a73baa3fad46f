/*
 * Turns cell values into the forms the grid compares, groups and matches by. makeKeys gives each
 * value of a batch a kind and a number. It ranks the batch's texts once, through a collator, so
 * later comparisons are plain numbers; compareValues builds keys for just two values. valueKey and
 * lookupKey make strings that equal values share, and coerceLike parses a text operand into the
 * type of another value. isBlank decides which values count as empty in all of these.
 */
#include "platform/grid/grid_values.h"
#include "platform/db/value_text.h"
#include "platform/grid/value_keys_p.h"
#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace grid {

namespace detail {

// Bool and the char types count as numbers too, so they sort, key and print by their numeric
// value.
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

// Whole values below 9e15 in size print as integers, so 42.0 gives "42"; a double holds every
// integer that small exactly, so the cast loses nothing. Anything else prints with 17 significant
// digits, enough to read back the same double: 0.1 gives "0.10000000000000001".
QString numberText(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return QString::number(qlonglong(d));
    return QString::number(d, 'g', 17);
}

// Returns one key per value, in the same order. Blank values stay Blank, and numbers, dates and
// times use their own value as the number. Texts become their rank among the distinct texts of
// this batch, so a text key compares only with text keys from the same call.
std::vector<SortKey> makeKeys(const std::vector<QVariant>& values)
{
    std::vector<SortKey> keys(values.size(), SortKey{Blank, 0});
    QHash<QString, int> ids;
    ids.reserve(qsizetype(values.size()));
    std::vector<QString> texts;
    // textOf[i] is the distinct-text id of value i, or -1 when value i is not a text.
    std::vector<int> textOf(values.size(), -1);
    for (size_t i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        if (isBlank(v))
            continue;
        if (isNumber(v)) {
            keys[i] = {Number, v.toDouble()};
        } else if (v.typeId() == QMetaType::QDate) {
            // Dates and date-times share the Moment kind on one millisecond scale, the Julian day
            // times 86400000 plus the milliseconds into the day. A date therefore equals a
            // date-time at its midnight.
            keys[i] = {Moment, double(v.toDate().toJulianDay()) * 86400000.0};
        } else if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            keys[i] = {Moment, double(dt.date().toJulianDay()) * 86400000.0 + dt.time().msecsSinceStartOfDay()};
        } else if (v.typeId() == QMetaType::QTime) {
            // Times of day are a kind of their own and are not placed on the date scale.
            keys[i] = {TimeOfDay, double(v.toTime().msecsSinceStartOfDay())};
        } else {
            // Any other type keys by its toString text. Each distinct text is stored once and gets
            // an id in first-seen order.
            const QString s = v.toString();
            auto it = ids.constFind(s);
            int id;
            if (it == ids.constEnd()) {
                id = int(texts.size());
                ids.insert(s, id);
                texts.push_back(s);
            } else {
                id = *it;
            }
            textOf[i] = id;
        }
    }
    if (!texts.empty()) {
        std::vector<int> order(texts.size());
        std::iota(order.begin(), order.end(), 0);
        // Texts of digits alone (identity numbers, codes) collate as their characters do:
        // every digit has a weight of its own, in order. Only mixed texts need the collator.
        const bool digitsOnly = std::all_of(texts.begin(), texts.end(), [](const QString& s) {
            return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        });
        if (digitsOnly) {
            // Plain QString comparison orders by character code, so "10" sorts before "9".
            std::sort(order.begin(), order.end(), [&](int a, int b) { return texts[a] < texts[b]; });
        } else {
            const QCollator& coll = thaiCollator();
            // Collator sort keys are made once per distinct text, so the sort compares keys and
            // does not run the collator on every pair.
            std::vector<QCollatorSortKey> ck;
            ck.reserve(texts.size());
            for (const QString& s : texts)
                ck.push_back(coll.sortKey(s));
            std::sort(order.begin(), order.end(), [&](int a, int b) {
                const int c = ck[a].compare(ck[b]);
                // Texts the collator calls equal are ordered by their raw characters, so each
                // distinct text still gets its own rank in a fixed order.
                return c != 0 ? c < 0 : texts[a] < texts[b];
            });
        }
        std::vector<int> rank(texts.size());
        for (size_t r = 0; r < order.size(); ++r)
            rank[order[r]] = int(r);
        for (size_t i = 0; i < values.size(); ++i)
            if (textOf[i] >= 0)
                keys[i] = {Text, double(rank[textOf[i]])};
    }
    return keys;
}

// A text operand is returned parsed into the type of like when it parses, and unchanged otherwise.
// Non-text and blank operands pass straight through, and surrounding spaces are trimmed before
// parsing.
QVariant coerceLike(const QVariant& operand, const QVariant& like)
{
    if (operand.typeId() != QMetaType::QString || isBlank(operand))
        return operand;
    const QString s = operand.toString().trimmed();
    bool ok = false;
    if (isNumber(like)) {
        // The C locale reads a dot as the decimal point, whatever the user's locale is.
        const double d = QLocale::c().toDouble(s, &ok);
        if (ok)
            return d;
    } else if (like.typeId() == QMetaType::QDate) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            return d;
    } else if (like.typeId() == QMetaType::QDateTime) {
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        // Date-times try ISO text first, then the space-separated form, then a bare date taken at
        // the start of its day.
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
        // A text like 12:30 fails the first format and parses with the second.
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
    // Null and invalid values give an empty key. Numbers of any type go through numberText, so int
    // 3 and double 3.0 share the key "3".
    if (!v.isValid() || v.isNull())
        return QString();
    if (isNumber(v))
        return numberText(v.toDouble());
    return valueText(v);
}
}   // namespace detail

using namespace detail;

const QCollator& thaiCollator()
{
    // Built on first use and then shared by every caller; C++ initialises a function-local static
    // only once.
    static const QCollator collator(QLocale(QLocale::Thai, QLocale::Thailand));
    return collator;
}

bool isBlank(const QVariant& v)
{
    // Only an empty string counts as blank text; a text of spaces does not.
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
    // Every blank value, whether null or empty text, shares the empty key.
    if (isBlank(v))
        return QString();
    // Integer types key by their exact integer text and floating types by numberText, both under
    // "n:", so int 3 and double 3.0 match. Every other kind gets its own prefix, so the text "3"
    // keys as "s:3" and differs from the number.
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
    // Both values go through one makeKeys call, so texts are ranked against each other; each call
    // may build collator keys afresh.
    const std::vector<SortKey> k = makeKeys({a, b});
    return compareKeys(k[0], k[1]);
}

}   // namespace grid
