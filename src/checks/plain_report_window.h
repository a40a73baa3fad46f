#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"

class QLabel;
namespace db {
class Connection;
}
namespace report {
class ReportPane;
}

// The window of a check that needs nothing but its rows: what the rule finds and how to
// correct it above the grid. A statement with a date range reads the fiscal year so far by
// the server's clock.
class Tcheck_f : public widgets::Form {
    Q_OBJECT
public:
    Tcheck_f(db::Connection& connection, const report::ReportDef& def, const QString& explanation,
             QWidget* parent = nullptr);

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    db::Connection& connection_;
    report::ReportPane* pane_;
    QLabel* explanationLabel_;
};
