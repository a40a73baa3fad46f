/*
 * Helpers for tests that drive the main window: finding and clicking ribbon buttons as a user
 * would, reading grid snapshots as text, and the MainWindowTest fixture. That fixture makes a
 * fresh clinic database in SetUp, builds the main window in startMain and deletes it in TearDown.
 * startMain hands the window the fixture's windows list and fileOpener, so quietAudit and
 * fileOpener must be set before it is called.
 */
#include "support/main_window_fixture.h"
#include "platform/grid/data_grid.h"
#include "platform/grid/held_service.h"
#include "platform/gridtools/exported.h"
#include "platform/gridtools/grid_menu.h"
#include "platform/widgets/form.h"
#include "platform/widgets/ribbon.h"
#include "platform/widgets/working_note.h"
#include "support/find_child.h"
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace testsupport {

namespace {

// Shows nothing and reads nothing.
class Blank : public widgets::Form { };

// Each cell is turned into text by QVariant::toString.
QStringList texts(const table::ShownRow& r)
{
    QStringList out;
    for (const QVariant& v : r.values)
        out << v.toString();
    return out;
}

}   // namespace

QString ribbonTab(const Tindex_f* main)
{
    const auto* r = main->findChild<widgets::Ribbon*>(QStringLiteral("dxRibbon1"));
    return r ? r->tabCaption(r->currentTab()) : QString();
}

void pressRibbonButton(const Tindex_f* main, const QString& button)
{
    // The button is looked up by object name anywhere under the main window.
    auto* b = main->findChild<QToolButton*>(button);
    ASSERT_NE(b, nullptr) << button.toStdString();
    // a button of another tab is out of sight: its tab is clicked first, as the user does
    const auto* ribbon = main->findChild<widgets::Ribbon*>(QStringLiteral("dxRibbon1"));
    ASSERT_NE(ribbon, nullptr);
    QTabBar* tabs = ribbon->tabBar();
    // Tabs are clicked in order, and the loop stops at the first one that makes the button
    // visible.
    for (int i = 0; i < tabs->count() && !b->isVisible(); ++i)
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    ASSERT_TRUE(b->isVisible()) << button.toStdString() << " is on no tab of the ribbon";
    scrollRibbonTo(b);
    testsupport::clickAsUser(b);
}

void scrollRibbonTo(QToolButton* b)
{
    // a tab wider than the ribbon: its arrows are clicked until the whole button is in sight
    QWidget* s = b->parentWidget();
    // Walks up the parents to the first widget with the ribbonScroller property.
    while (s && !s->property("ribbonScroller").toBool())
        s = s->parentWidget();
    auto* scroller = qobject_cast<widgets::RibbonScroller*>(s);
    ASSERT_NE(scroller, nullptr) << b->objectName().toStdString();
    // Gives up after 100 clicks. A button starting left of the clear area gets the left arrow, any
    // other the right arrow.
    for (int clicks = 0; clicks < 100; ++clicks) {
        const QRect at(b->mapTo(scroller, QPoint(0, 0)), b->size());
        const QRect clear = scroller->clearArea();
        if (clear.contains(at))
            return;
        testsupport::clickAsUser(at.left() < clear.left() ? scroller->leftArrow() : scroller->rightArrow());
    }
    FAIL() << b->objectName().toStdString() << " cannot be scrolled into sight";
}

void pressRibbonButton(const Tindex_f* main, const char* button)
{
    pressRibbonButton(main, QString::fromLatin1(button));
}

void showWithoutTimer(Tindex_f& main)
{
    main.show();
    // The timer is found by its object name "Timer1".
    main.findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
}

void MainWindowTest::SetUp()
{
    ASSERT_TRUE(testdb::serverAvailable()) << "test server not running";
    // Each test gets a clinic database of its own.
    clinic = std::make_unique<testdb::ClinicDb>();
}

void MainWindowTest::TearDown()
{
    delete w;
    w = nullptr;
    // qWait(0) runs the event loop, so deferred deletes of the deleted window take place before
    // the next test.
    QTest::qWait(0);   // deferred deletes
}

void MainWindowTest::closeChangeAndReopen(widgets::Form* f, const QString& changeSql,
                                          const std::function<void()>& reopen,
                                          const std::function<void()>& whileMinimised)
{
    // The QPointer becomes null if closing deletes the form, which the next check then reports.
    QPointer<widgets::Form> kept = f;
    f->subWindow()->close();
    QTest::qWait(0);
    ASSERT_FALSE(kept.isNull());
    EXPECT_TRUE(f->subWindow()->isMinimized());
    if (whileMinimised)
        whileMinimised();
    clinic->exec(changeSql);
    reopen();
    EXPECT_EQ(windowCount(f->metaObject()->className()), 1);
    EXPECT_EQ(window(f->metaObject()->className()), f);
    EXPECT_FALSE(f->subWindow()->isMinimized());
    EXPECT_EQ(w->mdiArea()->activeSubWindow(), f->subWindow());
}

void MainWindowTest::quietAudit()
{
    for (window_table::Binding& b : windows)
        if (b.className == QLatin1String("Topdaudit_f"))
            b.make = [](db::Connection&) { return new Blank; };
}

void MainWindowTest::press(const char* button) const
{
    pressRibbonButton(w, button);
}

Tindex_f* MainWindowTest::startMain(const QString& now)
{
    return startMain(now, catalog::builtIn());
}

Tindex_f* MainWindowTest::startMain(const QString& now, catalog::Catalog checks)
{
    w = new Tindex_f(widgets::statementWaiter(), std::move(checks), windows);
    // the services the program's start hands its main window
    gridtools::provideGridMenu(*w);
    // Only set when the test gave fileOpener.open. The supplied opener calls noProgram when open
    // returns false.
    if (fileOpener.open)
        grid::provide(*w, gridtools::FileOpener{[this](const QString& path, const std::function<void()>& noProgram) {
            if (!fileOpener.open(path))
                noProgram();
        }});
    // The connection is configured with the pinned now before the window is shown.
    clinic->configure(w->connection(), now);
    showWithoutTimer(*w);
    // Lets queued events from showing the window run before the test goes on.
    QTest::qWait(0);
    return w;
}

QStringList rowTexts(const table::GridSnapshot& s, int row)
{
    return texts(s.rows.at(row));
}

QStringList joinedRows(const grid::DataGrid* g)
{
    QStringList out;
    for (const table::ShownRow& r : g->snapshot().rows)
        out << texts(r).join('|');
    return out;
}

QStringList columnTexts(const grid::DataGrid* g, int column)
{
    QStringList out;
    // at(column) needs a column that exists in every shown row.
    for (const table::ShownRow& r : g->snapshot().rows)
        out << r.values.at(column).toString();
    return out;
}

QStringList captionsOf(const report::ReportDef& def)
{
    QStringList out;
    for (const table::ColumnDef& c : def.columns)
        out << c.headerText();
    return out;
}

}   // namespace testsupport
