/*
 * Reads typed dates and writes them back in the Thai calendar. readDate turns Thai digits into
 * Arabic ones and tries a day-first pattern, then a year-first one. It records which pattern
 * matched and the year's era, so dateText can show the day back in the same form; thaiDate spells
 * the month out by name.
 */
#include "platform/text/thai_calendar.h"
#include <QRegularExpression>

namespace text {

namespace {

const char16_t* const LongMonths[12] = {u"มกราคม",  u"กุมภาพันธ์", u"มีนาคม",  u"เมษายน", u"พฤษภาคม",  u"มิถุนายน",
                                        u"กรกฎาคม", u"สิงหาคม",  u"กันยายน", u"ตุลาคม",  u"พฤศจิกายน", u"ธันวาคม"};
const char16_t* const ShortMonths[12] = {u"ม.ค.", u"ก.พ.", u"มี.ค.", u"เม.ย.", u"พ.ค.", u"มิ.ย.",
                                         u"ก.ค.", u"ส.ค.", u"ก.ย.", u"ต.ค.",  u"พ.ย.", u"ธ.ค."};

constexpr int BuddhistEraFrom = 2400;
constexpr char16_t ThaiZero = u'\u0E50';

// Thai digits as Arabic ones; everything else as it is
QString arabicDigits(const QString& s)
{
    QString out = s;
    // Each Thai digit maps by its offset from ThaiZero, so U+0E55 becomes '5'; every other
    // character passes through unchanged.
    for (QChar& c : out)
        if (c.unicode() >= ThaiZero && c.unicode() <= ThaiZero + 9)
            c = QChar(u'0' + (c.unicode() - ThaiZero));
    return out;
}

}   // namespace

TypedDate readDate(const QString& typed)
{
    // the same mark between both pairs of parts
    static const QRegularExpression dayFirst(QStringLiteral(R"(^([0-9]{1,2})([/.-])([0-9]{1,2})\2([0-9]{4})$)"));
    // A mixed separator such as "2025-01/31" matches neither pattern, so it returns a null date
    // with the default form.
    static const QRegularExpression yearFirst(QStringLiteral(R"(^([0-9]{4})([/.-])([0-9]{1,2})\2([0-9]{1,2})$)"));
    const QString t = arabicDigits(typed.trimmed());
    TypedDate r;
    int year = 0, month = 0, day = 0;
    if (const QRegularExpressionMatch m = dayFirst.match(t); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(3).toInt();
        year = m.captured(4).toInt();
    } else if (const QRegularExpressionMatch y = yearFirst.match(t); y.hasMatch()) {
        r.form.yearFirst = true;
        year = y.captured(1).toInt();
        month = y.captured(3).toInt();
        day = y.captured(4).toInt();
    } else {
        return r;
    }
    // The era is decided by the year alone: in 31/01/2568 the year is Buddhist and becomes
    // Gregorian 2025, while 31/01/2025 stays Christian and clears buddhistEra, so dateText shows
    // 2025 back.
    r.form.buddhistEra = year >= BuddhistEraFrom;
    if (r.form.buddhistEra)
        year = gregorianYear(year);
    r.date = QDate(year, month, day);   // null for a day that is not, and for year 0
    if (!r.date.isValid())
        r.date = QDate();
    return r;
}

QString dateText(const QDate& day, DateForm form)
{
    if (!day.isValid())
        return {};
    const int year = form.buddhistEra ? buddhistYear(day.year()) : day.year();
    const QString dd = QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
    const QString yyyy = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    // The typed separator is not kept: with a year-first form the output uses hyphens, so
    // "2568.1.5" shows back as "2568-01-05".
    return form.yearFirst ? yyyy + u'-' + mm + u'-' + dd : dd + u'/' + mm + u'/' + yyyy;
}

QString thaiDate(const QDate& day, bool shortMonth)
{
    if (!day.isValid())
        return {};
    const char16_t* month = (shortMonth ? ShortMonths : LongMonths)[day.month() - 1];
    return QString::number(day.day()) + u' ' + QString::fromUtf16(month) + u' '
        + QString::number(buddhistYear(day.year()));
}

}   // namespace text
