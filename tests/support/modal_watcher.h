#pragma once
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QDialog;

namespace testsupport {

// Drives modal windows from a timer, for tests that press a button which opens one.
//
//   testsupport::ModalWatcher watcher;           // starts watching at once
//   button->click();                              // an error box pops up and is closed
//   ASSERT_EQ(watcher.boxes().size(), 1);
//   EXPECT_EQ(watcher.boxes()[0].icon, QMessageBox::Critical);
//
// Every visible QMessageBox is recorded (title, text, icon) and closed with its first button
// (OK). Every other visible modal QDialog (one run by exec()) is recorded and, when an action is set for its class (the
// QMetaObject class name or a base class), the action runs on it once, from the event loop (so
// it may itself open modal boxes, which are closed in turn); without an action the dialog is
// rejected. Only windows that appear while the watcher lives are touched; dialogs shown without
// a modal run (show()) are left to the test.
class ModalWatcher : public QObject {
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;   // how the box's label reads the text
    };
    struct Dialog {
        QString className;
        QString title;
        qint64 msecsSinceStart = 0;   // when it was seen, from the watcher's creation
    };
    using DialogAction = std::function<void(QDialog*)>;

    explicit ModalWatcher(int intervalMs = 10);
    ~ModalWatcher() override;

    void setDialogAction(const char* className, DialogAction action);
    // When off, message boxes are recorded but left open (default on).
    void setCloseBoxes(bool close) { closeBoxes_ = close; }

    const QList<Box>& boxes() const { return boxes_; }
    const QList<Dialog>& dialogs() const { return dialogs_; }
    void clear();

    // Processes events until `count` boxes (or dialogs) were seen or the time is up. The wait
    // ends as soon as they are there: the time only bounds a test that fails, so it is long
    // enough for a busy machine.
    bool waitForBoxes(int count, int timeoutMs = 60000);
    bool waitForDialogs(int count, int timeoutMs = 60000);

private:
    void poll();

    QTimer timer_;
    qint64 started_;
    bool closeBoxes_ = true;
    QList<Box> boxes_;
    QList<Dialog> dialogs_;
    QList<QPair<QByteArray, DialogAction>> actions_;
    QList<QPointer<QWidget>> handled_;
};

}   // namespace testsupport
