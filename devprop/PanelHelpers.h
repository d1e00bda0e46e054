#pragma once

// Small services every window and dialog of the panel shares: printf-style formatting into an 8-bit
// string, and the panel's message boxes, which have no owner window and go through the program's one
// asking function (tests answer them).

#include <string>

namespace devprop {

// The formatted text; empty for a null format.
std::string FormatStdString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Shows a box without owner; the answer (compat::winmsg's IDOK, IDCANCEL, ...).
int ShowPanelBox(const std::wstring& text, const std::wstring& caption, unsigned type);

} // namespace devprop
