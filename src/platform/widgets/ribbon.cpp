#include "platform/widgets/ribbon.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/form.h"
#include "platform/widgets/plain_text.h"
#include <QBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>

namespace widgets {

namespace {
constexpr int RibbonHeight = 127;
constexpr int LargeButtonHeight = 66;
constexpr int SmallButtonHeight = 22;

const char* Style = R"(
widgets--Ribbon { background: #dfe9f5; }
QTabBar::tab { background: transparent; border: 1px solid transparent; padding: 3px 14px; color: #15428b; }
QTabBar::tab:selected { background: #f3f7fc; border: 1px solid #8db2e3; border-bottom-color: #f3f7fc; }
QTabBar::tab:hover:!selected { background: #e8f0fa; }
QStackedWidget#ribbonPages { background: #f3f7fc; border: 1px solid #8db2e3; }
QFrame[ribbonGroup="true"] { background: transparent; border-right: 1px solid #c5d5ea; }
QLabel[ribbonGroupCaption="true"] { color: #3e6aaa; }
QToolButton { background: transparent; border: 1px solid transparent; border-radius: 2px; padding: 1px 3px; }
QToolButton:hover { background: #fde9a8; border-color: #e6c35c; }
QToolButton:pressed { background: #f9c660; border-color: #c29b3c; }
)";
}   // namespace

Ribbon::Ribbon(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(RibbonHeight);
    setStyleSheet(QString::fromLatin1(Style));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPixelSize(12);
    setFont(f);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("ribbonTabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("ribbonPages"));
    layout->addWidget(tabs_);
    layout->addWidget(pages_, 1);
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
}

int Ribbon::addTab(const QString& name, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addStretch(1);
    pages_->addWidget(page);
    const int index = tabs_->addTab(caption);
    tabs_->setTabData(index, name);
    return index;
}

QWidget* Ribbon::addGroup(int tab, const QString& name, const QString& caption)
{
    QWidget* page = pages_->widget(tab);
    auto* group = new QFrame(page);
    group->setObjectName(name);
    group->setProperty("ribbonGroup", true);
    group->setAccessibleName(caption);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(4, 2, 4, 1);
    column->setSpacing(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    column->addLayout(buttons, 1);
    auto* label = new QLabel(caption, group);
    label->setObjectName(name + QStringLiteral("Caption"));
    label->setTextFormat(Qt::PlainText);   // a check file names its tab
    label->setProperty("ribbonGroupCaption", true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    column->addWidget(label);
    auto* row = static_cast<QHBoxLayout*>(page->layout());
    row->insertWidget(row->count() - 1, group);   // before the stretch
    return group;
}

QToolButton* Ribbon::addButton(QWidget* group, const QString& name, const QString& caption, ButtonSize size,
                               std::function<void()> onClick)
{
    auto* button = new QToolButton(group);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(plainToolTip(caption));
    button->setProperty("large", size == ButtonSize::Large);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    if (size == ButtonSize::Large) {
        button->setFixedHeight(LargeButtonHeight);
    } else {
        button->setFixedHeight(SmallButtonHeight);
    }
    auto* column = qobject_cast<QVBoxLayout*>(group->layout());
    auto* buttons = static_cast<QHBoxLayout*>(column->itemAt(0)->layout());
    buttons->addWidget(button, 0, size == ButtonSize::Large ? Qt::AlignVCenter : Qt::AlignTop);
    connect(button, &QToolButton::clicked, this, [this, name, handler = std::move(onClick)] {
        emit buttonClicked(name);
        if (handler)
            guarded(handler, window());
    });
    return button;
}

int Ribbon::tabCount() const
{
    return tabs_->count();
}

QString Ribbon::tabName(int index) const
{
    return tabs_->tabData(index).toString();
}

QString Ribbon::tabCaption(int index) const
{
    return tabs_->tabText(index);
}

int Ribbon::currentTab() const
{
    return tabs_->currentIndex();
}

void Ribbon::setCurrentTab(int index)
{
    tabs_->setCurrentIndex(index);
}

}   // namespace widgets
