#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

// The user's hand while the window waits: every 100 ms (from outside the window's event
// loop, which holds the program's timers) it looks for the working note and, once it has
// been shown for `after` ms, clicks its ยกเลิก through the window system's path.
class CancelHand {
public:
    explicit CancelHand(int afterMs = 800)
        : thread_([this, afterMs] {
              while (!stop_) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                  QMetaObject::invokeMethod(
                      qApp, [this, afterMs] { look(afterMs); }, Qt::QueuedConnection);
              }
          })
    { }
    ~CancelHand()
    {
        stop_ = true;
        thread_.join();
        QCoreApplication::processEvents();
    }

    QString noteText;   // what the note said when the hand clicked
    QWidget* noteHost = nullptr;
    bool clicked = false;
    bool inSight = false;   // ยกเลิก lay inside the main window when clicked
    bool hostMaximized = false;   // the window under the note stood maximised

private:
    void look(int afterMs)
    {
        if (clicked || stop_)
            return;
        for (QWidget* wdg : QApplication::allWidgets()) {
            auto* button = qobject_cast<QPushButton*>(wdg);
            if (!button || button->objectName() != QLatin1String("cancelButton") || !button->isVisible())
                continue;
            if (!seen_.isValid())
                seen_.start();
            if (seen_.elapsed() < afterMs)
                return;
            if (auto* text = button->parentWidget()->findChild<QLabel*>(QStringLiteral("workingNoteText")))
                noteText = text->text();
            noteHost = button->parentWidget()->parentWidget();
            clicked = true;
            // as the platform delivers a real click: to the top-level window, at the button
            QWidget* top = button->window();
            inSight = top->rect().contains(button->mapTo(top, button->rect().center()));
            for (QWidget* w = button; w; w = w->parentWidget())
                if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                    hostMaximized = sub->isMaximized() && sub->geometry() == sub->mdiArea()->viewport()->rect();
                    break;
                }
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
            return;
        }
    }

    std::atomic<bool> stop_{false};
    QElapsedTimer seen_;
    std::thread thread_;
};

}   // namespace testsupport
