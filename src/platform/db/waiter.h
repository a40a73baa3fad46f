#pragma once
#include <QObject>
#include <functional>

namespace db {

class Connection;

// How a statement's exchange with the server (`work`) is waited for. Without one it runs in
// place, as on the command line; the program's windows give their connections one that runs it
// on another thread while the window stays alive and can stop it. `origin` is the query that
// runs it, or null.
using Waiter = std::function<void(Connection&, QObject* origin, const std::function<void()>& work)>;

}   // namespace db
