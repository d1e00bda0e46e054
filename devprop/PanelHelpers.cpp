/*
 * Formats in two passes, the first just to learn the length, and passes message boxes on to
 * compat::winmsg.
 */
#include "devprop/PanelHelpers.h"

#include "compat/winmsg/WinMsg.h"

#include <cstdarg>
#include <cstdio>

namespace devprop {

std::string FormatStdString(const char* format, ...)
{
    if (!format)
        return {};
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the argument list it is given, so the measuring pass gets a copy.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        // One more for the terminating null, cut off again below.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

int ShowPanelBox(const std::wstring& text, const std::wstring& caption, unsigned type)
{
    return compat::winmsg::MessageBox(nullptr, text, caption, type);
}

} // namespace devprop
