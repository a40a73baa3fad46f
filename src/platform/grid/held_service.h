#pragma once
#include <QObject>
#include <utility>

namespace grid {

// A service an object holds for the objects inside it: a grid asks its window, and the window
// the main window, for the commands of its menu. The program's start gives each service to the
// main window; a test gives its own to the window it makes.
template <class T> class Held : public QObject {
public:
    Held(T v, QObject* parent) : QObject(parent), value(std::move(v)) { }
    T value;
};

template <class T> void provide(QObject& holder, T service)
{
    for (QObject* c : holder.children())
        if (auto* h = dynamic_cast<Held<T>*>(c)) {
            h->value = std::move(service);
            return;
        }
    new Held<T>(std::move(service), &holder);
}

// The service of the nearest holder, `from` itself first; nullptr when none holds one.
template <class T> const T* provided(const QObject* from)
{
    for (const QObject* o = from; o; o = o->parent())
        for (const QObject* c : o->children())
            if (auto* h = dynamic_cast<const Held<T>*>(c))
                return &h->value;
    return nullptr;
}

}   // namespace grid
