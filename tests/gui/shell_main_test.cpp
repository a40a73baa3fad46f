// The main window: start-up order, ribbon, child-window opener and the report-window rules.
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/page_control.h"
#include "platform/widgets/ribbon.h"
#include "shell/connect_u.h"
#include "shell_fixture.h"
#include "support/main_window_fixture.h"
#include "support/modal_watcher.h"
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>
#include <string_view>

using namespace shelltest;
using testsupport::ModalWatcher;
using testsupport::ribbonTab;

namespace {

QString activeClass(Tindex_f* w)
{
    QMdiSubWindow* sub = w->mdiArea()->activeSubWindow();
    return sub ? sub->widget()->property("formClass").toString() : QString();
}

using ShellStartupTest = ShellFixture;

TEST_F(ShellStartupTest, AuditWindowFirstThenTheDialogOnceAfterHalfASecond)
{
    ModalWatcher watcher;
    QString frontAtDialog, tabAtDialog;
    bool timerRunningAtDialog = true;
    QPointer<QDialog> dialog;
    // The action runs inside the dialog's modal run. It records the window in front, the ribbon
    // tab and whether Timer1 is still running at that moment.
    watcher.setDialogAction("Tconnect_f", [&](QDialog* d) {
        dialog = d;
        frontAtDialog = activeClass(main.get());
        tabAtDialog = ribbonTab(main.get());
        // The timer must already be stopped; if it kept running, a second tick could raise a
        // second dialog, which the count of 1 after the long wait would catch.
        timerRunningAtDialog = main->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive();
        // Rejecting ends the modal run. The QPointer lets the test see later that the dialog was
        // deleted.
        d->reject();
    });
    Tindex_f* w = startMain(/*keepTimer=*/true);
    const auto* timer = w->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 500);

    // before the dialog: the audit window is open and in front, the ribbon on its tab
    EXPECT_EQ(activeClass(w), QStringLiteral("Topdaudit_f"));
    EXPECT_EQ(ribbonTab(w), QStringLiteral("สุ่มเวชระเบียบ"));
    EXPECT_TRUE(watcher.dialogs().isEmpty());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("i MIDRAS RUVO 4.0"));
    // The connection already carries its defaults but is not opened before the dialog.
    EXPECT_FALSE(w->connection().isOpen());
    EXPECT_EQ(w->connection().charset(), QStringLiteral("tis620"));
    EXPECT_EQ(w->connection().userName(), QStringLiteral("sa"));   // from midras-defaults.ini
    EXPECT_EQ(w->connection().password(), QStringLiteral("sa"));

    // the dialog comes from the half-second timer, never before it: a busy machine can only
    // make it later, so the time is bounded from below and the order of events does the rest
    ASSERT_TRUE(watcher.waitForDialogs(1));
    // The bound sits a little below the 500 ms interval, which rules out a dialog raised directly
    // on show while allowing some timer slack.
    EXPECT_GE(watcher.dialogs()[0].msecsSinceStart, 450);
    EXPECT_EQ(frontAtDialog, QStringLiteral("Topdaudit_f"));
    EXPECT_EQ(tabAtDialog, QStringLiteral("สุ่มเวชระเบียบ"));
    EXPECT_FALSE(timerRunningAtDialog);
    EXPECT_TRUE(dialog.isNull());   // freed when its modal run ended

    // A further 1.5 s, three intervals, shows the timer is not restarted: still one dialog, no
    // message box, and only the audit probe open.
    QTest::qWait(1500);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(watcher.dialogs().size(), 1);
    EXPECT_TRUE(watcher.boxes().isEmpty());
    EXPECT_EQ(openProbes().size(), 1);
}

