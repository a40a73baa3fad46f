#pragma once
#include "platform/grid/report_def.h"
#include "platform/widgets/form.h"

namespace db { class Query; }
namespace grid { class DataGrid; }
namespace widgets { class PageControl; }

namespace death_u {
// Deaths whose person still stands as a living resident.
grid::ReportDef deathsLiving();
}

class Tdeath_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tdeath_f(QWidget* parent = nullptr);

    widgets::PageControl* PageControl1;
    QWidget* TabSheet1;
    grid::DataGrid* cxGrid1;
    db::Query* personnotdeath;

    bool hasCloseHandler() const override { return true; }
    // The grid numbers the rows itself; kept as the row-number column's text rule.
    static QString cxGrid1DBTableView1Column7GetDataText(int recordIndex);

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;
};
