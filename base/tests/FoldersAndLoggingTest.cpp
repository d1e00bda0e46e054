/*
 * Checks where the program, data, configuration and log folders lie, how paths are joined, and how
 * a temporary logger behaves from creation to its first visible line. The logging test builds on
 * the folder helpers, as it finds its log file through GetTempLogFolder.
 */
#include "base/Logging.h"
#include "base/ProgramFolder.h"

#include <log4cplus/loggingmacros.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Folders, ProgramFolderIsTheFolderOfTheTestProgram)
{
    std::string folder = Utility::GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "/GroundworkCoreTests"));
    EXPECT_EQ(Utility::GetProgramFolder(), folder);
}

TEST(Folders, DataRootFollowsTheTestOverride)
{
    // The test run must have ORVIX_DATA_DIR set, as the data root is expected to equal it exactly.
    EXPECT_EQ(Utility::GetDataRoot(), std::getenv("ORVIX_DATA_DIR"));
    EXPECT_EQ(Utility::GetConfigFolder(), Utility::GetDataRoot() + "/Config");
}

TEST(Folders, JoinPath)
{
    // Exactly one slash ends up at the joint, whether the parts bring none or two, and backslashes
    // become slashes. An empty part adds no slash, so "" and "y" give "y" and not "/y".
    struct {
        const char *a, *b, *joined;
    } cases[] = {
        {"/x", "y", "/x/y"}, {"/x/", "/y", "/x/y"}, {"\\x\\", "y\\z", "/x/y/z"}, {"", "y", "y"},
        {"/x", "", "/x"},    {"/", "y", "/y"},      {"/x", "/", "/x/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utility::JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(Folders, TempLogFolderIsCreatedAndEndsWithSlash)
{
    std::string folder;
    ASSERT_TRUE(GetTempLogFolder(folder));
    EXPECT_EQ(folder, Utility::GetDataRoot() + "/TempLog/");
    EXPECT_TRUE(IsFolderExist(folder));
    EXPECT_FALSE(IsFolderExist(folder + "missing"));
    EXPECT_FALSE(IsFolderExist(""));
}

TEST(Logging, LoggerStartsOffWithItsFileAndIsIdempotentPerName)
{
    log4cplus::Logger a = Utility::CreateTempLogger("LoggingTest.log");
    std::string folder;
    GetTempLogFolder(folder);
    std::string path = folder + "LoggingTest.log";
    // The logger is named after the full path of its file without the .log ending.
    EXPECT_EQ(a.getName(), folder + "LoggingTest");
    EXPECT_EQ(a.getLogLevel(), log4cplus::OFF_LOG_LEVEL);
    LOG4CPLUS_INFO(a, "hidden");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(slurp(path), "");

    log4cplus::Logger b = Utility::CreateTempLogger("LoggingTest.log");
    // A second appender on the same logger would write each line twice.
    EXPECT_EQ(b.getAllAppenders().size(), 1u);
    b.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    LOG4CPLUS_INFO(b, "shown");
    std::string text = slurp(path);
    EXPECT_NE(text.find(" INFO  -shown ["), std::string::npos) << text;
    // The first message was dropped while the level was off, not held back, so raising the level
    // must not bring it out.
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

} // namespace
