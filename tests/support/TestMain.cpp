// Main of every test program: points the data folders (Config, app_data, TempLog) at a fresh temporary
// folder before anything reads them, so that tests running in parallel never share files, and removes it
// afterwards unless ORVIX_KEEP_TEST_DATA is set.
#include "compat/ini/LogSetting.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    std::string dir;
    if (!std::getenv("ORVIX_DATA_DIR")) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvix-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            fprintf(stderr, "cannot create a temporary data folder\n");
            return 2;
        }
        dir = pattern;
        ::setenv("ORVIX_DATA_DIR", dir.c_str(), 1);
        std::filesystem::create_directories(dir + "/Config");
        std::filesystem::create_directories(dir + "/app_data");
    }
    compat::ApplyLogThresholdSetting();
    int rc = RUN_ALL_TESTS();
    if (!dir.empty() && !std::getenv("ORVIX_KEEP_TEST_DATA")) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    return rc;
}
