/*
 * Declares the population window: two report panes on tabs and a label showing the first pane's
 * row count.
 */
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

// The population window.
class Tperson_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tperson_f(db::Connection& connection, QWidget* parent = nullptr);

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    // Each showing of a tab reads its rows again.
    void readPopulation();
    void readInvalidCids();
    // Writes the population query's row count into the label, or empties it while the query is
    // closed.
    void showPopulationCount();

    panes::ReportPane* populationPane_;
    panes::ReportPane* invalidCidPane_;
    QLabel* populationCount_;
};
