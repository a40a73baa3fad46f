#pragma once
#include "dental/dental_age_form.h"

namespace dentalagep1_u {
const dental::Member& member();
}   // namespace dentalagep1_u

// Dental services of the first-grade pupils in the school year: the age-group layout over
// the pupil register instead of an age group.
class Tdentalagep1_f : public dental::DentalAgeForm {
    Q_OBJECT
public:
    explicit Tdentalagep1_f(db::Connection& connection, QWidget* parent = nullptr);
};
