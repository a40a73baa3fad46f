#include "platform/widgets/working_note.h"
#include "platform/db/connection.h"
#include "platform/db/db_error.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWindow>
#include <exception>
#include <thread>

namespace widgets {
namespace {

// Objects of a wait (its timers and its note) carry this property, so that a wait inside
// another lets them through.
const char* const WaitPart = "statementWait";

bool partOfWait(QObject* o)
{
    for (; o; o = o->parent())
        if (o->property(WaitPart).toBool())
            return true;
    return false;
}

// Whether input the platform hands to a top-level window (before the window passes it on to
// the widget under the pointer, or with the keyboard focus) is meant for a note.
bool forWait(QObject* o, QEvent* e)
{
    if (partOfWait(o))
        return true;
    auto* window = qobject_cast<QWindow*>(o);
    if (!window)
        return false;
    QWidget* top = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) {
            top = w;
            break;
        }
    if (!top)
        return false;
    QPoint at;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        at = static_cast<QMouseEvent*>(e)->position().toPoint();
        break;
    case QEvent::Wheel:
        at = static_cast<QWheelEvent*>(e)->position().toPoint();
        break;
    case QEvent::ContextMenu:
        at = static_cast<QContextMenuEvent*>(e)->pos();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == top && partOfWait(focus);
    }
    default:
        return false;
    }
    QWidget* under = top->childAt(at);
    return under && partOfWait(under);
}

bool within(const QObject* o, const QObject* outer)
{
    for (; o; o = o->parent())
        if (o == outer)
            return true;
    return false;
}

// Holds user input (but for the notes) and the program's timers while a statement runs; the
// timers that fell due are delivered when it is done. A window of the statement (`origin`,
// `host` and what holds them) that is to be deleted meanwhile is deleted when it is done, and
// `goingAway` is called: the worker and the code waiting for it still use it.
class Hold : public QObject {
public:
    Hold(QObject* origin, QWidget* host, std::function<void()> goingAway)
        : origin_(origin), host_(host), goingAway_(std::move(goingAway))
    {
        qApp->installEventFilter(this);
    }
    ~Hold() override
    {
        qApp->removeEventFilter(this);
        for (const auto& [object, id] : std::as_const(due_))
            if (object)
                QCoreApplication::postEvent(object, new QTimerEvent(id));
        for (const QPointer<QObject>& o : std::as_const(deleted_))
            if (o)
                o->deleteLater();
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
            return !forWait(o, e);
        case QEvent::Close:
            if (e->spontaneous() && !partOfWait(o)) {
                e->ignore();
                return true;
            }
            return false;
        case QEvent::DeferredDelete:
            if (!within(origin_, o) && !within(host_, o))
                return false;
            deleted_.append(QPointer<QObject>(o));
            goingAway_();
            return true;
        case QEvent::Timer: {
            const bool programTimer =
                qobject_cast<QTimer*>(o) || qstrcmp(o->metaObject()->className(), "QSingleShotTimer") == 0;
            if (!programTimer || partOfWait(o))
                return false;
            const int id = static_cast<QTimerEvent*>(e)->timerId();
            for (const auto& [object, known] : std::as_const(due_))
                if (object == o && known == id)
                    return true;
            due_.append({QPointer<QObject>(o), id});
            return true;
        }
        default:
            return false;
        }
    }

private:
    QList<std::pair<QPointer<QObject>, int>> due_;
    QPointer<QObject> origin_;
    QPointer<QWidget> host_;
    std::function<void()> goingAway_;
    QList<QPointer<QObject>> deleted_;
};

// Stops the statement on the server when the program gives it up without ยกเลิก (its window
// goes away, the program ends). From a thread of its own, so that the second connection is
// made in place rather than in another wait of this thread, whose loop may no longer run.
void stopOnServer(db::Connection& connection)
{
    std::thread([&connection] {
        try {
            connection.killRunningStatement();
        } catch (...) {
            // the server cannot be reached: the statement ends with its session
        }
    }).join();
}

// The piece of work the statements belong to, if any.
struct Work {
    QPointer<QWidget> host;
    QElapsedTimer clock;
};
Work* currentWork = nullptr;

// The window the note goes over: the one that owns the query, else the window in front.
QWidget* hostFor(QObject* origin)
{
    for (QObject* o = origin; o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<QWidget*>(o);
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* w = QApplication::activeWindow();
    if (!w)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && qobject_cast<QMainWindow*>(top)) {
                w = top;
                break;
            }
    if (!w)
        return nullptr;
    if (auto* mdi = w->findChild<QMdiArea*>())
        if (QMdiSubWindow* sub = mdi->currentSubWindow())
            return sub->widget();
    return w;
}

