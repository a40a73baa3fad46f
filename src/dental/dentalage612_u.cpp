/*
 * Gives Tdentalage612_f a static Member for the dental-6-12 check, with its Thai caption bar text
 * and an 11-pixel Tahoma font, which the form references for its whole life.
 */
#include "dental/dentalage612_u.h"

namespace dentalage612_u {

const dental::Member& member()
{
    static const dental::Member m{
        .check = QStringLiteral("dental-6-12"),
        .header = QStringLiteral("ประชากรกลุ่มอายุ 6-12 ปี ในช่วงปีงบประมาณ "),
        .fontFamily = QStringLiteral("Tahoma"),
        .fontPixelSize = 11,
    };
    return m;
}

}   // namespace dentalage612_u

Tdentalage612_f::Tdentalage612_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalage612_u::member(), connection, parent)
{ }
