#pragma once
#include "platform/grid/report_def.h"
#include "platform/widgets/form.h"

namespace db {
class Connection;
class Query;
}   // namespace db
namespace grid {
class DataGrid;
}
namespace report {
class ReportPane;
}
namespace widgets {
class PageControl;
}

namespace death_u {
// Deaths whose person still stands as a living resident.
grid::ReportDef deathsLiving();
}   // namespace death_u

class Tdeath_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tdeath_f(db::Connection& connection, QWidget* parent = nullptr);

    widgets::PageControl* PageControl1;
    QWidget* TabSheet1;
    grid::DataGrid* cxGrid1;
    db::Query* personnotdeath;

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    report::ReportPane* pane_;
};
