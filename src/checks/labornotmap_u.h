#pragma once
#include "platform/grid/report_def.h"
#include "platform/widgets/form.h"

namespace db {
class Connection;
}
namespace shell {
class ReportPane;
}

namespace labornotmap_u {
// Pregnancies with a delivery date whose status is still undelivered and not discharged.
grid::ReportDef undelivered();
}   // namespace labornotmap_u

// No close handler: closing minimises it and it keeps the rows it read.
class Tlabornotmap_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tlabornotmap_f(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void FormShow() override;

private:
    shell::ReportPane* pane_;
};
