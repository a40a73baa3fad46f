#pragma once
#include "platform/widgets/form.h"
#include "report/report_def.h"
#include <QDate>
#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;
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
// rows it found, the time it took and when it ran. Double-clicking a row asks for that window.
class Toverview_f : public widgets::Form {
    Q_OBJECT
public:
    // `unusableFiles`: check files left out, each "file:line: reason", listed below the checks.
    Toverview_f(db::Connection& connection, QList<OverviewRow> rows, QStringList unusableFiles = {},
                QWidget* parent = nullptr);

signals:
    // A row was chosen: the window of that check, by the class name the opener knows, and the
    // days its count covered (both null for a check without a date range).
    void openRequested(const QString& windowClass, const QDate& first, const QDate& last);

protected:
    void FormShow() override;

private:
    // Runs every check again, row by row; stops at ยกเลิก of the working note.
    void runChecks();
    void openRow(int row);

    db::Connection& connection_;
    QList<OverviewRow> rows_;
    QStringList unusableFiles_;
    QLabel* statusLabel_;
    QPushButton* runButton_;
    QTableWidget* overviewGrid_;
};
