#include "shell/index_u.h"
#include "platform/db/connection.h"
#include "platform/settings/folders.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/form.h"
#include "platform/widgets/ribbon.h"
#include "shell/connect_u.h"
#include "shell/form_registry.h"
#include <QBoxLayout>
#include <QCloseEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <stdexcept>

Tindex_f* index_f = nullptr;

namespace {
using Size = widgets::Ribbon::ButtonSize;
using Handler = void (Tindex_f::*)();

struct ButtonDef {
    const char* tab;
    const char* group;
    const char* groupCaption;
    const char* name;
    Size size;
    const char* caption;
    Handler handler;
};

struct TabDef {
    const char* name;
    const char* caption;
};

// The tabs in their order on the ribbon; the overview comes after the five others, so their
// order and the start-up tab stay.
const TabDef Tabs[] = {
    {"dxRibbon1Tab1", "ข้อมูลพื้นฐาน"},   {"dxRibbon1Tab3", "งานทันตกรรม"},    {"dxRibbon1Tab4", "งานส่งเสริม"},
    {"dxRibbon1Tab5", "สุ่มเวชระเบียบ"}, {"dxRibbon1Tab2", "ตั้งค่าการเชื่อมต่อ"}, {"dxRibbon1Tab6", "ภาพรวม"},
};
constexpr int StartTab = 3;   // "สุ่มเวชระเบียบ"

// One group (bar) per button; the blanks in the captions widen the large buttons.
const ButtonDef Buttons[] = {
    {"dxRibbon1Tab1", "dxBarManager1Bar1", "person", "dxBarButton1", Size::Small, "ข้อมูลประชากร",
     &Tindex_f::dxBarButton1Click},
    {"dxRibbon1Tab1", "dxBarManager1Bar3", "provider", "dxBarButton3", Size::Small, "ข้อมูลแพทย์/พยาบาล",
     &Tindex_f::dxBarButton3Click},
    {"dxRibbon1Tab1", "dxBarManager1Bar4", "death", "dxBarButton4", Size::Small, "ทะเบียนผู้เสียชีวิต",
     &Tindex_f::dxBarButton4Click},
    {"dxRibbon1Tab1", "dxBarManager1Bar5", "Service Death", "dxBarButton5", Size::Small, "ให้บริการคนตาย",
     &Tindex_f::dxBarButton5Click},
    {"dxRibbon1Tab1", "dxBarManager1Bar6", "Marry status", "dxBarButton6", Size::Small, "สถานภาพพระ",
     &Tindex_f::dxBarButton6Click},
    {"dxRibbon1Tab1", "dxBarManager1Bar11", "pname( person )", "dxBarButton8", Size::Small, "คำนำหน้าไม่ตรงกับเพศ",
     &Tindex_f::dxBarButton8Click},
    {"dxRibbon1Tab3", "dxBarManager1Bar8", "", "dxBarLargeButton2", Size::Large, "   0-2 ปี            ",
     &Tindex_f::dxBarLargeButton2Click},
    {"dxRibbon1Tab3", "dxBarManager1Bar9", "", "dxBarLargeButton3", Size::Large, "    3-5 ปี              ",
     &Tindex_f::dxBarLargeButton3Click},
    {"dxRibbon1Tab3", "dxBarManager1Bar10", "", "dxBarLargeButton4", Size::Large, "  6-12 ปี                 ",
     &Tindex_f::dxBarLargeButton4Click},
    {"dxRibbon1Tab3", "dxBarManager1Bar7", "", "dxBarLargeButton6", Size::Large, "    เด็ก ป.1                       ",
     &Tindex_f::dxBarLargeButton6Click},
    {"dxRibbon1Tab4", "dxBarManager1Bar12", "", "dxBarButton9", Size::Small, "คลอดแต่ยังไม่จำหน่าย",
     &Tindex_f::dxBarButton9Click},
    {"dxRibbon1Tab5", "dxBarManager1Bar13", "", "dxBarButton11", Size::Small, "OPD Card ",
     &Tindex_f::dxBarButton11Click},
    {"dxRibbon1Tab2", "dxBarManager1Bar2", "       Connection", "dxBarButton2", Size::Small, "ตั้งค่าการเชื่อมต่อ",
     &Tindex_f::dxBarButton2Click},
    {"dxRibbon1Tab6", "dxBarManager1Bar14", "", "dxBarLargeButton7", Size::Large, "ภาพรวมคุณภาพข้อมูล",
     &Tindex_f::dxBarLargeButton7Click},
};
QIcon blankIcon()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    return QIcon(p);
}
}   // namespace

