#pragma once
#include "dental/dental_age_form.h"

namespace dentalage612_u {
const dental::Member& member();
}   // namespace dentalage612_u

// Dental services of the resident children aged 6-12 in the fiscal year.
class Tdentalage612_f : public dental::DentalAgeForm {
    Q_OBJECT
public:
    explicit Tdentalage612_f(db::Connection& connection, QWidget* parent = nullptr);
};
