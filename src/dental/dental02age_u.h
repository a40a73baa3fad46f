#pragma once
#include "dental/dental_age_form.h"

namespace dental02age_u {
const dental::Member& member();
}   // namespace dental02age_u

// Dental services of the resident children aged 0-2 in the fiscal year.
class Tdental02age_f : public dental::DentalAgeForm {
    Q_OBJECT
public:
    explicit Tdental02age_f(db::Connection& connection, QWidget* parent = nullptr);
};
