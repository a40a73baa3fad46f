#pragma once
#include <QString>
#include <functional>

namespace db {
class Connection;
}
namespace widgets {
class Form;
}

namespace shell {

// Report-window classes by name, so that the main window opens them without knowing them.
// The program lists its windows in one place (app/windows.cpp). A window is built on the
// connection it reads from.
using FormFactory = std::function<widgets::Form*(db::Connection& connection)>;
// A later registration of the same name replaces the earlier one; an empty factory removes it.
void registerForm(const QString& className, FormFactory factory);
FormFactory formFactory(const QString& className);   // empty when unknown

}   // namespace shell
