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
class PageControl;
}   // namespace widgets

namespace personpname_u {
grid::ReportDef personMismatch();   // first tab: residents whose title contradicts their sex
grid::ReportDef patientMismatch();   // second tab: the same test on the patient register
}   // namespace personpname_u

// The title and sex mismatch window. It has no close handler: closing minimises it.
class Tpersonpname_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tpersonpname_f(db::Connection& connection, QWidget* parent = nullptr);

    db::Query* person;
    db::Query* patient;
    db::Query* c_sex;
    widgets::CaptionBar* JvNavPanelHeader1;
    widgets::PageControl* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    grid::DataGrid* cxGrid1;
    grid::DataGrid* cxGrid2;

    void TabSheet1Show();
    void TabSheet2Show();

protected:
    void FormShow() override;

private:
    report::ReportPane* personPane_;
    report::ReportPane* patientPane_;
};
