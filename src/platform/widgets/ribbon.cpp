/*
 * Builds a ribbon from a tab bar over a stack of pages, each page wrapped in a RibbonScroller that
 * slides it sideways when it is wider than the ribbon. addTab gives each page a row layout ending
 * in a stretch, and stores the page's name as the tab's data; page() uses that name to find the
 * page again. addGroup inserts captioned frames before that stretch. addButton places buttons in a
 * group's grid at a position kept as properties on the group.
 */
#include "platform/widgets/ribbon.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/form.h"
#include "platform/widgets/plain_text.h"
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace widgets {

namespace {
// Pixel sizes used below; SmallButtonsAColumn is how many small buttons stack before addButton
// opens the next grid column.
constexpr int RibbonHeight = 127;
constexpr int LargeButtonHeight = 66;
constexpr int SmallButtonHeight = 22;
constexpr int SmallButtonsAColumn = 3;
constexpr int ArrowWidth = 16;

// Set once on the Ribbon, so it reaches all its children. Its property selectors match the dynamic
// properties set in this file, so renaming one side alone loses that style.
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
QToolButton[ribbonArrow="true"] { background: #e4ecf7; border: 1px solid #8db2e3; border-radius: 0; padding: 0; }
QToolButton[ribbonArrow="true"]:hover { background: #fde9a8; border-color: #e6c35c; }
)";

// Where a group's next button goes: row and column of its grid.
constexpr const char* NextRow = "ribbonNextRow";
// Neither property exists on a new group, and toInt() of an invalid variant is 0, so the first
// button goes to row 0, column 0.
constexpr const char* NextColumn = "ribbonNextColumn";

QToolButton* arrow(QWidget* parent, const char* name, Qt::ArrowType type)
{
    auto* a = new QToolButton(parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("ribbonArrow", true);
    a->setArrowType(type);
    a->setFocusPolicy(Qt::NoFocus);
    a->setAutoRepeat(true);   // held down, it goes on scrolling
    a->setToolTip(type == Qt::LeftArrow ? QStringLiteral("เลื่อนไปทางซ้าย") : QStringLiteral("เลื่อนไปทางขวา"));
    a->hide();
    return a;
}
}   // namespace

RibbonScroller::RibbonScroller(QWidget* page, QWidget* parent) : QWidget(parent), page_(page)
{
    setObjectName(page->objectName() + QStringLiteral("Scroller"));
    setProperty("ribbonScroller", true);
    page_->setParent(this);
    page_->installEventFilter(this);
    left_ = arrow(this, "ribbonScrollLeft", Qt::LeftArrow);
    right_ = arrow(this, "ribbonScrollRight", Qt::RightArrow);
    // a step of most of what is seen: what was at one edge stays in sight at the other
    connect(left_, &QToolButton::clicked, this, [this] { scrollBy(-std::max(width() * 2 / 3, 40)); });
    // E.g. a scroller 300 pixels wide steps 200, and one 45 wide steps 40, the floor. place()
    // clamps the offset, so a step past an end stops there.
    connect(right_, &QToolButton::clicked, this, [this] { scrollBy(std::max(width() * 2 / 3, 40)); });
}

QSize RibbonScroller::sizeHint() const
{
    return page_->sizeHint();
}

// With ArrowWidth 16 that is 64 pixels: both arrows and 32 pixels of the page between them.
QSize RibbonScroller::minimumSizeHint() const
{
    // as narrow as its two arrows and a little of the page: the rest scrolls
    return {4 * ArrowWidth, page_->minimumSizeHint().height()};
}

// Cuts off the strip under each arrow that is not hidden; with both showing on a scroller 300
// wide, the clear part runs from x 16 to x 283.
QRect RibbonScroller::clearArea() const
{
    QRect r = rect();
    if (!left_->isHidden())
        r.setLeft(left_->geometry().right() + 1);
    if (!right_->isHidden())
        r.setRight(right_->geometry().left() - 1);
    return r;
}

void RibbonScroller::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    place();
}

void RibbonScroller::wheelEvent(QWheelEvent* e)
{
    const QPoint d = e->angleDelta();
    const int delta = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
    // With no movement, or a page no wider than the scroller, the event goes to the base class,
    // which passes it on to the parent.
    if (delta == 0 || page_->width() <= width()) {
        QWidget::wheelEvent(e);
        return;
    }
    // Half the delta: one usual notch of -120 (rolled towards the user) adds 60 to the offset and
    // brings more of the right of the page into view.
    scrollBy(-delta / 2);
    e->accept();
}

bool RibbonScroller::eventFilter(QObject* watched, QEvent* e)
{
    // a button or group added, or a caption changed: the page's width is another
    if (watched == page_ && e->type() == QEvent::LayoutRequest) {
        // updateGeometry makes the ribbon's layout read the new size hints again; place() gives
        // the page its new width at once.
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, e);
}

void RibbonScroller::scrollBy(int dx)
{
    offset_ += dx;
    place();
}

void RibbonScroller::place()
{
    // The page is never narrower than the scroller nor than its minimum hint. E.g. with a scroller
    // 300 wide and a page minimum of 500, the offset stays within 0 to 200: at 0 only the right
    // arrow shows, at 200 only the left. A page of minimum 250 is stretched to 300 and neither
    // arrow shows.
    const int pageWidth = std::max(width(), page_->minimumSizeHint().width());
    offset_ = std::clamp(offset_, 0, pageWidth - width());
    page_->setGeometry(-offset_, 0, pageWidth, height());
    left_->setGeometry(0, 0, ArrowWidth, height());
    right_->setGeometry(width() - ArrowWidth, 0, ArrowWidth, height());
    left_->setVisible(offset_ > 0);
    right_->setVisible(offset_ < pageWidth - width());
    left_->raise();
    right_->raise();
}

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
    // many tabs of check files: the bar scrolls rather than widen the window
    tabs_->setUsesScrollButtons(true);
    tabs_->setElideMode(Qt::ElideNone);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("ribbonPages"));
    layout->addWidget(tabs_);
    layout->addWidget(pages_, 1);
    // The page shown follows the tab by index; addTab adds a tab and a page together, which keeps
    // the two indices equal.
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
    pages_->addWidget(new RibbonScroller(page, pages_));
    const int index = tabs_->addTab(caption);
    tabs_->setTabData(index, name);
    return index;
}

