#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"
#include <QDate>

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

namespace servicedeath_u {
// A date as the statement takes it: "yyyy-mm-dd", Gregorian; a null date is "0000-00-00".
QString dateText(const QDate& d);
// The statement with both dates put in as values escaped by the connection's client library.
QString statement(db::Connection& connection, const QString& startText, const QString& endText);
}   // namespace servicedeath_u

class Tservicedeath_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tservicedeath_f(db::Connection& connection, QWidget* parent = nullptr);

    // The two dates put in the editors, then the search, as the user would.
    bool showRange(const QDate& first, const QDate& last) override;
    // F5: the search with the dates the editors hold, also before the first search.
    void runShowHandlersAgain() override;

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    // Lists the services between the two dates the editors hold.
    void search();

    QLabel* startLabel_;
    widgets::DateEdit* startDate_;
    QLabel* endLabel_;
    widgets::DateEdit* endDate_;
    panes::ReportPane* pane_;
};
