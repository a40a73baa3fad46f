#pragma once
#include "dental/dental_age_form.h"

namespace dentalage35_u {
const dental::Member& member();
}   // namespace dentalage35_u

// Dental services of the resident children aged 3-5 in the fiscal year.
class Tdentalage35_f : public dental::DentalAgeForm {
    Q_OBJECT
public:
    explicit Tdentalage35_f(db::Connection& connection, QWidget* parent = nullptr);
};
