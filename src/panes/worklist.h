#pragma once
#include "history/history.h"
#include "platform/table/column_def.h"
#include "report/report_def.h"
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;
namespace db {
class Connection;
class Query;
}   // namespace db
namespace grid {
class DataGrid;
}

namespace panes {

class WorklistModel;

// The store the windows keep their fault checks' records in, held by the main window (or by a
// window a test makes) for every sheet inside it.
struct HistoryService {
    history::Store* store = nullptr;
};
void provideStore(QObject& holder, history::Store* store);
history::Store* storeFor(const QObject* from);

// A fault check's sheet as a worklist: after each search the run is kept (when it follows the
// records) and each row shows its status; rows can be set aside as right and taken back; the
// records the last run found gone can be seen. Without a store the sheet is as it was.
class Worklist : public QObject {
    Q_OBJECT
public:
    Worklist(const report::ReportDef& def, db::Query* query, db::Connection& connection, grid::DataGrid* grid,
             QObject* parent);

    WorklistModel* model() const { return model_; }
    // Whether the last search found a store: the status columns and the bar are shown.
    bool active() const { return active_; }
    // The grid's columns: the status ones around `base` while active.
    table::ColumnDefs columnsAround(const table::ColumnDefs& base) const;

    // After the grid's columns were set: the reason column shows only with the rows set aside.
    void columnsSet();

    // After a search that ran the statement over `values` in `seconds`: keeps the run (each
    // listed key with `rowText` of its query row), reads the statuses and marks. A store that
    // fails leaves the rows as read, and says so.
    void follow(const QStringList& values, double seconds, const std::function<history::RowText(int)>& rowText);

    // The grid's menu items for the selected rows.
    void fillMenu(QMenu& menu);
    void accept(const QStringList& keys, const QString& reason);
    void unaccept(const QStringList& keys);
    void showResolved();
    void showMarkedRows();   // the toggle on, as the user sets it
    QString storeProblem() const { return problem_; }

signals:
    void columnsChanged();   // the status columns come or go, or the reason column

private:
    QStringList selectedKeys(bool marked) const;
    void refreshMarks(history::Store& store);
    void showCounts();
    void setProblem(const QString& problem);

    report::ReportDef def_;
    db::Query* query_;
    db::Connection& connection_;
    grid::DataGrid* grid_;
    WorklistModel* model_;
    QWidget* bar_;
    QCheckBox* showMarked_;
    QLabel* counts_;
    QPushButton* resolvedButton_;
    QLabel* problemLabel_;
    bool active_ = false;
    int resolved_ = 0;
    QString site_;
    QString problem_;
};

}   // namespace panes
