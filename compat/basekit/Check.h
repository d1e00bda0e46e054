#pragma once
// Check logging: a failed check is reported (severity 3) and execution goes on, so a reader handed bad data
// says so in the log and keeps to its documented fallback instead of stopping the program.
#include <cstdint>
#include <functional>
#include <string>

namespace basekit {

constexpr int kCheckSeverity = 3;

// Reports "Check failed: <condition>. " to the sink (standard error unless one is set).
ORVIX_EXPORT void CheckLog(const char* condition);
// Reports a text as it stands.
ORVIX_EXPORT void LogMessage(int severity, const std::string& text);
// Replaces the sink (an empty function restores standard error); returns the previous one. Tests count
// reports with it.
using CheckSink = std::function<void(int severity, const std::string& text)>;
ORVIX_EXPORT CheckSink SetCheckSink(CheckSink sink);

} // namespace basekit

#define BASEKIT_CHECK(cond)                                                                                  \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::basekit::CheckLog(#cond);                                                                      \
    } while (0)
