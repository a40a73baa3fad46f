/*
 * Gives Tdentalage35_f its Member: the dental-3-5 check, its Thai caption bar text and an 11-pixel
 * MS Sans Serif font, in a static that outlives every form referring to it.
 */
#include "dental/dentalage35_u.h"

namespace dentalage35_u {

const dental::Member& member()
{
    static const dental::Member m{
        .check = QStringLiteral("dental-3-5"),
        .header = QStringLiteral("ประชากรกลุ่มอายุ 3-5 ปี ในช่วงปีงบประมาณ "),
        .fontFamily = QStringLiteral("MS Sans Serif"),
        .fontPixelSize = 11,
    };
    return m;
}

}   // namespace dentalage35_u

Tdentalage35_f::Tdentalage35_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalage35_u::member(), connection, parent)
{ }
