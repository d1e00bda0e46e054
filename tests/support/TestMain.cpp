// Main of every test program: points the data folders (Config, app_data, TempLog) at a fresh temporary
// folder before anything reads them, so that tests running in parallel never share files, and removes it
// afterwards unless ORVIX_KEEP_TEST_DATA is set.
#include "compat/ini/LogSetting.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(ORVIX_SANITIZED)
// The sanitizers' settings of every test program, compiled in: ctest hands a test only the first entry of
// an environment list that goes through test discovery, so UBSan's and LSan's settings would be lost. An
// ASAN_OPTIONS, UBSAN_OPTIONS or LSAN_OPTIONS in the environment still takes precedence.
extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1";
}
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ORVIX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
#endif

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
