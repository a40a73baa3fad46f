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
class CaptionBar;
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

    widgets::CaptionBar* JvNavPanelHeader1;
    grid::DataGrid* cxGrid1;
    db::Query* labornotmap;

protected:
    void FormShow() override;

private:
    report::ReportPane* pane_;
};
