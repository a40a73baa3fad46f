#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace testsupport {

// The one descendant of `parent` of type T with that object name: what the tests look at
// and press in a window. None, or more than one, fails the test there and then (it throws,
// so nothing after it runs on a widget that is not the one meant).
template <class T> T* child(const QObject* parent, const char* name)
{
    const QList<T*> found = parent->findChildren<T*>(QString::fromLatin1(name));
    if (found.size() == 1)
        return found.first();
    const std::string what = "found " + std::to_string(found.size()) + " " + T::staticMetaObject.className()
        + " named \"" + name + "\" in " + parent->metaObject()->className() + " \"" + parent->objectName().toStdString()
        + "\", expected one";
    ADD_FAILURE() << what;
    throw std::runtime_error(what);
}

// Clicks the tab at `index`, as the user does.
inline void clickTab(QTabWidget* tabs, int index)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Clicks `w` as the platform delivers a real click: to its top-level window, at its middle.
inline void clickAsUser(QWidget* w)
{
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

}   // namespace testsupport
