#pragma once

#include "base/Export.h"

#include <log4cplus/logger.h>

#include <string>

namespace Utility {

// The one way the suite creates a log4cplus logger: a file appender on filePath (truncated when the logger
// is first made, flushed after every line, folders created), the pattern "%D [%t] %-5p -%m [%l]%n", and the
// threshold OFF, so the file exists but stays empty until the diagnostic setting lowers the level.
// log4cplus loggers are global by name: a second call with the same name returns the same logger and
// adds no second appender.
ORVIX_EXPORT log4cplus::Logger CreateFileLogger(const std::string& loggerName, const std::string& filePath);

// The logger "<TempLog>/<fileName>" under the log folder, named after its path without ".log" when
// fileName ends in ".log" (the per-connection logs are named so).
ORVIX_EXPORT log4cplus::Logger CreateTempLogger(const std::string& fileName);

// The level a new logger gets: OFF (60000) unless the diagnostic setting asks for less: the environment
// variable ORVIX_LOG_LEVEL, else [Log] Threshold in Config/App.ini (a number 0..60000).
ORVIX_EXPORT int LogThresholdSetting();

} // namespace Utility