TEST_F(ShellStartupTest, ClosingTheMainWindowAsksNoReportWindow)
{
    // Only the audit probe, with freeOnClose left at true, can raise closes; TKeep_f adds a window
    // whose handler returns early. Zero closes on both shows that no close handler ran while the
    // main window closed.
    standIn(QStringLiteral("TKeep_f"), /*freeOnClose=*/false);
    ModalWatcher watcher;
    Tindex_f* w = startMain();
    w->openWindow(QStringLiteral("TKeep_f"), QString());
    const auto probes = openProbes();
    ASSERT_EQ(probes.size(), 2);
    EXPECT_TRUE(w->close());
    // The short wait lets any queued close or message box appear before the checks.
    QTest::qWait(50);
    for (ProbeForm* p : probes)
        EXPECT_EQ(p->closes, 0);
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

// One row of the ribbon table: the object names of the tab, group and button, the texts they show,
// and whether the button is large.
struct RibbonButton {
    const char* tab;
    const char* group;
    const char* groupCaption;
    const char* button;
    bool large;
    const char* caption;
    const char* opens;   // window class, or nothing for the connection dialog
};

// The ribbon as the users know it, tab by tab.
const RibbonButton Ribbon[] = {
    {"dxRibbon1Tab1", "dxBarManager1Bar1", "person", "dxBarButton1", false, "ข้อมูลประชากร", "Tperson_f"},
    {"dxRibbon1Tab1", "dxBarManager1Bar3", "provider", "dxBarButton3", false, "ข้อมูลแพทย์/พยาบาล", "Tprovider_f"},
    {"dxRibbon1Tab1", "dxBarManager1Bar4", "death", "dxBarButton4", false, "ทะเบียนผู้เสียชีวิต", "Tdeath_f"},
    {"dxRibbon1Tab1", "dxBarManager1Bar5", "Service Death", "dxBarButton5", false, "ให้บริการคนตาย", "Tservicedeath_f"},
    {"dxRibbon1Tab1", "dxBarManager1Bar6", "Marry status", "dxBarButton6", false, "สถานภาพพระ", "Tmarry_person"},
    {"dxRibbon1Tab1", "dxBarManager1Bar11", "pname( person )", "dxBarButton8", false, "คำนำหน้าไม่ตรงกับเพศ",
     "Tpersonpname_f"},
    {"dxRibbon1Tab3", "dxBarManager1Bar8", "", "dxBarLargeButton2", true, "   0-2 ปี            ", "Tdental02age_f"},
    {"dxRibbon1Tab3", "dxBarManager1Bar9", "", "dxBarLargeButton3", true, "    3-5 ปี              ", "Tdentalage35_f"},
    {"dxRibbon1Tab3", "dxBarManager1Bar10", "", "dxBarLargeButton4", true, "  6-12 ปี                 ",
     "Tdentalage612_f"},
    {"dxRibbon1Tab3", "dxBarManager1Bar7", "", "dxBarLargeButton6", true, "    เด็ก ป.1                       ",
     "Tdentalagep1_f"},
    {"dxRibbon1Tab4", "dxBarManager1Bar12", "", "dxBarButton9", false, "คลอดแต่ยังไม่จำหน่าย", "Tlabornotmap_f"},
    {"dxRibbon1Tab5", "dxBarManager1Bar13", "", "dxBarButton11", false, "OPD Card ", "Topdaudit_f"},
    {"dxRibbon1Tab2", "dxBarManager1Bar2", "       Connection", "dxBarButton2", false, "ตั้งค่าการเชื่อมต่อ", nullptr},
    {"dxRibbon1Tab6", "dxBarManager1Bar14", "", "dxBarLargeButton7", true, "ภาพรวมคุณภาพข้อมูล", "Toverview_f"},
};

using ShellRibbonTest = ShellFixture;

TEST_F(ShellRibbonTest, TabsGroupsAndButtonsAsListed)
{
    Tindex_f* w = startMain();
    widgets::Ribbon* r = w->findChild<widgets::Ribbon*>(QStringLiteral("dxRibbon1"));
    EXPECT_EQ(r->height(), 127);
    // the five tabs of the behaviour in their order, then the overview and the open windows
    const QStringList names{"dxRibbon1Tab1", "dxRibbon1Tab3", "dxRibbon1Tab4", "dxRibbon1Tab5",
                            "dxRibbon1Tab2", "dxRibbon1Tab6", "windowTab"};
    const QStringList captions{"ข้อมูลพื้นฐาน",     "งานทันตกรรม", "งานส่งเสริม", "สุ่มเวชระเบียบ",
                               "ตั้งค่าการเชื่อมต่อ", "ภาพรวม",     "หน้าต่าง"};
    // ASSERT stops the test before names[i] could run past the list when the tab count differs.
    ASSERT_EQ(r->tabCount(), int(names.size()));
    for (int i = 0; i < r->tabCount(); ++i) {
        EXPECT_EQ(r->tabName(i), names[i]);
        EXPECT_EQ(r->tabCaption(i), captions[i]);
    }
    int buttons = 0;
    // Only object names starting with dxBar are counted, so the total must equal the 14 rows of
    // Ribbon.
    for (QToolButton* b : r->findChildren<QToolButton*>())
        buttons += b->objectName().startsWith(QLatin1String("dxBar"));
    EXPECT_EQ(buttons, int(std::size(Ribbon)));
    for (const RibbonButton& b : Ribbon) {
        SCOPED_TRACE(b.button);
        auto* button = r->findChild<QToolButton*>(QString::fromLatin1(b.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->property("large").toBool(), b.large);
        // The button's parent must be its group and the group's parent the tab page, so the names
        // check the nesting and not only the button.
        QWidget* group = button->parentWidget();
        EXPECT_EQ(group->objectName(), QString::fromLatin1(b.group));
        EXPECT_EQ(group->parentWidget()->objectName(), QString::fromLatin1(b.tab));
        auto* caption = group->findChild<QLabel*>();
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text(), QString::fromUtf8(b.groupCaption));
        EXPECT_EQ(group->findChildren<QToolButton*>().size(), 1);   // one button a group
        // the window the button opens
        if (const window_table::Binding* bound = w->windows().find(QString::fromLatin1(b.opens ? b.opens : ""))) {
            EXPECT_EQ(bound->place.button, QString::fromLatin1(b.button));
        } else {
            // Only the connection button and the overview may lack a table entry. The overview is
            // opened by class name, as the next test shows by appending it without a place.
            EXPECT_TRUE(!b.opens || b.opens == std::string_view("Toverview_f")) << b.opens;
        }
    }
}

// Every window of the catalogue (those of their own and the plain ones), then the overview and
// the connection dialog.
TEST_F(ShellRibbonTest, EachButtonOpensItsWindow)
{
    // Every catalogue window gets a probe on its own button with its own checks, so each press
    // shows a ProbeForm whose class can be checked.
    const window_table::Layout windows = window_table::layout(catalog::builtIn());
    for (const window_table::Binding& b : windows.windows)
        standInFor(b);
    standIn(QStringLiteral("Toverview_f"));
    ModalWatcher watcher;
    Tindex_f* w = startMain();
    QList<QPair<QString, QString>> buttons;   // button, the class it opens
    for (const window_table::Binding& b : windows.windows)
        buttons.append({b.place.button, b.className});
    buttons.append({QStringLiteral("dxBarLargeButton7"), QStringLiteral("Toverview_f")});
    for (const auto& [button, cls] : std::as_const(buttons)) {
        SCOPED_TRACE(button.toStdString());
        testsupport::pressRibbonButton(w, button);
        EXPECT_EQ(activeClass(w), cls);
    }
    // Topdaudit_f is in the table and its probe is already open, so its press reuses that window.
    // The probe count therefore equals the number of buttons.
    EXPECT_EQ(openProbes().size(), buttons.size());
    EXPECT_TRUE(watcher.boxes().isEmpty()) << watcher.boxes().value(0).text.toStdString();
    // The connection button is pressed last, after all the windows, and must raise Tconnect_f
    // without a message box.
    testsupport::pressRibbonButton(w, "dxBarButton2");
    ASSERT_TRUE(watcher.waitForDialogs(1));
    EXPECT_EQ(watcher.dialogs()[0].className, QStringLiteral("Tconnect_f"));
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

class ShellOpenerTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        requireServer();
        // A GTEST_SKIP or FAIL inside requireServer returns only from that helper, so SetUp checks
        // here and stops before building windows.
        if (HasFatalFailure() || IsSkipped())
            return;
        standIn(QStringLiteral("TFree_f"), /*freeOnClose=*/true, /*readsRows=*/true);
        standIn(QStringLiteral("TKeep_f"), /*freeOnClose=*/false, /*readsRows=*/true);
        startMain();
        // The server is set after startMain but before any probe that reads rows is opened, so
        // their show handlers query the test database.
        useTestServer(main->connection());
    }
    ProbeForm* open(const char* cls)
    {
        // qobject_cast gives null when the opened form is not a ProbeForm.
        return qobject_cast<ProbeForm*>(main->openWindow(QString::fromLatin1(cls), QString()));
    }
};

