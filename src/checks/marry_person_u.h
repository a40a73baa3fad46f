/*
 * Declares the monk title window: a form holding one report pane, whose rows it reads on show and
 * which it frees when closed.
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

// The monk title window.
class Tmarry_person : public widgets::Form {
    Q_OBJECT
public:
    explicit Tmarry_person(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    panes::ReportPane* pane_;
};
