#include "dental/dentalage02_u.h"

namespace dentalage02_u {

const dental::Member& member()
{
    static const dental::Member m{
        .cliName = QStringLiteral("dental-0-2"),
        .caption = QStringLiteral("การให้บริการทันตกรรม กลุ่มอายุ 0-2 ปี"),
        .header = QStringLiteral("ประชากรกลุ่มอายุ 0-2 ปี ในช่วงปีงบประมาณ "),
        .queryName = QStringLiteral("servicedent"),
        .statement = QStringLiteral("dentalage02_u_servicedent.sql"),
        .ageCaption = QStringLiteral("อายุ( เริ่มจากปีงบประมาณ)"),
        .ageWidth = 148,
        .oralWidth = 80,
        .fontFamily = QStringLiteral("Tahoma"),
        .fontPixelSize = 11,
    };
    return m;
}

report::ReportDef coverage()
{
    return dental::reportDef(member());
}

}   // namespace dentalage02_u

Tdental02age_f::Tdental02age_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalage02_u::member(), connection, parent)
{ }
