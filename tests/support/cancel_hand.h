#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

// The user's hand while the window waits: every 100 ms (from outside the window's event
// loop, which holds the program's timers) it looks for the working note and, once it has
// been shown for `after` ms, clicks its ยกเลิก.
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
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }

    std::atomic<bool> stop_{false};
    QElapsedTimer seen_;
    std::thread thread_;
};

}   // namespace testsupport
