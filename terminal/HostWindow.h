#pragma once

// How a host names its window to a display module. The record's window word (QwInfo word 4,
// main_wnd_handle) is 32 bits wide, too narrow for a widget's address, so it carries a number: the handle
// that the process's one message layer (compat/winmsg, a shared library) gave the host window. Both sides
// reach the same Qt widgets, so the module finds the widget by that number. Numbers are never reused while
// the process runs; 0 names no window. User-interface thread only.

#include <cstdint>

class QWidget;

namespace terminal {

// The number of window, given to it on the first call (the window then owns a message-layer handle as a
// child object, which goes with it). 0 for a null window.
std::uint32_t HostWindowNumber(QWidget* window);

// The live widget that carries that number, or null (also for 0 and for a window already gone).
QWidget* FindHostWindow(std::uint32_t number);

} // namespace terminal
