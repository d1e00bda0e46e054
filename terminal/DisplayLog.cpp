/*
 * Measures each printf-style line first, then formats it into a string of that size and passes it
 * to the host's Request.
 */
#include "terminal/DisplayLog.h"

#include <cstdio>
#include <string>

void DisplayLog::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Send(displayrequest::kLog, format, args);
    va_end(args);
}

void DisplayLog::LogVerbose(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Send(displayrequest::kLogVerbose, format, args);
    va_end(args);
}

void DisplayLog::Send(int code, const char* format, va_list args)
{
    if (!m_host.Request || !format)
        return;
    // Measuring uses up a va_list, so it works on a copy and leaves args for the real formatting.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return;
    // The extra byte holds vsnprintf's terminator and is dropped afterwards.
    std::string line(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(line.data(), line.size(), format, args);
    line.resize(static_cast<std::size_t>(length));
    m_host.Request(code, line.data());
}
