/*
 * Answers the modal windows a test's code opens, from a timer that scans the top-level widgets
 * every interval. Each newly visible modal dialog or message box goes into handled_, so it is
 * treated only once. Boxes are recorded and clicked shut on the spot. Other dialogs are recorded
 * and then given their action, or rejected, in a zero-delay call. The wait methods spin the event
 * loop so that the timer keeps firing while a test blocks in them.
 */
#include "support/modal_watcher.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QTest>

namespace testsupport {

// Dialogs that are visible now go into handled_ first, so poll never records or closes them.
ModalWatcher::ModalWatcher(int intervalMs) : started_(QDateTime::currentMSecsSinceEpoch())
{
    // windows already open are not ours to touch
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible())
            handled_.append(w);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(intervalMs);
}

ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::setDialogAction(const char* className, DialogAction action)
{
    actions_.append({QByteArray(className), std::move(action)});
}

// handled_ is kept, so a dialog seen before clear() is not recorded again.
void ModalWatcher::clear()
{
    boxes_.clear();
    dialogs_.clear();
}

bool ModalWatcher::waitForBoxes(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return boxes_.size() >= count; }, timeoutMs);
}

bool ModalWatcher::waitForDialogs(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return dialogs_.size() >= count; }, timeoutMs);
}

void ModalWatcher::poll()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible())
            continue;
        // a dialog that a test shows without a modal run is the test's to drive
        if (!dialog->isModal() && !qobject_cast<QMessageBox*>(dialog))
            continue;
        bool seen = false;
        for (const auto& p : handled_)
            seen = seen || p == dialog;
        if (seen)
            continue;
        // handled_ holds guarded pointers, which turn null when their dialog is destroyed; pruning
        // them here stops the list from growing over a long test.
        handled_.removeAll(nullptr);
        handled_.append(dialog);

        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            // When the box's internal label isn't found, the box's own text format is recorded
            // instead.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            boxes_.append(
                {box->windowTitle(), box->text(), box->icon(), label ? label->textFormat() : box->textFormat()});
            if (closeBoxes_) {
                const auto buttons = box->buttons();
                if (!buttons.isEmpty())
                    buttons.first()->click();
                else
                    box->reject();
            }
            continue;
        }
        dialogs_.append({QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle(),
                         QDateTime::currentMSecsSinceEpoch() - started_});
        DialogAction action;
        // Every entry is checked and a later match overwrites an earlier one, so the action set
        // last for the dialog's class or a base class wins.
        for (const auto& a : actions_)
            if (dialog->inherits(a.first.constData()))
                action = a.second;
        QPointer<QDialog> guard(dialog);
        // from the event loop, not from this timer, so that the action may open modal boxes
        QTimer::singleShot(0, this, [guard, action] {
            if (!guard)
                return;
            if (action)
                action(guard);
            else
                guard->reject();
        });
    }
}

}   // namespace testsupport
