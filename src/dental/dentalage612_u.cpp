#include "dental/dentalage612_u.h"

namespace dentalage612_u {

const dental::Member& member()
{
    static const dental::Member m{
        .cliName = QStringLiteral("dental-6-12"),
        .caption = QStringLiteral("การให้บริการทันตกรรม กลุ่มอายุ 6-12 ปี"),
        .header = QStringLiteral("ประชากรกลุ่มอายุ 6-12 ปี ในช่วงปีงบประมาณ "),
        .queryName = QStringLiteral("servicedent6_12"),
        .statement = QStringLiteral("dentalage612_u_servicedent6_12.sql"),
        .ageCaption = QStringLiteral("อายุ (เริ่มจากปีงบประมาณ)"),
        .fontFamily = QStringLiteral("Tahoma"),
        .fontPixelSize = 11,
    };
    return m;
}

report::ReportDef coverage()
{
    return dental::reportDef(member());
}

}   // namespace dentalage612_u

Tdentalage612_f::Tdentalage612_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalage612_u::member(), connection, parent)
{ }