void waitWithNote(db::Connection& connection, QObject* origin, const std::function<void()>& work)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    QThread* worker = QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QEventLoop loop;
    bool ended = false;
    QObject::connect(worker, &QThread::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });

    // the connection is made within a wait of its own, before it is open
    const bool connecting = !connection.isOpen();
    QPointer<QWidget> host = currentWork && currentWork->host ? currentWork->host.data() : hostFor(origin);
    const qint64 before = currentWork ? currentWork->clock.elapsed() : 0;
    QPointer<WorkingNote> note;
    bool cancelled = false;
    QElapsedTimer clock;
    QTimer tick;
    tick.setProperty(WaitPart, true);
    tick.setInterval(100);
    const auto update = [&] {
        const qint64 elapsed = before + clock.elapsed();
        if (elapsed < 500)
            return;
        if (!note && host) {
            note = new WorkingNote(host, connecting ? WorkingNote::Connecting : WorkingNote::Running);
            QObject::connect(note, &WorkingNote::cancelRequested, note, [&] {
                if (cancelled)
                    return;
                cancelled = true;
                note->setCancelling();
                try {
                    connection.killRunningStatement();
                } catch (const std::exception& e) {
                    cancelled = false;
                    note->setCancelFailed(QString::fromUtf8(e.what()));
                }
            });
            note->show();
            // the arrow with the hourglass: busy, but the note can be clicked
            if (QGuiApplication::overrideCursor())
                QGuiApplication::changeOverrideCursor(QCursor(Qt::BusyCursor));
        }
        if (note)
            note->setElapsed(elapsed);
    };
    QObject::connect(&tick, &QTimer::timeout, &tick, update);

    {
        Hold hold(origin, host, [&] {
            if (cancelled)
                return;
            cancelled = true;   // nothing to tell: its window is gone
            stopOnServer(connection);
        });
        clock.start();
        worker->start();
        tick.start();
        update();   // at once within a piece of work that has gone on for a while
        loop.exec();
        // the loop also ends when the program ends: the statement is not waited out (again
        // after a while, in case the KILL reached the server before the statement did)
        while (!ended && !worker->wait(QDeadlineTimer(ended || cancelled ? 2000 : 0))) {
            cancelled = true;
            stopOnServer(connection);
        }
        worker->wait();
        tick.stop();
        delete note;
    }
    delete worker;
    if (cancelled)
        throw db::Cancelled();
    if (failure)
        std::rethrow_exception(failure);
}

}   // namespace

WorkingNote::WorkingNote(QWidget* host, Doing doing) : QFrame(host), doing_(doing)
{
    setObjectName(QStringLiteral("workingNote"));
    setProperty(WaitPart, true);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(16);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("workingNoteText"));
    text_->setTextFormat(Qt::PlainText);   // it may carry the server's words
    cancel_ = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setCursor(Qt::ArrowCursor);
    layout->addWidget(text_, 1);
    layout->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &WorkingNote::cancelRequested);
    host->installEventFilter(this);
    setElapsed(0);
    raise();
}

void WorkingNote::setElapsed(qint64 ms)
{
    const qint64 s = ms / 1000;
    if (s == seconds_)
        return;
    seconds_ = s;
    QString t =
        (doing_ == Connecting ? QStringLiteral("กำลังเชื่อมต่อ... %1 วินาที") : QStringLiteral("กำลังประมวลผล... %1 วินาที"))
            .arg(s);
    if (!extra_.isEmpty())
        t += QLatin1Char('\n') + extra_;
    text_->setText(t);
    place();
}

void WorkingNote::setCancelling()
{
    extra_ = QStringLiteral("กำลังยกเลิก...");
    cancel_->setEnabled(false);
    seconds_ = -1;
    text_->setText(extra_);
    place();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WorkingNote::setCancelFailed(const QString& reason)
{
    extra_ = QStringLiteral("ยกเลิกไม่สำเร็จ: %1").arg(reason);
    cancel_->setEnabled(true);
    seconds_ = -1;
    place();
}

bool WorkingNote::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == parent() && e->type() == QEvent::Resize)
        place();
    return false;
}

void WorkingNote::place()
{
    auto* host = parentWidget();
    if (!host)
        return;
    adjustSize();
    const QSize s = size().boundedTo(host->size());
    setGeometry(QRect(QPoint((host->width() - s.width()) / 2, (host->height() - s.height()) / 3), s));
    raise();
}

LongWork::LongWork(QWidget* host)
{
    if (currentWork)
        return;   // the outer piece of work counts
    currentWork = new Work;
    currentWork->host = host;
    currentWork->clock.start();
    owner_ = true;
}

LongWork::~LongWork()
{
    if (!owner_)
        return;
    delete currentWork;
    currentWork = nullptr;
}

db::Waiter statementWaiter()
{
    return waitWithNote;
}

}   // namespace widgets
