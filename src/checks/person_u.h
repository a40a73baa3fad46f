#pragma once
#include "platform/grid/report_def.h"
#include "platform/widgets/form.h"

class QLabel;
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

namespace person_u {
grid::ReportDef population();   // first tab: the resident population with screening flags
grid::ReportDef invalidCid();   // second tab: Thai persons whose identity number begins with 0
}   // namespace person_u

// The population window.
class Tperson_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tperson_f(db::Connection& connection, QWidget* parent = nullptr);

    db::Query* person;
    db::Query* cidnotmap;
    widgets::PageControl* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet3;
    grid::DataGrid* cxGrid1;
    grid::DataGrid* cxGrid2;
    QWidget* Panel2;
    QLabel* Label1;
    QLabel* numberrow;

    void TabSheet1Show();
    void TabSheet3Show();

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    void showPopulationCount();

    report::ReportPane* populationPane_;
    report::ReportPane* invalidCidPane_;
};
