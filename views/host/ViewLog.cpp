#include "views/host/ViewLog.h"

#include "base/Logging.h"

namespace views {

log4cplus::Logger& ViewLogger()
{
    // log4cplus keeps loggers by name, so the copy of this library in every view plug-in writes to one
    // logger and one file.
    static log4cplus::Logger logger = Utility::CreateTempLogger("LiveViews.log");
    return logger;
}

} // namespace views
