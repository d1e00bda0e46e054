#pragma once

// The log of a display module: printf-style lines handed to the host through request 12 (Log) or 13
// (LogVerbose). One exists per loaded module library: the module makes it on the first GetInterface call
// that brings a host table and deletes it when the library is unloaded.

#include "app/sdk/DisplayHostTable.h"

#include <cstdarg>

class ILog {
public:
    virtual ~ILog() = default;
    // Slot 1: one line (no line feed needed), sent with request 12.
    virtual void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // Slot 2: one verbose line, sent with request 13.
    virtual void LogVerbose(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

// Keeps a copy of the first nine host entries; a line is formatted whole (no length limit) and handed
// over during the call. Without a Request entry the lines go nowhere. The thread that logs is the thread
// that calls the host.
class DisplayLog final : public ILog {
public:
    explicit DisplayLog(const DisplayHostEntries& host) : m_host(host) {}
    explicit DisplayLog(const DisplayHostTable* host) : m_host(FirstNineEntries(host)) {}

    void Log(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void LogVerbose(const char* format, ...) override __attribute__((format(printf, 2, 3)));

private:
    void Send(int code, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

    DisplayHostEntries m_host;
};
