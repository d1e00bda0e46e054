#include "views/kit/testview/DebugTrace.h"

#include "base/Logging.h"
#include "base/TextConvert.h"

#include <log4cplus/loggingmacros.h>

#include <cstdarg>
#include <cwchar>

int DebugTrace(const wchar_t* format, ...)
{
    if (!format)
        return 1;
    // log4cplus keeps loggers by name: every copy of this library writes to one logger and one file.
    static log4cplus::Logger logger = Utility::CreateTempLogger("DebugTrace.log");
    if (!logger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL))
        return 1;
    wchar_t buffer[512] = {};
    va_list args;
    va_start(args, format);
    std::vswprintf(buffer, 512, format, args);
    va_end(args);
    buffer[511] = L'\0'; // a longer text is cut to 511 characters
    LOG4CPLUS_DEBUG(logger, Utility::wstringToString(buffer, Utility::lenientConversion));
    return 1;
}
