#pragma once
#include "catalog/catalog.h"
#include "checks/window_table.h"
#include "platform/db/waiter.h"
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class QMdiArea;
class QMdiSubWindow;
class QTimer;
namespace db {
class Connection;
}
namespace history {
class Store;
}
namespace widgets {
class Form;
class Ribbon;
class StatusLine;
}   // namespace widgets

// The main window: MDI frame, the ribbon made from the catalogue of checks and the windows
// bound to them, the shared connection and the start-up timer.
class Tindex_f : public QMainWindow {
    Q_OBJECT
public:
    // `waiter`: how the shared connection waits for its statements (the working note).
    // `windows`: the window classes that the opener builds (every other check gets a plain window).
    explicit Tindex_f(db::Waiter waiter, catalog::Catalog checks = catalog::builtIn(),
                      const QList<window_table::Binding>& windows = window_table::builtIn(), QWidget* parent = nullptr);
    ~Tindex_f() override;

    db::Connection& connection() const { return *connection_; }
    QMdiArea* mdiArea() const { return mdi_; }
    widgets::StatusLine* statusLine() const { return statusLine_; }
    const catalog::Catalog& checks() const { return catalog_; }
    const window_table::Layout& windows() const { return windows_; }

    // The child-window opener: finds the open window of that class (and caption, when given),
    // or builds one; a minimised one is restored when `restore`; then shows and activates it.
    // `prepare` runs on a window built now before its first reading (so the reading has what
    // it sets), on an open one once it is in front.
    widgets::Form* openWindow(const QString& className, const QString& caption = QString(), bool restore = true,
                              const std::function<void(widgets::Form&)>& prepare = {});

    // Where the overview keeps every run and reads the earlier ones (none: no history).
    void setHistoryStore(std::unique_ptr<history::Store> store);
    history::Store* historyStore() const { return history_.get(); }

    // One person's problems: opens ค้นหาบุคคล with `typed` (an identity number, an HN or a
    // name) filled in and searched. A grid row's menu offers it by the row's cid or HN.
    void findPerson(const QString& typed);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildRibbon();
    // check files that could not be used: named on the status line, listed when it is clicked
    void noticeUnusableFiles();
    void showUnusableFiles();
    // หน้าต่าง: tile, cascade, and every open window by its caption
    void buildWindowTab();
    // In front and active; restored first when minimised.
    void bringToFront(QMdiSubWindow* sub);
    void openAtStart();
    void connectAtStart();
    void showConnectionDialog();
    widgets::Form* makeWindow(const QString& className);
    widgets::Form* makePersonWindow();
    // The window of a check at one of its records (a problem the person window lists).
    void openAtRecord(const QString& check, const QString& key, const QStringList& dates);
    QSize normalFrameSize(widgets::Form* form, QMdiSubWindow* sub) const;
    void keepInside(QMdiSubWindow* sub) const;
    // After a window closed or was minimised: the front to the last window still open.
    void frontToOpenWindow();

    catalog::Catalog catalog_;
    window_table::Layout windows_;
    std::unique_ptr<history::Store> history_;
    db::Connection* connection_;
    QTimer* startTimer_;
    widgets::Ribbon* ribbon_;
    widgets::StatusLine* statusLine_;
    QMdiArea* mdi_;
    bool shown_ = false;
};
