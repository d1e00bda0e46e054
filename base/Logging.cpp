/*
 * Creates file loggers by name and keeps them all on one shared level. Creation records each name
 * and applies the current level; a later level change walks the recorded names and updates those
 * loggers. One lock covers both paths, while reading the level needs only the atomic.
 */
#include "base/Logging.h"

#include "base/ProgramFolder.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/loglevel.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace Utility {

namespace {

std::mutex& creationLock()
{
    // Built on first call, so it is ready even for loggers made during static initialisation.
    static std::mutex lock;
    return lock;
}

} // namespace

namespace {

// The level every logger we create gets; OFF until start-up hands over the setting.
std::atomic<int> g_threshold{log4cplus::OFF_LOG_LEVEL};
// Names of the loggers made here, so that a threshold handed over later reaches them too.
std::set<std::string>& createdNames()
{
    static std::set<std::string> names;
    return names;
}

} // namespace

void SetLogThreshold(int level)
{
    // Held over the store and the walk, so a logger being created at the same time cannot end up
    // with the old level.
    std::scoped_lock guard(creationLock());
    g_threshold.store(level);
    for (const std::string& name : createdNames())
        log4cplus::Logger::getInstance(name).setLogLevel(level);
}

int LogThreshold()
{
    return g_threshold.load();
}

log4cplus::Logger CreateFileLogger(const std::string& loggerName, const std::string& filePath)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { log4cplus::initialize(); });
    std::scoped_lock guard(creationLock());
    log4cplus::Logger logger = log4cplus::Logger::getInstance(loggerName);
    // An existing appender means the logger is already set up; a second one would truncate the
    // file and double each line.
    if (logger.getAllAppenders().empty()) {
        log4cplus::SharedAppenderPtr appender(new log4cplus::FileAppender(
            filePath, std::ios_base::trunc, /*immediateFlush=*/true, /*createDirs=*/true));
        appender->setName(loggerName);
        appender->setLayout(std::make_unique<log4cplus::PatternLayout>("%D [%t] %-5p -%m [%l]%n"));
        logger.addAppender(appender);
        // Keeps the lines out of the root logger's appenders.
        logger.setAdditivity(false);
    }
    createdNames().insert(loggerName);
    logger.setLogLevel(g_threshold.load());
    return logger;
}

log4cplus::Logger CreateTempLogger(const std::string& fileName)
{
    std::string folder;
    GetTempLogFolder(folder);
    std::string path = folder + fileName;
    std::string name = path;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0)
        name.resize(name.size() - 4);
    return CreateFileLogger(name, path);
}

} // namespace Utility