TEST_F(ShellOpenerTest, SecondPressBringsTheSameWindowForwardAndRunsNothing)
{
    ModalWatcher watcher;
    ProbeForm* free = open("TFree_f");
    ASSERT_NE(free, nullptr);
    EXPECT_TRUE(free->subWindow()->isMaximized());
    EXPECT_EQ(free->query->recordCount(), 2);
    open("TKeep_f");
    EXPECT_EQ(activeClass(main.get()), QStringLiteral("TKeep_f"));
    // Opening the same class again returns the same form and brings it to the front. shows and
    // statements stay at 1, so the show handler and its query did not run again.
    EXPECT_EQ(open("TFree_f"), free);
    EXPECT_EQ(activeClass(main.get()), QStringLiteral("TFree_f"));
    EXPECT_EQ(free->shows, 1);
    EXPECT_EQ(free->statements, 1);
    // Three windows: the audit probe, TFree_f and TKeep_f.
    EXPECT_EQ(openProbes().size(), 3);   // with the audit window
    EXPECT_TRUE(watcher.boxes().isEmpty());
}

TEST_F(ShellOpenerTest, FreedWindowComesBackNew)
{
    QPointer<ProbeForm> first = open("TFree_f");
    // Closing the frame runs FormClose, which sets Free. Deletion is deferred, so first is still
    // valid for the closes check; the wait and sendPostedEvents then carry the deletion out.
    first->subWindow()->close();
    EXPECT_EQ(first->closes, 1);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // The second open builds a new probe, so its counts start again at 1.
    ProbeForm* second = open("TFree_f");
    EXPECT_EQ(second->shows, 1);
    EXPECT_EQ(second->statements, 1);
    EXPECT_EQ(second->query->recordCount(), 2);
}

