#pragma once
#include "platform/grid/report_def.h"
#include "platform/widgets/form.h"

namespace db {
class Connection;
}
namespace shell {
class ReportPane;
}

namespace death_u {
// Deaths whose person still stands as a living resident.
grid::ReportDef deathsLiving();
}   // namespace death_u

class Tdeath_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tdeath_f(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    shell::ReportPane* pane_;
};
