/*
 * Builds the main window: a status line, the shared connection, a ribbon whose tabs and buttons
 * come from the window layout of the check catalogue plus fixed connection, overview, person and
 * window tabs, and an MDI area holding the report windows. Windows open only through openWindow.
 * It reuses an open window matched by class or by the formClass property, and by caption when one
 * is given; otherwise makeWindow builds one from a layout binding, the trend prefix, or the person
 * or overview name. Start-up runs in two steps: the first non-spontaneous show opens the start
 * window, and a 500 ms timer then closes the connection and shows the connection dialog. The
 * destructor deletes the MDI area before the connection.
 */
#include "shell/index_u.h"
#include "history/history.h"
#include "overview/overview_u.h"
#include "overview/trend_u.h"
#include "panes/record_finder.h"
#include "panes/worklist.h"
#include "person/findperson_u.h"
#include "platform/db/connection.h"
#include "platform/grid/held_service.h"
#include "platform/gridtools/grid_menu.h"
#include "platform/settings/folders.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/form.h"
#include "platform/widgets/ribbon.h"
#include "platform/widgets/status_line.h"
#include "shell/connect_u.h"
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

using Size = widgets::Ribbon::ButtonSize;

// The tabs of the program itself come after the checks' tabs.
const char* const ConnectionTab = "dxRibbon1Tab2";
const char* const OverviewTab = "dxRibbon1Tab6";
// The tab shown at start-up, and the window opened there.
const char* const StartTab = "dxRibbon1Tab5";
const char* const StartWindow = "Topdaudit_f";
const char* const OverviewWindow = "Toverview_f";
// Prefix, not a class: a trend window's name is this prefix followed by a check name, for example
// "Ttrend_f:abc" for check "abc".
const char* const TrendWindow = "Ttrend_f:";
const char* const PersonWindow = "Tfindperson_f";

// A fully transparent 16×16 icon, made anew on each call.
QIcon blankIcon()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    return QIcon(p);
}
}   // namespace

// windows_ is built from catalog_, not from `checks`: catalog_ is declared first in the class, so
// it already holds the moved-in catalogue, while `checks` is left moved-from.
Tindex_f::Tindex_f(db::Waiter waiter, catalog::Catalog checks, const QList<window_table::Binding>& windows,
                   QWidget* parent)
    : QMainWindow(parent), catalog_(std::move(checks)), windows_(window_table::layout(catalog_, windows))
{
    setObjectName(QStringLiteral("index_f"));
    setWindowTitle(QStringLiteral("i MIDRAS RUVO 4.0"));
    setLayoutDirection(Qt::LeftToRight);
    widgets::installFontSubstitutions();
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(16);
    setFont(f);
    resize(767, 522);
    setWindowState(Qt::WindowMaximized);

    // the windows inside say here what they just did (where an export went)
    statusLine_ = new widgets::StatusLine(this);
    // a long path cut at the window's edge rather than widen the window past the screen
    statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Stretch 1 lets the status line take the width the bar has left.
    statusBar()->addWidget(statusLine_, 1);
    widgets::provideStatusLine(*this, statusLine_);

    // Parented to this window, but the destructor deletes it explicitly so that it goes after the
    // MDI area.
    connection_ = new db::Connection(std::move(waiter), this);
    connection_->setObjectName(QStringLiteral("MyConnection1"));
    connection_->setCharset(QStringLiteral("tis620"));
    // User name and password come from the stored connection defaults; the dialog shown at
    // start-up can change them.
    const auto defaults = settings::connectionDefaults();
    connection_->setUserName(defaults.userName);
    connection_->setPassword(defaults.password);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ribbon on top and MDI area below, with no margins; the area's stretch of 1 gives it all
    // remaining height.
    ribbon_ = new widgets::Ribbon(central);
    ribbon_->setObjectName(QStringLiteral("dxRibbon1"));
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    mdi_->setBackground(QColor(0xab, 0xab, 0xab));
    // Activating one window must not take the others out of maximised: each keeps the state
    // the user (or the opener) gave it, also when another one closes, minimises or restores.
    mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    layout->addWidget(ribbon_);
    layout->addWidget(mdi_, 1);
    setCentralWidget(central);
    buildRibbon();
    // Runs after statusLine_ exists, because the notice is posted there.
    noticeUnusableFiles();
    // every grid's menu finds the person of its row by identity number or HN
    grid::provide(
        *this,
        gridtools::RowValueCommand{QStringLiteral("ค้นหาบุคคล"),
                                   QStringLiteral("findPersonOfRow"),
                                   {QStringLiteral("cid"), QStringLiteral("hn"), QStringLiteral("patient_hn")},
                                   [this](const QString& value) { findPerson(value); }});

    // counts from the creation of the window: the dialog comes half a second after start-up
    startTimer_ = new QTimer(this);
    startTimer_->setObjectName(QStringLiteral("Timer1"));
    startTimer_->setInterval(500);
    // A repeating timer. connectAtStart stops it on the first timeout, so it fires once unless
    // openAtStart starts it again.
    connect(startTimer_, &QTimer::timeout, this, [this] { widgets::guarded([this] { connectAtStart(); }, this); });
    startTimer_->start();
}

