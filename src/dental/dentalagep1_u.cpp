/*
 * Gives Tdentalagep1_f a static Member for the dental-grade1 check, its grade-1 pupil caption bar
 * and an 11-pixel Tahoma font, referenced by the form.
 */
#include "dental/dentalagep1_u.h"

namespace dentalagep1_u {

const dental::Member& member()
{
    static const dental::Member m{
        .check = QStringLiteral("dental-grade1"),
        .header = QStringLiteral("เด็กนักเรียน ป.1 "),
        .fontFamily = QStringLiteral("Tahoma"),
        .fontPixelSize = 11,
    };
    return m;
}

}   // namespace dentalagep1_u

Tdentalagep1_f::Tdentalagep1_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalagep1_u::member(), connection, parent)
{ }
