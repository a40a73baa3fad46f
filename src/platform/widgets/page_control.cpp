#include "platform/widgets/page_control.h"
#include "platform/widgets/error_box.h"
#include "platform/widgets/form.h"
#include <QShowEvent>
#include <QVBoxLayout>

namespace widgets {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        // before the first showing the window's own show runs the active sheet's handler
        if (started_ && isVisible())
            runSheetHandler(index);
    });
}

int PageControl::addSheet(const QString& name, const QString& caption, QWidget* page, std::function<void()> onShow)
{
    page->setObjectName(name);
    const int index = addTab(page, caption);
    handlers_.insert(index, std::move(onShow));
    return index;
}

QWidget* PageControl::addSheetWith(const QString& name, const QString& caption, QWidget* content,
                                   std::function<void()> onShow)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    addSheet(name, caption, page, std::move(onShow));
    return page;
}

void PageControl::setActiveSheet(int index)
{
    setCurrentIndex(index);
}

void PageControl::showEvent(QShowEvent* e)
{
    QTabWidget::showEvent(e);
    // later showings (a restored window) run nothing: only a change of sheet does
    if (started_)
        return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* form = qobject_cast<Form*>(w)) {
            if (form->showHandlersHeld())
                return;   // the window runs it once it stands at its size
            break;
        }
    runFirstShowHandler();
}

void PageControl::runFirstShowHandler()
{
    if (started_)
        return;
    started_ = true;
    runSheetHandler(currentIndex());
}

void PageControl::runSheetHandler(int index)
{
    if (index < 0 || index >= handlers_.size() || !handlers_[index])
        return;
    const auto handler = handlers_[index];
    guarded(handler, window());
}

}   // namespace widgets
