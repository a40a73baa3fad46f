/*
 * Supplies the 0-2 age dental window's Member: its check, Thai caption bar text and 11-pixel
 * Tahoma font, held in a function-local static because DentalAgeForm keeps only a reference to it.
 */
#include "dental/dental02age_u.h"

namespace dental02age_u {

const dental::Member& member()
{
    static const dental::Member m{
        .check = QStringLiteral("dental-0-2"),
        .header = QStringLiteral("ประชากรกลุ่มอายุ 0-2 ปี ในช่วงปีงบประมาณ "),
        .fontFamily = QStringLiteral("Tahoma"),
        .fontPixelSize = 11,
    };
    return m;
}

}   // namespace dental02age_u

Tdental02age_f::Tdental02age_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dental02age_u::member(), connection, parent)
{ }
