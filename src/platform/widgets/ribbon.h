#pragma once
#include <QWidget>
#include <functional>

class QStackedWidget;
class QTabBar;
class QToolButton;

namespace widgets {

// A small ribbon: tabs, groups with their caption under them, and small or large text buttons
// whose tooltip is their caption. Every click handler runs guarded (the default error box).
// Tab pages, groups and buttons carry the object names given, so they can be found by name.
class Ribbon : public QWidget {
    Q_OBJECT
public:
    enum class ButtonSize { Small, Large };

    explicit Ribbon(QWidget* parent = nullptr);

    int addTab(const QString& name, const QString& caption);   // returns the tab index
    QWidget* addGroup(int tab, const QString& name, const QString& caption);
    QToolButton* addButton(QWidget* group, const QString& name, const QString& caption, ButtonSize size,
                           std::function<void()> onClick);

    int tabCount() const;
    QString tabName(int index) const;
    QString tabCaption(int index) const;
    int currentTab() const;
    void setCurrentTab(int index);
    QTabBar* tabBar() const { return tabs_; }

signals:
    void buttonClicked(const QString& name);

private:
    QTabBar* tabs_;
    QStackedWidget* pages_;
};

}   // namespace widgets
