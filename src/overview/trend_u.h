#pragma once
#include "history/history.h"
#include "platform/widgets/form.h"

namespace widgets {
class TrendChart;
}

// One check's open work at one clinic over time (its rows, for runs that did not follow records),
// from the runs the store kept: a line from the first run to the last, the days in the Thai
// calendar.
class Ttrend_f : public widgets::Form {
    Q_OBJECT
public:
    Ttrend_f(const QString& title, const QString& clinic, const QList<history::Run>& runs, QWidget* parent = nullptr);

protected:
    void FormClose(CloseAction& action) override;

private:
    widgets::TrendChart* chart_;
};
