#include "app/shell/CrashHandler.h"
#include "app/shell/StartMessage.h"

#include "compat/mailslot/Mailslot.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(CrashHandler, FileNameIsTheLocalTimeOfTheCrash)
{
    char name[64];
    // 2016-03-05 14:07:09 local time, eight hours east of UTC.
    ASSERT_TRUE(shell::FormatDumpFileName(1457186829 - 8 * 3600, 8 * 3600, name, sizeof name));
    EXPECT_STREQ(name, "/Orvix_2016_03_05_14_07_09.dmp");
    ASSERT_TRUE(shell::FormatDumpFileName(951782400, 0, name, sizeof name)); // 2000-02-29 00:00:00
    EXPECT_STREQ(name, "/Orvix_2000_02_29_00_00_00.dmp");
    EXPECT_FALSE(shell::FormatDumpFileName(0, 0, name, 10));
}

namespace {

[[noreturn]] void CrashNow(const std::string& folder)
{
    shell::InstallCrashHandler(folder);
    // A real fault at an address that is never mapped. The address is read at run time, so that the optimiser
    // does not take the store for an access to an object of size 0 and warn about it.
    volatile std::uintptr_t unmapped = 64;
    *reinterpret_cast<volatile int*>(unmapped) = 1;
    std::abort();
}

} // namespace

TEST(CrashHandlerDeathTest, ForcedSegmentationFaultLeavesTheCrashFileWithABacktrace)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test runs in a fresh copy of this program, which shares the data folder but not the pid.
    fs::path folder = fs::path(std::getenv("ORVIX_DATA_DIR")) / "crash";
    fs::create_directories(folder);
    EXPECT_EXIT(CrashNow(folder.string()), testing::KilledBySignal(SIGSEGV),
                "抱歉，软件异常，请将文件.*/Orvix_[0-9_]+\\.dmp发送给塔维电子；谢谢！");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0]);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Orvix crashed: SIGSEGV (11)"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("backtrace:\n"), std::string::npos);
    EXPECT_NE(text.str().find("ShellTests"), std::string::npos); // frames name the program
    fs::remove_all(folder);
}

TEST(StartMessage, IsTheTextAndOneNulAndNeedsAReader)
{
    std::string runtime = (fs::temp_directory_path() / "orvix-rt-XXXXXX").string();
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_FALSE(shell::WriteStartMessage());
    {
        compat::mailslot::MailslotReader reader(shell::kStartMailslot);
        ASSERT_TRUE(reader.valid());
        ASSERT_TRUE(shell::WriteStartMessage());
        std::string got;
        ASSERT_TRUE(reader.Read(got, 5s));
        EXPECT_EQ(got, std::string("Orvix_START", 12));
    }
    fs::remove_all(runtime);
}
