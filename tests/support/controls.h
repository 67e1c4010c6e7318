// A control of a window, dialog or frame found by its object name, as a test reads and works what the user sees
// without the class exposing its widgets.
#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

// The child of Owner named Name of kind T; a failure of the test when there is none (the test stops at the null).
template <class T>
T* Control(const QObject& owner, const QString& name) {
    T* found = owner.findChild<T*>(name);
    if (!found) ADD_FAILURE() << "no control \"" << name.toStdString() << "\" of that kind";
    return found;
}
template <class T>
T* Control(const QObject* owner, const QString& name) {
    return Control<T>(*owner, name);
}
