#pragma once
#include "checks/window_table.h"
#include "platform/table/grid_snapshot.h"
#include "platform/widgets/form.h"
#include "report/report_def.h"
#include "shell/index_u.h"
#include "support/qt_print.h"
#include "support/test_db.h"
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QToolButton;
namespace grid {
class DataGrid;
}   // namespace grid

namespace testsupport {

inline const QString kPinnedNow = QStringLiteral("2017-11-15 10:00:00");

// Shows the main window, then stops its connection timer: the first showing starts it again,
// and its connection dialog would otherwise come up in the middle of a test.
void showWithoutTimer(Tindex_f& main);

// The caption of the ribbon tab the main window shows.
QString ribbonTab(const Tindex_f* main);
// Clicks the main window's ribbon button of that object name, as the user does.
void pressRibbonButton(const Tindex_f* main, const char* button);
void pressRibbonButton(const Tindex_f* main, const QString& button);
// Clicks the scroll arrows of a ribbon tab, as the user does, until the button is in sight.
void scrollRibbonTo(QToolButton* button);

// The main window's report windows of type T (and, when given, of that class), oldest first.
template <class T = QWidget> QList<T*> mdiForms(const Tindex_f& main, const char* className = nullptr)
{
    QList<T*> out;
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        if (auto* f = qobject_cast<T*>(sub->widget()); f && (!className || f->inherits(className)))
            out << f;
    return out;
}

// A fresh clinic database on the test server and, once started, the main window connected to it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;   // fails unless the test server answers
    void TearDown() override;

    // An empty window in place of the audit window, which the main window opens at its first showing.
    void quietAudit();
    // The main window on the clinic database with now() pinned, shown, its timer stopped.
    Tindex_f* startMain(const QString& now = kPinnedNow);
    // The same with the checks of `checks` in place of the program's own.
    Tindex_f* startMain(const QString& now, catalog::Catalog checks);

    // Clicks the ribbon button of that name, as the user does.
    void press(const char* button) const;

    template <class T = QWidget> T* window(const char* className = nullptr) const
    {
        const QList<T*> forms = mdiForms<T>(*w, className);
        return forms.isEmpty() ? nullptr : forms.first();
    }
    template <class T = QWidget> int windowCount(const char* className = nullptr) const
    {
        return int(mdiForms<T>(*w, className).size());
    }

    // A window that minimises on close: closing keeps it (whileMinimised runs then), the data
    // changes by `changeSql`, and `reopen` (its ribbon button) brings the same window back,
    // restored and in front, without reading again; the caller checks the rows after.
    void closeChangeAndReopen(widgets::Form* f, const QString& changeSql, const std::function<void()>& reopen,
                              const std::function<void()>& whileMinimised = {});

    std::unique_ptr<testdb::ClinicDb> clinic;
    Tindex_f* w = nullptr;
    // What the main window hands its windows to open an exported file or its folder with:
    // false when no program took it; empty: the desktop's.
    struct {
        std::function<bool(const QString& path)> open;
    } fileOpener;

    // the windows the main window opens (quietAudit changes the audit window's)
    QList<window_table::Binding> windows = window_table::builtIn();
};

// The texts of one shown row's cells.
QStringList rowTexts(const table::GridSnapshot& s, int row);
// Each shown row as its cells' texts joined by '|', in shown order.
QStringList joinedRows(const grid::DataGrid* g);
// The texts of one shown column, in shown order.
QStringList columnTexts(const grid::DataGrid* g, int column);
// What the headers of a report's columns read.
QStringList captionsOf(const report::ReportDef& def);

}   // namespace testsupport