QWidget* Ribbon::page(int tab) const
{
    auto* scroller = qobject_cast<RibbonScroller*>(pages_->widget(tab));
    return scroller ? scroller->findChild<QWidget*>(tabName(tab), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* Ribbon::addGroup(int tab, const QString& name, const QString& caption)
{
    QWidget* p = page(tab);
    auto* group = new QFrame(p);
    group->setObjectName(name);
    group->setProperty("ribbonGroup", true);
    group->setAccessibleName(caption);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(4, 2, 4, 1);
    column->setSpacing(1);
    auto* buttons = new QGridLayout;
    buttons->setHorizontalSpacing(2);
    buttons->setVerticalSpacing(1);
    column->addLayout(buttons);
    column->addStretch(1);
    auto* label = new QLabel(caption, group);
    label->setObjectName(name + QStringLiteral("Caption"));
    label->setTextFormat(Qt::PlainText);   // a check file names its tab
    label->setProperty("ribbonGroupCaption", true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    column->addWidget(label);
    auto* row = static_cast<QHBoxLayout*>(p->layout());
    row->insertWidget(row->count() - 1, group);   // before the stretch
    return group;
}

QWidget* Ribbon::group(int tab, const QString& name) const
{
    QWidget* p = page(tab);
    return p ? p->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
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
    button->setFixedHeight(size == ButtonSize::Large ? LargeButtonHeight : SmallButtonHeight);

    // small buttons fill a column of three from the top; a large one takes a column of its own
    auto* column = qobject_cast<QVBoxLayout*>(group->layout());
    auto* buttons = static_cast<QGridLayout*>(column->itemAt(0)->layout());
    // E.g. two small buttons then a large one. The small ones take (0,0) and (1,0), leaving row 2,
    // column 0. The large one sees a row above 0, moves to column 1, spans rows 0 to 2 there, and
    // leaves the next button at row 0, column 2.
    int row = group->property(NextRow).toInt();
    int col = group->property(NextColumn).toInt();
    if (size == ButtonSize::Large) {
        if (row > 0)
            ++col;
        buttons->addWidget(button, 0, col, SmallButtonsAColumn, 1, Qt::AlignLeft | Qt::AlignVCenter);
        row = 0;
        ++col;
    } else {
        buttons->addWidget(button, row, col, Qt::AlignLeft | Qt::AlignTop);
        if (++row == SmallButtonsAColumn) {
            row = 0;
            ++col;
        }
    }
    group->setProperty(NextRow, row);
    group->setProperty(NextColumn, col);

    // buttonClicked is emitted on every click, before the handler and even without one; a
    // handler's exception shows in the error box over the ribbon's window.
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
