#pragma once
#include "platform/widgets/form.h"
#include "report/audit_sample.h"
#include "report/report_def.h"
#include <QDate>
#include <QString>
#include <optional>

class QComboBox;
class QPushButton;
namespace db {
class Connection;
class Query;
}   // namespace db
namespace grid {
class DataGrid;
}
namespace panes {
class ReportPane;
}

namespace opd_audit {

// The year the user chose for the last draw, as config.ini keeps it ([setting] audit_year);
// nothing when the file holds none, or no year from FirstFiscalYear to `lastYear`.
inline constexpr const char* auditYearKey = "audit_year";
std::optional<int> keptFiscalYear(int lastYear);
// Keeps `year` when it is not what a draw takes unasked (`currentYear`, or the year kept
// before), so that a user who never chooses follows the clock. Throws settings::IniWriteError.
void keepFiscalYear(int year, int currentYear);

inline constexpr const char* formA1File = "export_menber_opd_card.xls";
inline constexpr const char* formIcdFile = "export_ICD.xls";

// Where an export of `fileName` goes: the export folder (settings::exportFolder).
QString exportPath(const QString& fileName);

}   // namespace opd_audit

// The outpatient record audit window: builds the sample, shows the two sheets, exports them.
class Topdaudit_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Topdaudit_f(db::Connection& connection, QWidget* parent = nullptr);
    ~Topdaudit_f() override;

    // F5 shows the two sheets again once a sample was made; FormShow would only disable the buttons.
    void runShowHandlersAgain() override;

protected:
    void FormShow() override;
    void FormClose(CloseAction& action) override;

private:
    // Builds result_audit_ruvo anew for the chosen fiscal year.
    void drawSample();
    // Reads both sheets from the last sample.
    void showSheets();
    void exportFormA1();
    void exportFormIcd();
    void printFormA1();
    void printFormIcd();

    // The selector's years: FirstFiscalYear to `lastYear`, showing `chosen` when it is in, else
    // `lastYear`.
    void setLastFiscalYear(int lastYear, int chosen);
    int chosenFiscalYear() const;
    void exportSheet(grid::DataGrid* grid, const QString& fileName, const QString& sheetName);
    void printSheet(grid::DataGrid* grid);

    QComboBox* fiscalYearBox_;
    bool yearChosen_ = false;   // by the user (or kept from a draw of the user's choice)
    bool fillingYears_ = false;
    QPushButton* showButton_;
    QPushButton* exportFormA1Button_;
    QPushButton* exportFormIcdButton_;
    db::Query* sampleQuery_;
    panes::ReportPane* formA1Pane_;
    panes::ReportPane* formIcdPane_;
};
