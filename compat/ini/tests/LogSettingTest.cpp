/*
 * Checks that the environment beats App.ini, that unusable text at either is passed over, and that
 * OFF is what remains.
 */
#include "compat/ini/LogSetting.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <cstdlib>
#include <string>

namespace {

struct LevelCase {
    const char* env;     // null: unset
    const char* setting; // null: no key
    int expected;
};

TEST(LogSetting, EnvironmentThenAppIniThenOff)
{
    // The setting function takes no path, so the test has to edit the App.ini in the configuration
    // folder itself.
    const std::string ini = Utility::JoinPath(Utility::GetConfigFolder(), "App.ini");
    const LevelCase cases[] = {
        {nullptr, nullptr, log4cplus::OFF_LOG_LEVEL},
        {nullptr, "20000", 20000},
        {nullptr, "loud", log4cplus::OFF_LOG_LEVEL},
        {nullptr, "70000", log4cplus::OFF_LOG_LEVEL},
        {"30000", "20000", 30000},
        {"bad", "20000", 20000},
        {"0", nullptr, 0},
    };
    for (const auto& c : cases) {
        if (c.env)
            ::setenv("ORVIX_LOG_LEVEL", c.env, 1);
        else
            ::unsetenv("ORVIX_LOG_LEVEL");
        // A null setting removes the key the row before may have left.
        ASSERT_TRUE(WritePrivateProfileString("Log", "Threshold", c.setting, ini.c_str()));
        EXPECT_EQ(compat::LogThresholdSetting(), c.expected)
            << (c.env ? c.env : "-") << " / " << (c.setting ? c.setting : "-");
    }
    ::unsetenv("ORVIX_LOG_LEVEL");
    // The null key removes the whole [Log] section, so no threshold stays behind for other tests.
    WritePrivateProfileString("Log", nullptr, nullptr, ini.c_str());
}

} // namespace
