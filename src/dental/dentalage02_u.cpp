/*
 * Builds Tdental02age_f on a Member for the dental-0-2 check with an 11-pixel Tahoma font, kept
 * static so the reference DentalAgeForm stores stays valid until the program ends.
 */
#include "dental/dentalage02_u.h"

namespace dentalage02_u {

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

}   // namespace dentalage02_u

Tdental02age_f::Tdental02age_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalage02_u::member(), connection, parent)
{ }
