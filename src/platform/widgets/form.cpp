#include "platform/widgets/form.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/page_control.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QLayout>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QShowEvent>

namespace widgets {

void installFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QStringList thai{QStringLiteral("Loma"),           QStringLiteral("Garuda"),
                           QStringLiteral("Tlwg Typo"),      QStringLiteral("Waree"),
                           QStringLiteral("Noto Sans Thai"), QStringLiteral("Leelawadee UI"),
                           QStringLiteral("DejaVu Sans")};
    for (const char* family : {"MS Sans Serif", "Tahoma", "Segoe UI", "Arial"}) {
        const QString f = QString::fromLatin1(family);
        if (QFont::substitutes(f).isEmpty())
            QFont::insertSubstitutions(f, thai);
    }
}

// Sees the close of the frame before the frame asks the form, so the form can tell a close of
// its frame from a close of the form alone.
class FormCloseFilter : public QObject {
public:
    explicit FormCloseFilter(Form* form) : QObject(form), form_(form) { }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Close && watched == form_->subWindow_)
            form_->frameClosing_ = true;
        return false;
    }

private:
    Form* form_;
};

Form::Form(QWidget* parent) : QWidget(parent)
{
    installFontSubstitutions();
    auto* refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, &Form::runShowHandlersAgain);
}

void Form::runShowHandlersAgain()
{
    for (PageControl* pages : findChildren<PageControl*>())
        if (pages->isVisible())
            pages->runActiveSheetHandler();
    guarded([this] { FormShow(); }, this);
}

Form::~Form() = default;

QMdiSubWindow* Form::subWindow() const
{
    return subWindow_;
}

void Form::setSubWindow(QMdiSubWindow* w)
{
    subWindow_ = w;
    if (w) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->installEventFilter(new FormCloseFilter(this));
    }
}

void Form::setWindowFont(const QString& family, int pixelSize)
{
    installFontSubstitutions();
    QFont f(family);
    f.setPixelSize(pixelSize);
    setFont(f);
}

void Form::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // children (page controls) have had their show events already, as the original order wants
    if (shown_)
        return;
    shown_ = true;
    if (held_) {
        showPending_ = true;
        return;
    }
    firstShowRan_ = true;
    guarded([this] { FormShow(); }, this);
}

void Form::holdShowHandlers()
{
    held_ = true;
}

void Form::releaseShowHandlers()
{
    if (!held_)
        return;
    held_ = false;
    // the layouts of the window at its final size, before a handler places its note
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (subWindow_ && subWindow_->layout())
        subWindow_->layout()->activate();
    if (layout())
        layout()->activate();
    for (PageControl* pages : findChildren<PageControl*>())
        if (pages->isVisible())
            pages->runFirstShowHandler();
    if (showPending_) {
        showPending_ = false;
        firstShowRan_ = true;
        guarded([this] { FormShow(); }, this);
    }
}

void Form::closeEvent(QCloseEvent* e)
{
    const bool fromFrame = frameClosing_;
    frameClosing_ = false;
    CloseAction action = CloseAction::Minimize;
    guarded([&] { FormClose(action); }, this);
    if (!subWindow_) {
        if (action == CloseAction::Free)
            deleteLater();
        e->accept();
        return;
    }
    e->ignore();
    if (action == CloseAction::Minimize) {
        subWindow_->showMinimized();
        return;
    }
    if (fromFrame) {
        e->accept();   // the frame goes on closing and deletes itself with the form
        return;
    }
    // the form alone was closed: close its frame, whose question to the form (still closing)
    // is answered at once
    subWindow_->close();
    frameClosing_ = false;
}

}   // namespace widgets
