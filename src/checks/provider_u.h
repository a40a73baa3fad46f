/*
 * Declares the provider window: a form with one report pane, read when shown and freed when
 * closed.
 */
#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"

namespace db {
class Connection;
}
namespace panes {
class ReportPane;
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
    panes::ReportPane* pane_;
};
