/*
 * Keeps one process-wide table from class name to factory in a function-local static, built on
 * first use; registering an empty factory removes that name.
 */
#include "shell/form_registry.h"
#include <QHash>

namespace shell {

namespace {
QHash<QString, FormFactory>& registry()
{
    static QHash<QString, FormFactory> forms;
    return forms;
}
}   // namespace

void registerForm(const QString& className, FormFactory factory)
{
    if (factory)
        registry().insert(className, std::move(factory));
    else
        registry().remove(className);
}

FormFactory formFactory(const QString& className)
{
    return registry().value(className);
}

}   // namespace shell
