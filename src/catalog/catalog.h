#pragma once
#include "platform/widgets/ribbon.h"
#include "report/report_def.h"
#include <QList>
#include <QString>
#include <functional>

namespace db {
class Connection;
}
namespace widgets {
class Form;
}

namespace catalog {

// A tab of the ribbon that holds check windows.
struct RibbonTab {
    QString name;   // object name, e.g. "dxRibbon1Tab1"
    QString caption;
};

// Where the button that opens a window sits: its tab, its place among the tab's buttons, its
// group and the button itself.
struct RibbonPlace {
    QString tab;   // object name of the tab
    int order = 0;   // buttons of a tab stand in this order
    QString group;   // object name of the group
    QString groupCaption;
    QString button;   // object name of the button
    QString caption;   // what the button reads (blanks widen a large button)
    widgets::Ribbon::ButtonSize size = widgets::Ribbon::ButtonSize::Small;
};

// A window is built on the connection it reads from.
using WindowFactory = std::function<widgets::Form*(db::Connection& connection)>;

// The window that shows a check: the class name the opener finds it by, how to build it, and
// its ribbon button.
struct Window {
    QString className;
    WindowFactory make;
    RibbonPlace place;
};

// One check: its command-line name, its report, what it finds and how staff correct it, and
// the window that shows it. Several checks may share one window (one sheet each).
struct Check {
    QString name;
    report::ReportDef report;
    QString explanation;
    Window window;
};

// A check file that cannot be used: where, and why.
struct FileProblem {
    QString path;
    int line = 0;   // 0: the file as a whole
    QString reason;
    QString text() const;   // "path:line: reason"
};

// Every check of the program, in the order of --list, the overview and the workbook.
class Catalog {
public:
    QList<RibbonTab> tabs;   // in ribbon order
    QList<Check> checks;
    QList<FileProblem> problems;   // check files left out

    const Check* find(const QString& name) const;   // whatever its case; nullptr when unknown
    QList<report::ReportDef> reports() const;
    // Each window once, in ribbon order (tab, then order).
    QList<Window> windows() const;
    QString tabCaption(const QString& tabName) const;
};

// The checks the program is built with.
Catalog builtIn();

// A check whose rows show in a plain grid window, with its explanation above the grid; its
// button goes to `place` (a missing button name or caption is made from the check's name and
// title). The statement is a file kept with the program (src/forms) or a path.
Check plainCheck(const QString& name, const QString& title, const QString& statement, const QString& explanation,
                 RibbonPlace place, table::ColumnDefs columns = {}, QStringList parameters = {});
// The same from the report itself.
Check plainCheck(report::ReportDef report, const QString& explanation, RibbonPlace place);
// The report of such a check.
report::ReportDef plainReport(const QString& name, const QString& title, const QString& statement,
                              table::ColumnDefs columns = {}, QStringList parameters = {});

}   // namespace catalog
