#pragma once
#include "report/report_def.h"
#include <QList>
#include <QString>

namespace catalog {

// A tab of the ribbon that holds check windows.
struct RibbonTab {
    QString name;   // object name, e.g. "dxRibbon1Tab1"
    QString caption;
};

enum class ButtonSize { Small, Large };

// Where a button sits on the ribbon: its tab, its place among the tab's buttons, its group and
// the button itself.
struct RibbonPlace {
    QString tab;   // object name of the tab
    int order = 0;   // buttons of a tab stand in this order
    QString group;   // object name of the group
    QString groupCaption;
    QString button;   // object name of the button
    QString caption;   // what the button reads (blanks widen a large button)
    ButtonSize size = ButtonSize::Small;
};

// What a check's rows are: records that break a rule, or a list to read through (the
// population, the providers, the dental coverage, the audit sheets).
enum class Kind { Fault, List };

// One check: its command-line name, its report, what it finds and how staff correct it, the
// column that names its record, and where the button of a plain window for it sits when it has
// no window of its own: `place`, or else (no tab there) the tab of caption `tabCaption` (empty:
// defaultFileTab()), at `place.order` among that tab's buttons.
struct Check {
    QString name;
    report::ReportDef report;
    QString explanation;
    QString key;
    Kind kind = Kind::Fault;
    QString tabCaption;
    RibbonPlace place;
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
    QString tabCaption(const QString& tabName) const;
    // The tab of that caption; a new one (after the others) when no tab has it.
    QString tabFor(const QString& caption);
};

// The statement files the program is built with: every file of this resource folder whose
// header has a title.
inline constexpr const char* builtInFolder = ":/sql/checks";

// The checks the program is built with, in the order their headers give.
Catalog builtIn();

// The report of a check the program is built with. Throws std::logic_error when there is none
// of that name: a window asks for its own checks only.
report::ReportDef builtInReport(const QString& name);

// A check whose rows show in a plain grid window, with its explanation above the grid; its
// button goes to `place` (a missing button name or caption is made from the check's name and
// title). The statement is a file kept with the program (src/statements) or a path.
Check plainCheck(const QString& name, const QString& title, const QString& statement, const QString& explanation,
                 RibbonPlace place, table::ColumnDefs columns = {}, QStringList parameters = {});
// The same from the report itself.
Check plainCheck(report::ReportDef report, const QString& explanation, RibbonPlace place);
// The report of such a check.
report::ReportDef plainReport(const QString& name, const QString& title, const QString& statement,
                              table::ColumnDefs columns = {}, QStringList parameters = {});

}   // namespace catalog