TEST_F(ShellOpenerTest, MinimisedWindowComesBackRestoredWithItsRows)
{
    ProbeForm* keep = open("TKeep_f");
    // TKeep_f's close handler leaves the action alone, so the frame is minimised and the form
    // survives.
    keep->subWindow()->close();
    EXPECT_TRUE(keep->subWindow()->isMinimized());
    EXPECT_EQ(keep->closes, 0);
    open("TFree_f");
    // The same form comes back restored. statements is still 1 and the rows are still 2, so the
    // rows are the ones read on the first show.
    EXPECT_EQ(open("TKeep_f"), keep);
    EXPECT_FALSE(keep->subWindow()->isMinimized());
    EXPECT_TRUE(keep->isVisible());
    EXPECT_EQ(activeClass(main.get()), QStringLiteral("TKeep_f"));
    EXPECT_EQ(keep->shows, 1);
    EXPECT_EQ(keep->statements, 1);
    EXPECT_EQ(keep->query->recordCount(), 2);
}

TEST_F(ShellOpenerTest, ClosingTheFormItselfActsOnItsFrame)
{
    ProbeForm* keep = open("TKeep_f");
    // close() is called on the form, not its frame, yet the result matches a frame close:
    // minimised for TKeep_f, deleted for TFree_f.
    keep->close();
    EXPECT_TRUE(keep->subWindow()->isMinimized());
    QPointer<ProbeForm> free = open("TFree_f");
    free->close();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(free.isNull());
}

using ShellErrorGuardTest = ShellFixture;

