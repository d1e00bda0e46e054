#pragma once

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

// The level every logger made here gets: OFF (60000) until the program's start-up hands over the
// diagnostic setting (compat::ApplyLogThresholdSetting reads it), which also reaches the loggers made
// before.
ORVIX_EXPORT void SetLogThreshold(int level);
ORVIX_EXPORT int LogThreshold();

} // namespace Utility
