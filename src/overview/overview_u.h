#pragma once
#include "platform/widgets/form.h"

class QLabel;
class QPushButton;
class QTableWidget;
namespace db {
class Connection;
}

// The whole clinic at a glance: every check in turn, with the ribbon place of its window, the
// rows it found, the time it took and when it ran. Double-clicking a row opens that window.
class Toverview_f : public widgets::Form {
    Q_OBJECT
public:
    explicit Toverview_f(db::Connection& connection, QWidget* parent = nullptr);

    QLabel* statusLabel;
    QPushButton* runButton;
    QTableWidget* overviewGrid;

    // Runs every check again, row by row; stops at ยกเลิก of the working note.
    void runChecks();
    // The window class of a check (its --list name); empty when none.
    static QString windowClassOf(const QString& cliName);

protected:
    void FormShow() override;

private:
    void openRow(int row);
    db::Connection& connection_;
};
