#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"

namespace db {
class Connection;
}
namespace report {
class ReportPane;
}

namespace labornotmap_u {
// Pregnancies with a delivery date whose status is still undelivered and not discharged.
report::ReportDef undelivered();
}   // namespace labornotmap_u

// No close handler: closing minimises it and it keeps the rows it read.
class Tlabornotmap_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tlabornotmap_f(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void FormShow() override;

private:
    report::ReportPane* pane_;
};
