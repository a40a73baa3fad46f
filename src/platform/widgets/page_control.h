#pragma once
#include <QTabWidget>
#include <functional>

namespace widgets {

// A page control whose tab sheets have show handlers, run (guarded) each time their
// tab becomes visible, including the active one at the window's first showing — before
// the window's own FormShow.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    // Adds a tab sheet; its object name is `name` (e.g. "TabSheet1").
    int addSheet(const QString& name, const QString& caption, QWidget* page, std::function<void()> onShow = {});
    // A tab sheet that `content` fills; returns the sheet.
    QWidget* addSheetWith(const QString& name, const QString& caption, QWidget* content,
                          std::function<void()> onShow = {});
    void setActiveSheet(int index);   // before the first showing: no handler runs yet
    // Runs the visible sheet's handler again (F5 in the window).
    void runActiveSheetHandler() { runSheetHandler(currentIndex()); }
    // The first showing's handler, when the window held it back (Form::holdShowHandlers).
    void runFirstShowHandler();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void runSheetHandler(int index);
    QList<std::function<void()>> handlers_;   // by page index
    bool started_ = false;
};

}   // namespace widgets