TEST_F(ShellErrorGuardTest, AFailingShowHandlerShowsTheErrorBoxAndTheWindowStays)
{
    // The handler throws after shows is raised. The box text is the exception message with a full
    // stop added.
    standIn(QStringLiteral("TBroken_f"), true, false, [](ProbeForm*) { throw std::runtime_error("boom"); });
    standIn(QStringLiteral("TNoServer_f"), true, /*readsRows=*/true);
    ModalWatcher watcher;
    Tindex_f* w = startMain();
    w->connection().setServer(QStringLiteral("127.0.0.1"));
    // Port 1 on the loopback address is refused at once, so the open fails quickly instead of
    // waiting for a timeout.
    w->connection().setPort(1);   // refused at once
    w->openWindow(QStringLiteral("TBroken_f"), QString());
    ASSERT_EQ(watcher.boxes().size(), 1);
    EXPECT_EQ(watcher.boxes()[0].title, QStringLiteral("ตรวจคุณภาพข้อมูล"));
    EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.boxes()[0].text, QStringLiteral("boom."));
    // The window stays open and in front although its show handler failed.
    EXPECT_EQ(activeClass(w), QStringLiteral("TBroken_f"));

    // a data-layer failure in a show handler: the box, an open window with no rows
    auto* p = qobject_cast<ProbeForm*>(w->openWindow(QStringLiteral("TNoServer_f"), QString()));
    ASSERT_EQ(watcher.boxes().size(), 2);
    EXPECT_EQ(watcher.boxes()[1].icon, QMessageBox::Critical);
    // Only the closing full stop is checked, the same form as the "boom." text above.
    EXPECT_TRUE(watcher.boxes()[1].text.endsWith(u'.'));
    // The query was created before open() failed, so p->query is not null and holds 0 rows.
    EXPECT_EQ(p->query->recordCount(), 0);
    EXPECT_TRUE(p->isVisible());

    // an unknown window class is an error, not a crash
    EXPECT_FALSE(widgets::guarded([&] { w->openWindow(QStringLiteral("TNowhere_f"), QString()); }));
    ASSERT_EQ(watcher.boxes().size(), 3);
    EXPECT_EQ(watcher.boxes()[2].text, QStringLiteral("Class TNowhere_f not found."));
}

}   // namespace

namespace shellmaintest {
// Tab sheets run their show handler when they become visible, the first before the window's.
class TabbedForm : public widgets::Form {
    Q_OBJECT
public:
    // Each sheet gets a handler that appends its name to log, so the order of the show events can
    // be compared.
    TabbedForm()
    {
        auto* layout = new QVBoxLayout(this);
        pages = new widgets::PageControl(this);
        pages->addSheet(QStringLiteral("TabSheet1"), QStringLiteral("one"), new QWidget,
                        [this] { log << "TabSheet1Show"; });
        pages->addSheet(QStringLiteral("TabSheet2"), QStringLiteral("two"), new QWidget,
                        [this] { log << "TabSheet2Show"; });
        layout->addWidget(pages);
    }
    QStringList log;
    widgets::PageControl* pages;

protected:
    void FormShow() override { log << "FormShow"; }
};
}   // namespace shellmaintest

namespace {
using shellmaintest::TabbedForm;

TEST_F(ShellErrorGuardTest, TabSheetShowHandlersRunBeforeTheWindowsAndOnEachChange)
{
    bindWindow(QStringLiteral("TabbedForm"), [](db::Connection&) { return new TabbedForm; });
    Tindex_f* w = startMain();
    auto* f = qobject_cast<TabbedForm*>(w->openWindow(QStringLiteral("TabbedForm"), QString()));
    ASSERT_NE(f, nullptr);
    // The first sheet's handler runs before the window's own FormShow.
    EXPECT_EQ(f->log, QStringList({"TabSheet1Show", "FormShow"}));
    // Moving to sheet 2 and back runs each sheet's handler again, adding two entries.
    f->pages->setCurrentIndex(1);
    f->pages->setCurrentIndex(0);
    EXPECT_EQ(f->log, QStringList({"TabSheet1Show", "FormShow", "TabSheet2Show", "TabSheet1Show"}));
    // TabbedForm does not override FormClose, so its frame is minimised. Reopening restores it
    // without new show calls, and log stays at 4.
    f->subWindow()->close();   // no close handler: minimised
    w->openWindow(QStringLiteral("TabbedForm"), QString());
    EXPECT_EQ(f->log.size(), 4);
}

}   // namespace

#include "shell_main_test.moc"

namespace {

class ShellWindowStateTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        standIn(QStringLiteral("TFree_f"), /*freeOnClose=*/true);
        standIn(QStringLiteral("TKeep_f"), /*freeOnClose=*/false);
        standIn(QStringLiteral("TOther_f"), /*freeOnClose=*/false);
        startMain();
        // A fixed size makes the maximised geometry and the viewport containment checks work
        // against a known area.
        main->resize(1366, 768);
        // Processes the resize events before the test opens windows.
        QTest::qWait(0);
    }
    // Returns the frame of the opened form and relies on openWindow giving a form.
    QMdiSubWindow* open(const char* cls) { return main->openWindow(QString::fromLatin1(cls), QString())->subWindow(); }
};

