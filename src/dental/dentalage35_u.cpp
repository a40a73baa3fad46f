#include "dental/dentalage35_u.h"

namespace dentalage35_u {

const dental::Member& member()
{
    static const dental::Member m{
        .cliName = QStringLiteral("dental-3-5"),
        .caption = QStringLiteral("การให้บริการทันตกรรม กลุ่มอายุ 3-5 ปี"),
        .header = QStringLiteral("ประชากรกลุ่มอายุ 3-5 ปี ในช่วงปีงบประมาณ "),
        .queryName = QStringLiteral("servicedent35"),
        .statement = QStringLiteral("dentalage35_u_servicedent35.sql"),
        .ageCaption = QStringLiteral("อายุ (เริ่มจากปีงบประมาณ)"),
        .oralWidth = 95,
        .brushingWidth = 93,
        .fluorideWidth = 82,
        .fontFamily = QStringLiteral("MS Sans Serif"),
        .fontPixelSize = 11,
    };
    return m;
}

report::ReportDef coverage()
{
    return dental::reportDef(member());
}

}   // namespace dentalage35_u

Tdentalage35_f::Tdentalage35_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalage35_u::member(), connection, parent)
{ }
