#pragma once

// The log of the live views: the file "LiveViews.log" in the program's log folder (empty until the
// diagnostic setting lowers the threshold, as every log of the suite).

#include <log4cplus/logger.h>

namespace views {

log4cplus::Logger& ViewLogger();

} // namespace views
