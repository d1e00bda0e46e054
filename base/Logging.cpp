#include "base/Logging.h"

#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/loglevel.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace Utility {

namespace {

std::mutex& creationLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

namespace {

// A level 0..60000 from text, or -1.
int parseLevel(const std::string& text)
{
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || *end != '\0' || v < 0 || v > 60000)
        return -1;
    return static_cast<int>(v);
}

} // namespace

int LogThresholdSetting()
{
    // A diagnostic override for a running session: ORVIX_LOG_LEVEL=20000 lets INFO through. Without it,
    // the setting [Log] Threshold of Config/App.ini may lower the level for an installation.
    if (const char* env = std::getenv("ORVIX_LOG_LEVEL")) {
        int v = parseLevel(env);
        if (v >= 0)
            return v;
    }
    int v =
        parseLevel(compat::GetProfileText("Log", "Threshold", "", JoinPath(GetConfigFolder(), "App.ini")));
    return v >= 0 ? v : log4cplus::OFF_LOG_LEVEL;
}

log4cplus::Logger CreateFileLogger(const std::string& loggerName, const std::string& filePath)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { log4cplus::initialize(); });
    std::scoped_lock guard(creationLock());
    log4cplus::Logger logger = log4cplus::Logger::getInstance(loggerName);
    if (logger.getAllAppenders().empty()) {
        log4cplus::SharedAppenderPtr appender(new log4cplus::FileAppender(
            filePath, std::ios_base::trunc, /*immediateFlush=*/true, /*createDirs=*/true));
        appender->setName(loggerName);
        appender->setLayout(std::make_unique<log4cplus::PatternLayout>("%D [%t] %-5p -%m [%l]%n"));
        logger.addAppender(appender);
        logger.setAdditivity(false);
    }
    logger.setLogLevel(LogThresholdSetting());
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
