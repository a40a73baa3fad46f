#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"

namespace db {
class Connection;
}
namespace panes {
class ReportPane;
}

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

    panes::ReportPane* personPane_;
    panes::ReportPane* patientPane_;
};
