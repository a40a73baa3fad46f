#pragma once
#include "platform/grid/report_def.h"
#include "platform/widgets/form.h"
#include <QDate>

class QLabel;
class QPushButton;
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
namespace widgets {
class DateEdit;
}

namespace servicedeath_u {
// Patients with a visit after their day of death, within a range of visit dates.
// Parameters ":startdate" and ":enddate".
grid::ReportDef servicesAfterDeath();
// A date as the statement takes it: "yyyy-mm-dd", Gregorian; a null date is "0000-00-00".
QString dateText(const QDate& d);
// The statement with both dates put in as values escaped by the connection's client library.
QString statement(db::Connection& connection, const QString& startText, const QString& endText);
}   // namespace servicedeath_u

class Tservicedeath_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Tservicedeath_f(db::Connection& connection, QWidget* parent = nullptr);

    QWidget* Panel1;
    QLabel* Label1;
    widgets::DateEdit* startdate;
    QLabel* Label2;
    widgets::DateEdit* enddate;
    QPushButton* Button1;
    grid::DataGrid* cxGrid1;
    db::Query* ovst_death;

    void Button1Click();

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    db::Connection& connection_;
    report::ReportPane* pane_;
};
