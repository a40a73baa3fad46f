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

namespace provider_u {
grid::ReportDef providers();   // the active service providers
}

// The service provider window.
class Tprovider_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tprovider_f(db::Connection& connection, QWidget* parent = nullptr);

    db::Query* provider;
    db::Query* c_sex;
    db::Query* provider_type;
    grid::DataGrid* cxGrid1;

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    report::ReportPane* pane_;
};
