#pragma once
#include "catalog/catalog.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Connection;
}
namespace widgets {
class Form;
}

namespace window_table {

// A window is built on the connection it reads from.
using Factory = std::function<widgets::Form*(db::Connection& connection)>;

// A window class: the checks it shows (one sheet each), its ribbon button (none when the place
// names no button) and how to build it.
struct Binding {
    QString className;
    QStringList checks;
    catalog::RibbonPlace place;
    Factory make;
};

// The checks that have a window of their own, each window with its ribbon button.
QList<Binding> builtIn();

// The class name of the plain window of a check (Tcheck_f with the check's name).
QString plainClassName(const QString& check);

// What the ribbon holds for a catalogue: the catalogue's tabs and those its plain windows add,
// and every window in ribbon order (tab, then order). A binding is there when one of its checks
// is in the catalogue, or when it names none; every check no binding names gets a plain window.
struct Layout {
    QList<catalog::RibbonTab> tabs;
    QList<Binding> windows;

    const Binding* find(const QString& className) const;   // nullptr when none
    const Binding* windowOf(const QString& check) const;   // nullptr when none
    QString tabCaption(const QString& tabName) const;
};
Layout layout(const catalog::Catalog& checks, const QList<Binding>& bindings = builtIn());

}   // namespace window_table