// Whatever happens to one report window, the others keep the state the user left them in.
TEST_F(ShellWindowStateTest, ClosingOrRestoringOneWindowLeavesTheOthersMaximised)
{
    // The first subwindow is the audit probe opened at start-up.
    QMdiSubWindow* audit = main->mdiArea()->subWindowList().value(0);
    ASSERT_NE(audit, nullptr);
    QMdiSubWindow* free = open("TFree_f");
    QMdiSubWindow* other = open("TOther_f");
    QMdiSubWindow* keep = open("TKeep_f");
    for (QMdiSubWindow* w : {audit, free, other, keep})
        EXPECT_TRUE(w->isMaximized());

    // Minimising one window must not change the maximised state of the others.
    keep->close();   // minimised on close
    QTest::qWait(0);
    EXPECT_TRUE(keep->isMinimized());
    for (QMdiSubWindow* w : {audit, free, other})
        EXPECT_TRUE(w->isMaximized()) << w->widget()->property("formClass").toString().toStdString();

    QPointer<QMdiSubWindow> freed = free;
    free->close();
    QTest::qWait(0);
    // Flushes the deferred deletion of TFree_f so that the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(freed.isNull());
    for (QMdiSubWindow* w : {audit, other})
        EXPECT_TRUE(w->isMaximized());

    // the opener brings the closed window back in the normal state, inside the area
    EXPECT_EQ(open("TKeep_f"), keep);
    EXPECT_FALSE(keep->isMinimized());
    EXPECT_FALSE(keep->isMaximized());
    // The restored frame must fit inside the viewport, not keep the maximised size or sit off
    // screen.
    EXPECT_TRUE(main->mdiArea()->viewport()->rect().contains(keep->geometry()));
    for (QMdiSubWindow* w : {audit, other})
        EXPECT_TRUE(w->isMaximized());

    // restoring the active window leaves the others as they were
    other->widget()->setFocus();
    main->mdiArea()->setActiveSubWindow(other);
    other->showNormal();
    QTest::qWait(0);
    EXPECT_TRUE(audit->isMaximized());
    EXPECT_FALSE(other->isMaximized());
    // A width of at least 300 shows the restored window was not collapsed.
    EXPECT_GE(other->widget()->width(), 300);
}

// A window that closes or is minimised hands the front to the last window the user had open,
// never to a minimised tile.
TEST_F(ShellWindowStateTest, TheFrontGoesToAnOpenWindowNotAMinimisedTile)
{
    QMdiSubWindow* audit = main->mdiArea()->subWindowList().value(0);
    ASSERT_NE(audit, nullptr);
    QMdiSubWindow* keep = open("TKeep_f");
    QMdiSubWindow* other = open("TOther_f");
    keep->close();   // minimised on close
    QTest::qWait(0);
    ASSERT_TRUE(keep->isMinimized());
    // Activating other before opening TFree_f makes other the last window in use before free takes
    // the front.
    main->mdiArea()->setActiveSubWindow(other);
    QMdiSubWindow* free = open("TFree_f");
    ASSERT_EQ(main->mdiArea()->activeSubWindow(), free);

    free->close();   // freed: the front goes to a maximised one
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The second wait lets an activation queued during the deletion take effect before the front
    // is read.
    QTest::qWait(0);
    QMdiSubWindow* front = main->mdiArea()->activeSubWindow();
    ASSERT_NE(front, nullptr);
    EXPECT_NE(front, keep);
    EXPECT_TRUE(front->isMaximized());
    EXPECT_TRUE(keep->isMinimized());
    // and it stands in front of the tile
    const QObjectList stack = main->mdiArea()->viewport()->children();
    // Later children of the viewport are stacked above earlier ones, so a higher index means the
    // front window is above the minimised tile.
    EXPECT_GT(stack.indexOf(front), stack.indexOf(keep));

    // minimised: the front goes to the window that is still open, not to a tile
    main->mdiArea()->setActiveSubWindow(other);
    other->showMinimized();
    QTest::qWait(0);
    // With other minimised and keep a tile, audit is the only open window left.
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), audit);
    EXPECT_TRUE(audit->isMaximized());
}

}   // namespace