Tindex_f::Tindex_f(QWidget* parent) : QMainWindow(parent)
{
    index_f = this;
    setObjectName(QStringLiteral("index_f"));
    setWindowTitle(QStringLiteral("i MIDRAS RUVO 4.0"));
    setLayoutDirection(Qt::LeftToRight);
    widgets::installFontSubstitutions();
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(16);
    setFont(f);
    resize(767, 522);
    setWindowState(Qt::WindowMaximized);

    MyConnection1 = new db::Connection(this);
    MyConnection1->setObjectName(QStringLiteral("MyConnection1"));
    MyConnection1->setCharset(QStringLiteral("tis620"));
    const auto defaults = settings::connectionDefaults();
    MyConnection1->setUserName(defaults.userName);
    MyConnection1->setPassword(defaults.password);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dxRibbon1 = new widgets::Ribbon(central);
    dxRibbon1->setObjectName(QStringLiteral("dxRibbon1"));
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("mdiArea"));
    mdi_->setBackground(QColor(0xab, 0xab, 0xab));
    // Activating one window must not take the others out of maximised: each keeps the state
    // the user (or the opener) gave it, also when another one closes, minimises or restores.
    mdi_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    layout->addWidget(dxRibbon1);
    layout->addWidget(mdi_, 1);
    setCentralWidget(central);

    QHash<QString, int> tabIndex;
    for (const TabDef& t : Tabs)
        tabIndex.insert(QString::fromLatin1(t.name),
                        dxRibbon1->addTab(QString::fromLatin1(t.name), QString::fromUtf8(t.caption)));
    for (const ButtonDef& b : Buttons) {
        QWidget* group = dxRibbon1->addGroup(tabIndex.value(QString::fromLatin1(b.tab)), QString::fromLatin1(b.group),
                                             QString::fromUtf8(b.groupCaption));
        dxRibbon1->addButton(group, QString::fromLatin1(b.name), QString::fromUtf8(b.caption), b.size,
                             [this, h = b.handler] { (this->*h)(); });
    }
    dxRibbon1->setCurrentTab(StartTab);

    // counts from the creation of the window: the dialog comes half a second after start-up
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { widgets::guarded([this] { Timer1Timer(); }, this); });
    Timer1->start();
}

Tindex_f::~Tindex_f()
{
    // the report windows' queries go before the connection that they use
    delete mdi_;
    mdi_ = nullptr;
    delete MyConnection1;
    MyConnection1 = nullptr;
    if (index_f == this)
        index_f = nullptr;
}

