#include "platform/text/thai_calendar.h"

namespace text {

namespace {

const char16_t* const LongMonths[12] = {u"มกราคม",  u"กุมภาพันธ์", u"มีนาคม",  u"เมษายน", u"พฤษภาคม",  u"มิถุนายน",
                                        u"กรกฎาคม", u"สิงหาคม",  u"กันยายน", u"ตุลาคม",  u"พฤศจิกายน", u"ธันวาคม"};
const char16_t* const ShortMonths[12] = {u"ม.ค.", u"ก.พ.", u"มี.ค.", u"เม.ย.", u"พ.ค.", u"มิ.ย.",
                                         u"ก.ค.", u"ส.ค.", u"ก.ย.", u"ต.ค.",  u"พ.ย.", u"ธ.ค."};

}   // namespace

QString thaiDate(const QDate& day, bool shortMonth)
{
    if (!day.isValid())
        return {};
    const char16_t* month = (shortMonth ? ShortMonths : LongMonths)[day.month() - 1];
    return QString::number(day.day()) + u' ' + QString::fromUtf16(month) + u' '
        + QString::number(buddhistYear(day.year()));
}

}   // namespace text
