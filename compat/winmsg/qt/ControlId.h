#pragma once

// A dialog's control carries its id as its object name: the code that reads a dialog and the tests that
// drive it find the control by that id (findChild<T*>("1012")), as the dialog's resource numbered it.

#include <QString>

namespace compat::winmsg {

template <class T> T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace compat::winmsg
