#pragma once
#include "platform/db/waiter.h"
#include <QFrame>

class QLabel;
class QPushButton;

namespace widgets {

// The note over a window whose statement runs longer than half a second: what is going on,
// the seconds so far, and ยกเลิก to stop the statement on the server.
class WorkingNote : public QFrame {
    Q_OBJECT
public:
    // What the window waits for: a connection being made, or a statement.
    enum Doing { Running, Connecting };
    explicit WorkingNote(QWidget* host, Doing doing = Running);

    void setElapsed(qint64 ms);
    void setCancelling();   // after ยกเลิก, until the statement has stopped
    void setCancelFailed(const QString& reason);   // the statement goes on; ยกเลิก again

    QPushButton* cancelButton() const { return cancel_; }

signals:
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void place();
    Doing doing_;
    QLabel* text_;
    QPushButton* cancel_;
    QString extra_;
    qint64 seconds_ = -1;
};

// Several statements that make one piece of work for the user (a run of every check): while it
// lives, the working note goes over `host` and counts from its start, so a run of many short
// statements shows the note and ยกเลิก too.
class LongWork {
public:
    explicit LongWork(QWidget* host);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

private:
    bool owner_ = false;
};

// How the windows' connections wait for a statement: it runs on another thread while the
// window waits, as under a modal box: user input goes only to the note, timers of the program
// wait until the statement is done, and the handler goes on after the statement as before.
// Away from the application's thread, or without a QApplication, the statement runs in place.
db::Waiter statementWaiter();

}   // namespace widgets
