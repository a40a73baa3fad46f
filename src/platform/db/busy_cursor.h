#pragma once
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace db {

// The busy cursor while the program waits for the server (connecting or a statement); nothing
// without a display, nor on the threads that count several clinics at once.
struct BusyCursor {
    bool active = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
        && QThread::currentThread() == QCoreApplication::instance()->thread();
    BusyCursor()
    {
        if (active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyCursor()
    {
        if (active)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}   // namespace db
