#pragma once
#include "report/report_def.h"
#include <QString>
#include <functional>

namespace db {
class Connection;
}

namespace report {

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

// What the sheets say when no sample was drawn yet, in place of the server's missing table.
QString noSampleMessage();
// What a draw says, before the server's refusal, when the account lacks the rights on the
// tables the sample is built in and swapped through.
QString missingRightsMessage(const QString& database);

// Builds a new result_audit_ruvo on `c`: `run` (by default the sample statement of the default
// year) fills drawTable while this connection holds the server's named lock for the database,
// so that two draws at once run one after the other; then the new sample replaces the one
// before in one RENAME. A `run` that fails or is stopped swaps nothing. Waits up to
// LockWaitSeconds for the lock, then fails with a Thai message; the lock is released after the
// statement, also when it fails.
inline constexpr int LockWaitSeconds = 60;
QString lockName(const QString& database);
void drawSample(db::Connection& c, const std::function<void()>& run = {}, int waitSeconds = LockWaitSeconds);

}   // namespace report
