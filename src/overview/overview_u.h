#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"
#include <QDate>
#include <QList>

namespace history {
class Store;
struct Run;
}   // namespace history
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
namespace grid {
class DataGrid;
}
namespace db {
class Connection;
}

// One row of the overview: a check, where its window is, and what it finds.
struct OverviewRow {
    report::ReportDef report;
    QString tabCaption;   // the ribbon tab of its window
    QString buttonCaption;   // the ribbon button of its window
    QString windowClass;   // what the opener finds its window by
    QString explanation;
};

// The whole clinic at a glance: every check in turn, with the ribbon place of its window, the
// rows it found and, for a check that lists faults, the open work (open, new since the run
// before, resolved since then, set aside as right), the time it took and when it ran. The
// change and the trend follow the open work. Double-clicking a row asks for that window.
class Toverview_f : public widgets::Form {
    Q_OBJECT
public:
    // `unusableFiles`: check files left out, each "file:line: reason", listed below the checks.
    // `store`: where every run is recorded and the earlier ones are read from (none: no history).
    Toverview_f(db::Connection& connection, QList<OverviewRow> rows, QStringList unusableFiles = {},
                history::Store* store = nullptr, QWidget* parent = nullptr);

    // How many runs the trend line of a row shows, this one included.
    static constexpr int TrendRuns = 12;

signals:
    // A row was chosen: the window of that check, by the class name the opener knows, and the
    // days its count covered (both null for a check without a date range).
    void openRequested(const QString& windowClass, const QDate& first, const QDate& last);
    // The trend of a row was chosen: a chart of that check's counts at this clinic.
    void chartRequested(const QString& check, const QString& title);

protected:
    void FormShow() override;

private:
    // Runs every check again, row by row; stops at ยกเลิก of the working note.
    void runChecks();
    void openRow(int row);
    // Keeps this run in the store and shows each row's change against the run before it.
    void recordAndCompare(const QList<history::Run>& done);
    // The open work of a row: open, new, resolved and set aside (blank for a check that lists).
    void showWork(int row, const history::Run& run);

    db::Connection& connection_;
    QList<OverviewRow> rows_;
    QStringList unusableFiles_;
    history::Store* store_;
    QLabel* statusLabel_;
    QPushButton* runButton_;
    QStandardItem* item(int row, int column) const;
    void showFirstRow();

    grid::DataGrid* overviewGrid_;   // a grid as every window has: sort, filter, copy, export, print
    QStandardItemModel* table_;   // what it shows, a row per check
};
