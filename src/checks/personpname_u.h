#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"

namespace db {
class Connection;
}
namespace report {
class ReportPane;
}

namespace personpname_u {
report::ReportDef personMismatch();   // first tab: residents whose title contradicts their sex
report::ReportDef patientMismatch();   // second tab: the same test on the patient register
}   // namespace personpname_u

// The title and sex mismatch window. It has no close handler: closing minimises it.
class Tpersonpname_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tpersonpname_f(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void FormShow() override;

private:
    // Each showing of a tab reads its rows again; the sex names are read once, by FormShow.
    void readPersonMismatches();
    void readPatientMismatches();

    report::ReportPane* personPane_;
    report::ReportPane* patientPane_;
};
