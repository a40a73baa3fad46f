#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"
#include <QDate>
#include <QString>
#include <functional>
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
namespace report {
class ReportPane;
}

namespace opd_audit {

// The sample lives in sampleTable. A draw builds the new one in drawTable and then swaps it in
// with one RENAME, so that a draw stopped at any point leaves the sample before it whole, and a
// reader always finds one whole sample.
inline constexpr const char* sampleTable = "result_audit_ruvo";
inline constexpr const char* drawTable = "result_audit_ruvo_new";
inline constexpr const char* replacedTable = "result_audit_ruvo_old";

// The text of two statements that drops and rebuilds drawTable from a random sample of
// visits; its window of dates is the two values ":startdate" and ":enddate".
inline constexpr const char* sampleStatementFile = "opd_audit_create_table_audit.sql";

// Fiscal years of the audit, in the Buddhist era (report/fiscal_year.h). A draw takes the
// current fiscal year by the server's clock unless the user chose another. 2560 is the year
// of the statement's first window of dates.
inline constexpr int FirstFiscalYear = 2550;
inline constexpr int DefaultFiscalYear = 2560;
// The sample statement for fiscal year `year`, its two dates escaped by the data layer.
QString sampleStatement(db::Connection& c, int year = DefaultFiscalYear);

// The year the user chose for the last draw, as config.ini keeps it ([setting] audit_year);
// nothing when the file holds none, or no year from FirstFiscalYear to `lastYear`.
inline constexpr const char* auditYearKey = "audit_year";
std::optional<int> keptFiscalYear(int lastYear);
// Keeps `year` when it is not what a draw takes unasked (`currentYear`, or the year kept
// before), so that a user who never chooses follows the clock. Throws settings::IniWriteError.
void keepFiscalYear(int year, int currentYear);

inline constexpr const char* formA1File = "export_menber_opd_card.xls";
inline constexpr const char* formIcdFile = "export_ICD.xls";

// What the sheets say when no sample was drawn yet, in place of the server's missing table.
QString noSampleMessage();
// What a draw says, before the server's refusal, when the account lacks the rights on the
// tables the sample is built in and swapped through.
QString missingRightsMessage(const QString& database);

// Hands an exported file to the desktop's application for its type and tells whether one took
// it. Empty (the default): QDesktopServices; tests put a recorder here so nothing is launched.
using FileOpener = std::function<bool(const QString& path)>;
void setFileOpener(FileOpener opener);

// Builds a new result_audit_ruvo on `c`: `run` (by default the sample statement of the default
// year) fills drawTable while this connection holds the server's named lock for the database,
// so that two draws at once run one after the other; then the new sample replaces the one
// before in one RENAME. A `run` that fails or is stopped swaps nothing. Waits up to
// LockWaitSeconds for the lock, then fails with a Thai message; the lock is released after the
// statement, also when it fails.
inline constexpr int LockWaitSeconds = 60;
QString lockName(const QString& database);
void drawSample(db::Connection& c, const std::function<void()>& run = {}, int waitSeconds = LockWaitSeconds);

// Where an export of `fileName` goes: the program's folder (config.ini's folder).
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

    QComboBox* fiscalYearBox_;
    bool yearChosen_ = false;   // by the user (or kept from a draw of the user's choice)
    bool fillingYears_ = false;
    QPushButton* showButton_;
    QPushButton* exportFormA1Button_;
    QPushButton* exportFormIcdButton_;
    db::Query* sampleQuery_;
    report::ReportPane* formA1Pane_;
    report::ReportPane* formIcdPane_;
};