QSize Tindex_f::normalFrameSize(widgets::Form* form, QMdiSubWindow* sub) const
{
    // A window that gives its own client area keeps it; the others take two thirds of the area.
    QSize client = form->testAttribute(Qt::WA_Resized)
        ? form->size()
        : QSize(mdi_->viewport()->width() * 2 / 3, mdi_->viewport()->height() * 2 / 3).expandedTo(QSize(640, 400));
    const QMargins frame = sub->contentsMargins();   // the title bar and the borders
    return client + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

void Tindex_f::keepInside(QMdiSubWindow* sub) const
{
    const QRect area = mdi_->viewport()->rect();
    if (area.isEmpty())
        return;
    QRect r = sub->geometry();
    r.setSize(r.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    if (r != sub->geometry())
        sub->setGeometry(r);
}

widgets::Form* Tindex_f::OpenChild(const QString& className, const QString& caption, bool restore)
{
    const QByteArray cls = className.toLatin1();
    widgets::Form* form = nullptr;
    for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        auto* f = qobject_cast<widgets::Form*>(sub->widget());
        if (!f || !(f->inherits(cls.constData()) || f->property("formClass").toString() == className))
            continue;
        if (!caption.isEmpty() && f->windowTitle() != caption)
            continue;
        form = f;
        break;
    }
    if (!form) {
        const shell::FormFactory factory = shell::formFactory(className);
        if (!factory)
            throw std::runtime_error(QStringLiteral("Class %1 not found").arg(className).toStdString());
        form = factory(*MyConnection1);
        form->setProperty("formClass", className);
        QMdiSubWindow* sub = mdi_->addSubWindow(form);
        sub->setWindowIcon(blankIcon());   // not the toolkit's logo
        form->setSubWindow(sub);
        sub->resize(normalFrameSize(form, sub));   // the size it comes back to when restored
        connect(sub, &QMdiSubWindow::windowStateChanged, this, [this, sub](Qt::WindowStates was, Qt::WindowStates now) {
            const Qt::WindowStates sized = Qt::WindowMinimized | Qt::WindowMaximized;
            if ((was & sized) && !(now & sized))   // restored: back inside the area
                keepInside(sub);
        });
        sub->showMaximized();   // the window's show handler runs here
        if (!caption.isEmpty())
            form->setWindowTitle(caption);
    }
    QMdiSubWindow* sub = form->subWindow();
    if (restore && sub->isMinimized()) {
        sub->showNormal();
        keepInside(sub);
    }
    sub->show();
    mdi_->setActiveSubWindow(sub);
    sub->raise();
    return form;
}

widgets::Form* Tindex_f::OpenChild(const QString& className, const QString& caption)
{
    return OpenChild(className, caption, true);
}

void Tindex_f::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (shown_ || e->spontaneous())
        return;
    shown_ = true;
    widgets::guarded([this] { FormShow(); }, this);
}

void Tindex_f::closeEvent(QCloseEvent* e)
{
    // FormClose: the action is free, and closing the main window ends the program unasked
    e->accept();
}

void Tindex_f::FormShow()
{
    if (!Timer1->isActive())
        Timer1->start();
    dxBarButton11Click();
}

void Tindex_f::Timer1Timer()
{
    Timer1->stop();
    MyConnection1->close();
    if (!MyConnection1->isOpen())
        dxBarButton2Click();
}

void Tindex_f::dxBarButton2Click()
{
    Tconnect_f dialog(*MyConnection1, this);
    dialog.exec();
}

void Tindex_f::dxBarButton1Click()
{
    OpenChild(QStringLiteral("Tperson_f"), QString());
}
void Tindex_f::dxBarButton3Click()
{
    OpenChild(QStringLiteral("Tprovider_f"), QString());
}
void Tindex_f::dxBarButton4Click()
{
    OpenChild(QStringLiteral("Tdeath_f"), QString());
}
void Tindex_f::dxBarButton5Click()
{
    OpenChild(QStringLiteral("Tservicedeath_f"), QString());
}
void Tindex_f::dxBarButton6Click()
{
    OpenChild(QStringLiteral("Tmarry_person"), QString());
}
void Tindex_f::dxBarButton8Click()
{
    OpenChild(QStringLiteral("Tpersonpname_f"), QString());
}
void Tindex_f::dxBarButton9Click()
{
    OpenChild(QStringLiteral("Tlabornotmap_f"), QString());
}
void Tindex_f::dxBarButton11Click()
{
    OpenChild(QStringLiteral("Topdaudit_f"), QString());
}
void Tindex_f::dxBarLargeButton2Click()
{
    OpenChild(QStringLiteral("Tdental02age_f"), QString());
}
void Tindex_f::dxBarLargeButton3Click()
{
    OpenChild(QStringLiteral("Tdentalage35_f"), QString());
}
void Tindex_f::dxBarLargeButton4Click()
{
    OpenChild(QStringLiteral("Tdentalage612_f"), QString());
}
void Tindex_f::dxBarLargeButton6Click()
{
    OpenChild(QStringLiteral("Tdentalagep1_f"), QString());
}
void Tindex_f::dxBarLargeButton7Click()
{
    OpenChild(QStringLiteral("Toverview_f"), QString());
}
