/*
 * Resolves the log threshold from the environment first and App.ini second and passes it to the
 * logging helper; text that is no valid level at one source falls through to the next.
 */
#include "compat/ini/LogSetting.h"

#include "base/Logging.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"

#include <log4cplus/loglevel.h>

#include <cstdlib>
#include <string>

namespace compat {

namespace {

// A level 0..60000 from text, or -1.
int parseLevel(const std::string& text)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Nothing may follow the number, so "20000x" gives -1. A number too large for long is clamped
    // by strtol and then fails the range check.
    if (text.empty() || end == text.c_str() || *end != '\0' || v < 0 || v > 60000)
        return -1;
    return static_cast<int>(v);
}

} // namespace

int LogThresholdSetting()
{
    if (const char* env = std::getenv("ORVIX_LOG_LEVEL")) {
        int v = parseLevel(env);
        if (v >= 0)
            return v;
    }
    int v = parseLevel(
        GetProfileText("Log", "Threshold", "", Utility::JoinPath(Utility::GetConfigFolder(), "App.ini")));
    return v >= 0 ? v : log4cplus::OFF_LOG_LEVEL;
}

void ApplyLogThresholdSetting()
{
    Utility::SetLogThreshold(LogThresholdSetting());
}

} // namespace compat