void Tindex_f::noticeUnusableFiles()
{
    const qsizetype n = catalog_.problems.size();
    // With no problem files, no notice is shown.
    if (n == 0)
        return;
    // The count goes into %1, and clicking the notice opens the list of problem files.
    statusLine_->showNotice(
        QStringLiteral("ไม่ได้ใช้แฟ้มตรวจ %1 แฟ้ม เพราะแฟ้มมีข้อผิดพลาด (คลิกที่นี่เพื่อดูว่าแฟ้มใดและเพราะอะไร)").arg(n),
        [this] { showUnusableFiles(); });
}

void Tindex_f::showUnusableFiles()
{
    // Modal and on the stack: its children are parented to it and go when this method returns.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("unusableFiles"));
    dialog.setWindowTitle(QStringLiteral("แฟ้มตรวจที่ใช้ไม่ได้"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* intro = new QLabel(QStringLiteral("แฟ้มตรวจต่อไปนี้ใช้ไม่ได้ จึงไม่มีปุ่มบนริบบอนและไม่ได้ตรวจในภาพรวม "
                                            "แก้แฟ้มตามเหตุที่บอกไว้ แล้วเปิดโปรแกรมใหม่"),
                             &dialog);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* list = new QPlainTextEdit(&dialog);
    list->setObjectName(QStringLiteral("unusableFilesText"));
    list->setReadOnly(true);
    QStringList lines;
    for (const catalog::FileProblem& p : std::as_const(catalog_.problems))
        lines << p.text();
    // One problem text per file, separated by a blank line.
    list->setPlainText(lines.join(QStringLiteral("\n\n")));
    layout->addWidget(list, 1);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("ปิด"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    // within the screen the main window stands on
    const QSize room = screen() ? screen()->availableSize() * 3 / 4 : QSize(900, 500);
    dialog.resize(QSize(720, 360).boundedTo(room));
    dialog.exec();
}

void Tindex_f::buildRibbon()
{
    // Tab name to ribbon index. Catalogue tabs come first, in layout order, then the two fixed
    // tabs; tabs that are named but not listed are added as buttons need them.
    QHash<QString, int> tabIndex;
    for (const catalog::RibbonTab& t : windows_.tabs)
        tabIndex.insert(t.name, ribbon_->addTab(t.name, t.caption));
    const auto addTab = [&](const char* name, const char* caption) {
        tabIndex.insert(QString::fromLatin1(name),
                        ribbon_->addTab(QString::fromLatin1(name), QString::fromUtf8(caption)));
    };
    addTab(ConnectionTab, "ตั้งค่าการเชื่อมต่อ");
    addTab(OverviewTab, "ภาพรวม");

    // a group (bar) per group name: one button each for the program's windows, the check
    // files of one tab (and group) together
    for (const window_table::Binding& w : windows_.windows) {
        const catalog::RibbonPlace& p = w.place;
        if (p.button.isEmpty())   // opened by name only
            continue;
        if (!tabIndex.contains(p.tab))   // a tab the catalogue names but does not list comes last
            tabIndex.insert(p.tab, ribbon_->addTab(p.tab, p.tab));
        const int tab = tabIndex.value(p.tab);
        // The group is looked up by name within the tab and created the first time, so windows
        // that share a tab and group land in one bar.
        QWidget* group = ribbon_->group(tab, p.group);
        if (!group)
            group = ribbon_->addGroup(tab, p.group, p.groupCaption);
        // Any size other than Large gives a small button.
        const Size size = p.size == catalog::ButtonSize::Large ? Size::Large : Size::Small;
        // The class name is captured by value, so each button keeps its own name.
        ribbon_->addButton(group, p.button, p.caption, size, [this, cls = w.className] { openWindow(cls); });
    }
    QWidget* group = ribbon_->addGroup(tabIndex.value(QString::fromLatin1(ConnectionTab)),
                                       QStringLiteral("dxBarManager1Bar2"), QStringLiteral("       Connection"));
    ribbon_->addButton(group, QStringLiteral("dxBarButton2"), QStringLiteral("ตั้งค่าการเชื่อมต่อ"), Size::Small,
                       [this] { showConnectionDialog(); });
    group = ribbon_->addGroup(tabIndex.value(QString::fromLatin1(OverviewTab)), QStringLiteral("dxBarManager1Bar14"),
                              QString());
    ribbon_->addButton(group, QStringLiteral("dxBarLargeButton7"), QStringLiteral("ภาพรวมคุณภาพข้อมูล"), Size::Large,
                       [this] { openWindow(QString::fromLatin1(OverviewWindow)); });
    // one person's problems across the checks: beside the overview, a group of its own
    group =
        ribbon_->addGroup(tabIndex.value(QString::fromLatin1(OverviewTab)), QStringLiteral("findPersonBar"), QString());
    ribbon_->addButton(group, QStringLiteral("findPersonButton"), QStringLiteral("ค้นหาบุคคล"), Size::Large,
                       [this] { openWindow(QString::fromLatin1(PersonWindow)); });
    buildWindowTab();
    // Falls back to the first tab when the start tab is not among the ones added. The window tab
    // from buildWindowTab is not in tabIndex and so can never be chosen here.
    ribbon_->setCurrentTab(tabIndex.value(QString::fromLatin1(StartTab), 0));
}

void Tindex_f::buildWindowTab()
{
    // Added after every other tab, so it is always last.
    const int tab = ribbon_->addTab(QStringLiteral("windowTab"), QStringLiteral("หน้าต่าง"));
    QWidget* group = ribbon_->addGroup(tab, QStringLiteral("windowArrangeBar"), QString());
    ribbon_->addButton(group, QStringLiteral("tileButton"), QStringLiteral("เรียงต่อกัน"), Size::Large,
                       [this] { mdi_->tileSubWindows(); });
    ribbon_->addButton(group, QStringLiteral("cascadeButton"), QStringLiteral("ซ้อนกัน"), Size::Large,
                       [this] { mdi_->cascadeSubWindows(); });
    group = ribbon_->addGroup(tab, QStringLiteral("windowListBar"), QString());
    QToolButton* list =
        ribbon_->addButton(group, QStringLiteral("windowListButton"), QStringLiteral("หน้าต่างที่เปิดอยู่"), Size::Large, {});
    auto* menu = new QMenu(list);
    menu->setObjectName(QStringLiteral("windowListMenu"));
    list->setMenu(menu);
    list->setPopupMode(QToolButton::InstantPopup);
    // made as it opens: every window open now, the one in front in bold
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Rebuilt on each opening. clear() deletes the previous actions together with their
        // connections.
        menu->clear();
        const QList<QMdiSubWindow*> subs = mdi_->subWindowList(QMdiArea::CreationOrder);
        if (subs.isEmpty())
            menu->addAction(QStringLiteral("ไม่มีหน้าต่างที่เปิดอยู่"))->setEnabled(false);
        for (QMdiSubWindow* sub : subs) {
            QString caption = sub->windowTitle().trimmed();
            if (sub->isMinimized())
                caption += QStringLiteral(" (ย่ออยู่)");
            QAction* a = menu->addAction(caption);
            // Bold only for the active window, and only when it is not minimised.
            if (sub == mdi_->activeSubWindow() && !sub->isMinimized()) {
                QFont bold = a->font();
                bold.setBold(true);
                a->setFont(bold);
            }
            // A QPointer, so a window that closed while the menu was open is skipped instead of
            // being touched.
            connect(a, &QAction::triggered, this, [this, target = QPointer<QMdiSubWindow>(sub)] {
                if (target)
                    bringToFront(target);
            });
        }
    });
}

void Tindex_f::bringToFront(QMdiSubWindow* sub)
{
    if (sub->isMinimized()) {
        // Restored first, then pulled back inside the area, because the restored geometry may lie
        // partly outside the viewport.
        sub->showNormal();
        keepInside(sub);
    }
    sub->show();
    mdi_->setActiveSubWindow(sub);
    sub->raise();
}

Tindex_f::~Tindex_f()
{
    // the report windows' queries go before the connection that they use
    delete mdi_;
    mdi_ = nullptr;
    delete connection_;
    connection_ = nullptr;
}

void Tindex_f::setHistoryStore(std::unique_ptr<history::Store> store)
{
    // Takes ownership. An earlier store is destroyed when it is replaced.
    history_ = std::move(store);
    panes::provideStore(*this, history_.get());   // every check window inside finds it
}

void Tindex_f::frontToOpenWindow()
{
    if (!mdi_)
        return;
    // the area hands the front to the next window in its order, a minimised tile among them
    const QMdiSubWindow* active = mdi_->activeSubWindow();
    // Nothing to do when the front window is still usable.
    if (active && !active->isMinimized())
        return;
    // Walks from the most recently activated window back, and gives the front to the first one
    // that is visible and not minimised. If every window is minimised, nothing changes.
    const QList<QMdiSubWindow*> history = mdi_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (!(*it)->isMinimized() && (*it)->isVisible()) {
            mdi_->setActiveSubWindow(*it);
            (*it)->raise();
            return;
        }
}

QSize Tindex_f::normalFrameSize(widgets::Form* form, QMdiSubWindow* sub) const
{
    // A window that gives its own client area keeps it; the others take two thirds of the area.
    QSize client = form->testAttribute(Qt::WA_Resized)
        ? form->size()
        : QSize(mdi_->viewport()->width() * 2 / 3, mdi_->viewport()->height() * 2 / 3).expandedTo(QSize(640, 400));
    const QMargins frame = sub->contentsMargins();   // the title bar and the borders
    // Frame margins are added so that the client area, not the whole frame, has the computed size.
    return client + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void Tindex_f::keepInside(QMdiSubWindow* sub) const
{
    const QRect area = mdi_->viewport()->rect();
    // An empty viewport, for example before layout, leaves the window as it is.
    if (area.isEmpty())
        return;
    QRect r = sub->geometry();
    // Size is clamped to the area first, then position. Example: area width 1000 (right edge 999),
    // window width 400 at left 800 gives clamp(800, 0, 600), so left becomes 600.
    r.setSize(r.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    if (r != sub->geometry())
        sub->setGeometry(r);
}

widgets::Form* Tindex_f::makeWindow(const QString& className)
{
    // Layout bindings are tried first, so a binding wins over the trend prefix and the fixed
    // window names.
    if (const window_table::Binding* w = windows_.find(className))
        return w->make(*connection_);
    // Without a history store, a trend name falls through and ends in the "not found" error.
    if (className.startsWith(QLatin1String(TrendWindow)) && history_) {
        // one check's counts at this clinic, as the store has them now
        const QString check = className.mid(qstrlen(TrendWindow));
        // Null for a check missing from the catalogue; the title then falls back to the bare check
        // name.
        const catalog::Check* c = catalog_.find(check);
        history::Filter f;
        f.check = check;
        f.clinic = history::clinicName(*connection_);
        QList<history::Run> runs;
        try {
            runs = history_->read(f);
        } catch (const history::StoreError& e) {
            // Rethrown as std::runtime_error with the store's message, so the caller meets only
            // that exception type here.
            throw std::runtime_error(e.message().toStdString());
        }
        return new Ttrend_f(c ? c->report.title : check, f.clinic, runs);
    }
    if (className == QLatin1String(PersonWindow))
        return makePersonWindow();
    if (className == QLatin1String(OverviewWindow)) {
        QList<OverviewRow> rows;
        for (const catalog::Check& c : catalog_.checks) {
            // One overview row per check, in catalogue order, carrying the caption of its tab and
            // button and its window class.
            const window_table::Binding* w = windows_.windowOf(c.name);
            rows << OverviewRow{c.report, windows_.tabCaption(w->place.tab), w->place.caption, w->className,
                                c.explanation};
        }
        QStringList unusable;
        for (const catalog::FileProblem& p : catalog_.problems)
            unusable << p.text();
        auto* overview = new Toverview_f(*connection_, rows, unusable, history_.get());
        // The second argument is ignored. Going through openWindow with the trend name reuses an
        // open trend window of that check.
        connect(overview, &Toverview_f::chartRequested, this, [this](const QString& check, const QString&) {
            widgets::guarded([this, check] { openWindow(QLatin1String(TrendWindow) + check); }, this);
        });
        // a check counted over a range opens showing exactly the rows it counted
        connect(overview, &Toverview_f::openRequested, this,
                [this](const QString& cls, const QDate& first, const QDate& last) {
                    // The prepare lambda captures the dates by reference; this is sound because
                    // openWindow calls it before it returns.
                    if (first.isValid() && last.isValid())
                        openWindow(cls, {}, true, [&](widgets::Form& f) { f.showRange(first, last); });
                    else
                        openWindow(cls);
                });
        return overview;
    }
    throw std::runtime_error(QStringLiteral("Class %1 not found").arg(className).toStdString());
}

widgets::Form* Tindex_f::makePersonWindow()
{
    QList<report::ReportDef> faults;   // what can be a person's problem: checks that list faults
    // Only checks that list faults and name a record key can hold a person's problem.
    for (const catalog::Check& c : catalog_.checks)
        if (c.report.listsFaults && !c.report.recordKey.isEmpty())
            faults << c.report;
    auto* person = new Tfindperson_f(*connection_, faults, history_.get());
    connect(person, &Tfindperson_f::openRequested, this,
            [this](const QString& check, const QString& key, const QStringList& dates) {
                widgets::guarded([&] { openAtRecord(check, key, dates); }, this);
            });
    return person;
}

void Tindex_f::findPerson(const QString& typed)
{
    // Null when the window under that name is not a Tfindperson_f; nothing is then searched.
    auto* person = qobject_cast<Tfindperson_f*>(openWindow(QString::fromLatin1(PersonWindow)));
    if (person)
        person->searchFor(typed);
}

void Tindex_f::openAtRecord(const QString& check, const QString& key, const QStringList& dates)
{
    const window_table::Binding* w = windows_.windowOf(check);
    // An unknown check opens nothing.
    if (!w)
        return;
    // the days the problem was found over, so that its row is among those shown
    std::function<void(widgets::Form&)> showDays;
    // Only exactly two dates set a range, as ISO strings such as "2026-08-02". Any other count
    // opens the window without one, and an unparsable string yields an invalid QDate.
    if (dates.size() == 2)
        showDays = [&](widgets::Form& f) {
            f.showRange(QDate::fromString(dates[0], Qt::ISODate), QDate::fromString(dates[1], Qt::ISODate));
        };
    widgets::Form* form = openWindow(w->className, {}, true, showDays);
    // The record is shown only after the window is open and has taken its range.
    panes::showRecord(*form, check, key);
}

widgets::Form* Tindex_f::openWindow(const QString& className, const QString& caption, bool restore,
                                    const std::function<void(widgets::Form&)>& prepare)
{
    bool built = false;
    // Latin-1 bytes because inherits() takes a C string.
    const QByteArray cls = className.toLatin1();
    widgets::Form* form = nullptr;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        auto* f = qobject_cast<widgets::Form*>(sub->widget());
        // A match is either a real class (inherits) or the formClass name stored when the window
        // was built. Trend names match only the second way. The first match in creation order
        // wins.
        if (!f || !(f->inherits(cls.constData()) || f->property("formClass").toString() == className))
            continue;
        if (!caption.isEmpty() && f->windowTitle() != caption)
            continue;
        form = f;
        break;
    }
    if (!form) {
        form = makeWindow(className);
        // Stored so that the loop above finds this window again under a name that is no class,
        // such as a trend name.
        form->setProperty("formClass", className);
        QMdiSubWindow* sub = mdi_->addSubWindow(form);
        sub->setWindowIcon(blankIcon());   // not the toolkit's logo
        form->setSubWindow(sub);
        sub->resize(normalFrameSize(form, sub));   // the size it comes back to when restored
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this, sub](Qt::WindowStates was, Qt::WindowStates now) {
            // Leaving minimised or maximised for the normal state moves the window back inside the
            // area.
            const Qt::WindowStates sized = Qt::WindowMinimized | Qt::WindowMaximized;
            if ((was & sized) && !(now & sized))   // restored: back inside the area
                keepInside(sub);
            if (now & Qt::WindowMinimized)
                QTimer::singleShot(0, this, [this] { frontToOpenWindow(); });
        });
        connect(sub, &QObject::destroyed, this,
                [this] { QTimer::singleShot(0, this, [this] { frontToOpenWindow(); }); });
        // the show handlers run once the window stands maximised: a long first read shows its
        // note and ยกเลิก over the window
        form->holdShowHandlers();
        sub->showMaximized();
        if (prepare)
            prepare(*form);
        built = true;
        form->releaseShowHandlers();
        if (!caption.isEmpty())
            form->setWindowTitle(caption);
    }
    QMdiSubWindow* sub = form->subWindow();
    if (restore) {
        // Only this path restores a minimised window. Otherwise show() leaves a minimised window
        // minimised, though active.
        bringToFront(sub);
    } else {
        sub->show();
        mdi_->setActiveSubWindow(sub);
        sub->raise();
    }
    if (prepare && !built)
        prepare(*form);
    return form;
}

void Tindex_f::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Spontaneous shows, from the window system, are ignored, and so is every show after the
    // first.
    if (shown_ || e->spontaneous())
        return;
    shown_ = true;
    widgets::guarded([this] { openAtStart(); }, this);
}

void Tindex_f::closeEvent(QCloseEvent* e)
{
    // FormClose: the action is free, and closing the main window ends the program unasked
    e->accept();
}

void Tindex_f::openAtStart()
{
    // If the timer already fired and stopped, it is started again, so connectAtStart runs once
    // more after the start window opens.
    if (!startTimer_->isActive())
        startTimer_->start();
    openWindow(QString::fromLatin1(StartWindow));
}

void Tindex_f::connectAtStart()
{
    // Stopped before the modal dialog, whose event loop would otherwise let the timer fire again
    // and stack more dialogs.
    startTimer_->stop();
    connection_->close();
    if (!connection_->isOpen())
        showConnectionDialog();
}

void Tindex_f::showConnectionDialog()
{
    // Modal and on the stack; it works on the shared connection itself.
    Tconnect_f dialog(*connection_, this);
    dialog.exec();
}
