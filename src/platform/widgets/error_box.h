#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace widgets {

// The title of the program's message boxes, in Thai (the application's name names its folders).
QString boxTitle();

// The default error handler: the standard error box (application title, error icon,
// the text with a full stop added when missing).
void showErrorBox(const QString& text, QWidget* parent = nullptr);
QString errorBoxText(const QString& text);   // the text as the box shows it

// Runs a handler at an event boundary: any exception it throws ends the handler there
// and is shown in the error box; the program goes on. Returns false when it threw.
bool guarded(const std::function<void()>& handler, QWidget* parent = nullptr);

// Connects a signal to a window's handler run through guarded(), so that a handler's failure
// shows in the error box over that window instead of unwinding through the signal.
template <typename Sender, typename Signal, typename Window>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, Window* window, void (Window::*handler)())
{
    return QObject::connect(sender, signal, window,
                            [window, handler] { guarded([window, handler] { (window->*handler)(); }, window); });
}

// A plain notice: the text, an OK button, the application title, no icon. Returns when the
// user has confirmed it.
void showMessage(const QString& text, QWidget* parent = nullptr);

}   // namespace widgets
