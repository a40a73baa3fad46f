#pragma once
#include "history/person_search.h"
#include "platform/widgets/form.h"
#include "report/report_def.h"
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
}
namespace grid {
class DataGrid;
}
namespace history {
class Store;
}
class ProblemModel;

// One person's problems: the user types an identity number, an HN or a name, and sees every
// open problem of that person across the fault checks (the check, สถานะ, พบครั้งแรก and the
// row's columns). Double-clicking a problem asks for the check's window at that record. When
// nothing is found, a sentence says why, in place of an empty grid.
class Tfindperson_f : public widgets::Form {
    Q_OBJECT
public:
    // `checks`: the fault checks to look through; `store`: where statuses and marks are read
    // (none: every problem shows as new and nothing is set aside).
    Tfindperson_f(db::Connection& connection, QList<report::ReportDef> checks, history::Store* store,
                  QWidget* parent = nullptr);
    ~Tfindperson_f() override;

    // Fills the text in and searches, as typing it and pressing ค้นหา does.
    void searchFor(const QString& typed);

signals:
    // A problem was chosen: the window of `check`, at the record `key`; `dates` are the days
    // the check ran over (empty for a check without dates).
    void openRequested(const QString& check, const QString& key, const QStringList& dates);

private:
    void search();
    void showFound(const history::PersonSearch& found, const QString& typed, const QString& storeProblem);
    void openProblem(const QModelIndex& index);

    db::Connection& connection_;
    QList<report::ReportDef> checks_;
    history::Store* store_;
    QStringList dates_;   // of the last search
    QLineEdit* typedEdit_;
    QPushButton* searchButton_;
    QLabel* personLabel_;
    QLabel* resultLabel_;
    ProblemModel* problems_;
    grid::DataGrid* problemGrid_;
};
