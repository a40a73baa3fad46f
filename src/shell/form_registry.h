#pragma once
#include <QString>
#include <functional>

namespace widgets { class Form; }

namespace shell {

// Report-window classes by name, so that the main window opens them without knowing them.
// Each window unit registers its class with MIDRAS_REGISTER_FORM(Tclass) in its .cpp.
using FormFactory = std::function<widgets::Form*()>;
void registerForm(const QString& className, FormFactory factory);
FormFactory formFactory(const QString& className);   // empty when unknown

template <class T>
struct FormRegistrar {
    explicit FormRegistrar(const char* name) { registerForm(QString::fromLatin1(name), [] { return new T; }); }
};

} // namespace shell

// Registration objects live in a static library; app/forms.cpp references each unit's
// anchor so the linker keeps them.
#define MIDRAS_REGISTER_FORM(T)                                          \
    static ::shell::FormRegistrar<T> midras_registrar_##T(#T);           \
    extern "C" void midras_form_anchor_##T() {}
