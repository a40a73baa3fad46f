/*
 * Builds Tdentalagep1_f on a static Member for the dental-grade1 check, with the grade-1 pupil
 * caption bar and an 11-pixel Tahoma font; the form keeps a reference to it.
 */
#include "dental/dentalage60push_u.h"

namespace dentalage60push_u {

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

}   // namespace dentalage60push_u

Tdentalagep1_f::Tdentalagep1_f(db::Connection& connection, QWidget* parent)
    : dental::DentalAgeForm(dentalage60push_u::member(), connection, parent)
{ }
