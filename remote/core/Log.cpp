#include "remote/core/Log.h"

#include "base/Logging.h"

#include <log4cplus/loggingmacros.h>

#include <cstdarg>
#include <cstdio>

namespace remote {

void Log(int level, const char* format, ...)
{
    if (level > 0)
        return;
    // Level-0 lines are rare (connects, failures); the helper returns the same logger every time.
    log4cplus::Logger logger = Utility::CreateTempLogger("Farglass.log");
    if (!logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    LOG4CPLUS_INFO(logger, text);
}

} // namespace remote
