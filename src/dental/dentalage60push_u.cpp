#include "dental/dentalage60push_u.h"

namespace dentalage60push_u {

const dental::Member& member()
{
    static const dental::Member m{
        .cliName = QStringLiteral("dental-grade1"),
        .caption = QStringLiteral("การให้บริการทันตกรรม นักเรียน  ป.1"),
        .header = QStringLiteral("เด็กนักเรียน ป.1 "),
        .queryName = QStringLiteral("servicedentp1"),
        .statement = QStringLiteral("dentalage60push_u_servicedentp1.sql"),
        .ageCaption = QStringLiteral("อายุ"),
        .fontFamily = QStringLiteral("Tahoma"),
        .fontPixelSize = 11,
    };
    return m;
}

report::ReportDef coverage()
{
    return dental::reportDef(member());
}

}   // namespace dentalage60push_u

Tdentalagep1_f::Tdentalagep1_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalage60push_u::member(), connection, parent)
{ }
