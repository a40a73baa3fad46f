#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"

class QLabel;
namespace db {
class Connection;
}
namespace panes {
class ReportPane;
}
namespace widgets {
class DateEdit;
}

// The window of a check that needs nothing but its rows: what the rule finds and how to
// correct it above the grid. A statement with a date range gets two date boxes, filled with the
// fiscal year so far by the server's clock when the window opens.
class Tcheck_f : public widgets::Form {
    Q_OBJECT
public:
    Tcheck_f(db::Connection& connection, const report::ReportDef& def, const QString& explanation,
             QWidget* parent = nullptr);

    // The two dates put in the boxes, then the search, as the user would.
    bool showRange(const QDate& first, const QDate& last) override;

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    // The rows for the dates in the boxes (or the statement's only rows without them).
    void search();

    db::Connection& connection_;
    panes::ReportPane* pane_;
    QLabel* explanationLabel_;
    QLabel* startLabel_ = nullptr;
    widgets::DateEdit* startDate_ = nullptr;
    QLabel* endLabel_ = nullptr;
    widgets::DateEdit* endDate_ = nullptr;
};
