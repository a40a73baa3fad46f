#pragma once
#include <QString>
#include <functional>

namespace widgets { class Form; }

namespace shell {

// Report-window classes by name, so that the main window opens them without knowing them.
// Each window unit registers its class with MIDRAS_REGISTER_FORM(Tclass) in its .cpp.
using FormFactory = std::function<widgets::Form*()>;
// A later registration of the same name replaces the earlier one; an empty factory removes it.
void registerForm(const QString& className, FormFactory factory);
FormFactory formFactory(const QString& className);   // empty when unknown

template <class T>
struct FormRegistrar {
    explicit FormRegistrar(const char* name) { registerForm(QString::fromLatin1(name), [] { return new T; }); }
};

} // namespace shell

// The program and the tests link the app library whole, so these static objects stay.
#define MIDRAS_REGISTER_FORM(T) static ::shell::FormRegistrar<T> midras_registrar_##T(#T)
