#include "terminal/HostWindow.h"

#include "compat/winmsg/qt/QtWindow.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace terminal {

namespace {

constexpr const char* kNumberProperty = "terminalHostWindow";

} // namespace

std::uint32_t HostWindowNumber(QWidget* window)
{
    if (!window)
        return 0;
    const QVariant kept = window->property(kNumberProperty);
    if (kept.isValid())
        return kept.toUInt();
    auto* handle =
        new compat::winmsg::QtWindow([](compat::winmsg::UINT, compat::winmsg::WPARAM,
                                        compat::winmsg::LPARAM) { return compat::winmsg::LRESULT(0); },
                                     window);
    // The message layer counts its handles up from 16 in steps of 16, so they fit the 32-bit word for as
    // long as a process can run.
    const auto number = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle->hwnd()));
    window->setProperty(kNumberProperty, QVariant::fromValue(number));
    return number;
}

QWidget* FindHostWindow(std::uint32_t number)
{
    if (number == 0 || !qApp)
        return nullptr;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget* widget : widgets) {
        const QVariant kept = widget->property(kNumberProperty);
        if (kept.isValid() && kept.toUInt() == number)
            return widget;
    }
    return nullptr;
}

} // namespace terminal
