#pragma once
#include "platform/grid/report_def.h"
#include "platform/widgets/form.h"

namespace db {
class Connection;
}
namespace shell {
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

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    shell::ReportPane* pane_;
};
