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
//
// A group stands its small buttons in columns of three and a large one in a column of its own,
// so a tab of many checks stays narrow. A tab still wider than the ribbon scrolls: arrows at its
// ends (and the mouse wheel) move it. The ribbon never asks for more width than its tab bar's
// scroll buttons and those arrows.
class Ribbon : public QWidget {
    Q_OBJECT
public:
    enum class ButtonSize { Small, Large };

    explicit Ribbon(QWidget* parent = nullptr);

    int addTab(const QString& name, const QString& caption);   // returns the tab index
    QWidget* addGroup(int tab, const QString& name, const QString& caption);
    // The group of that object name on the tab; nullptr when the tab has none.
    QWidget* group(int tab, const QString& name) const;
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
    QWidget* page(int tab) const;

    QTabBar* tabs_;
    QStackedWidget* pages_;
};

// Where a tab's page is shown: the page moved sideways within it, with an arrow at each end
// while part of the page lies beyond that end.
class RibbonScroller : public QWidget {
    Q_OBJECT
public:
    RibbonScroller(QWidget* page, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The part of the scroller where the page can be seen and clicked (not under an arrow).
    QRect clearArea() const;
    QToolButton* leftArrow() const { return left_; }
    QToolButton* rightArrow() const { return right_; }
    int offset() const { return offset_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void scrollBy(int dx);
    void place();

    QWidget* page_;
    QToolButton* left_;
    QToolButton* right_;
    int offset_ = 0;
};

}   // namespace widgets
