#pragma once
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace db {

// The busy cursor while the program waits for the server (connecting or a statement); nothing
// without a display.
struct BusyCursor {
    bool active = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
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
