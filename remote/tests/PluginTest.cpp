// The data-stream plug-in holder against the test plug-ins of the program folder (remote/testplugin): only
// a regular *.qsx file directly in the folder, named without any path, is loaded.
#include "remote/core/QSXPlugin.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace remote {
namespace {

// Walks one holder through its whole life in order: list, load, describe, start, configure,
// transform, unload. The load is an ASSERT because the later steps need a loaded plug-in.
TEST(Plugin, LoadsDescribesTransformsAndUnloads)
{
    const auto names = CQSXPlugin::ListPlugins();
    // Searched for rather than compared with a full list, since the program folder holds other
    // test plug-ins too.
    EXPECT_NE(std::find(names.begin(), names.end(), "XorPlugin.qsx"), names.end());
    CQSXPlugin p;
    ASSERT_TRUE(p.LoadPlugin("XorPlugin.qsx"));
    // Five comma-separated fields; DisplayName() gives the first, Author() the fourth.
    EXPECT_EQ(p.DescribePlugin(), "Keyed XOR,1.0.0,19-12-2026,Test bench,XorPlugin.qsx");
    EXPECT_EQ(p.DisplayName(), "Keyed XOR");
    EXPECT_EQ(p.Author(), "Test bench");
    EXPECT_EQ(p.Startup(), 0);
    EXPECT_EQ(p.Configure("NoPassword,viewer"), 1);
    unsigned char data[3] = {0x00, 0x5A, 0xFF};
    int out = 0;
    const unsigned char* t = p.TransformBuffer(data, 3, &out);
    // Stops the test here, before a null result could be indexed below.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(out, 3);
    // Each byte is XORed with 0x5A: 0x00 gives 0x5A, 0x5A gives 0x00, 0xFF gives 0xA5.
    EXPECT_EQ(t[0], 0x5A);
    EXPECT_EQ(t[1], 0x00);
    EXPECT_EQ(t[2], 0xA5);
    EXPECT_TRUE(p.UnloadPlugin());
    EXPECT_FALSE(p.Loaded());
}

TEST(Plugin, LackingAnEntryPointIsRefused)
{
    CQSXPlugin p;
    EXPECT_FALSE(p.LoadPlugin("XorPluginNoFree.qsx"));
    EXPECT_FALSE(p.Loaded());
    // A refused load leaves the holder describing itself as empty.
    EXPECT_EQ(p.DescribePlugin(), "No Plugin loaded");
}

TEST(Plugin, OnlyPlainNamesOfRegularFilesInTheFolder)
{
    const std::string program = Utility::GetProgramFolder();
    // Lets the first case climb out and back into the same folder, so its path leads to a real
    // plug-in and only the form of the name can refuse it.
    const std::string stage = std::filesystem::path(program).filename().string();
    const std::string other = std::string(std::getenv("ORVIX_DATA_DIR")) + "/plugins";
    // Creates the parent folder as well, which the copy and the link below need.
    std::filesystem::create_directories(other + "/folder.qsx");
    std::filesystem::copy_file(program + "/XorPlugin.qsx", other + "/Copy.qsx",
                               std::filesystem::copy_options::overwrite_existing);
    ::symlink((program + "/XorPlugin.qsx").c_str(), (other + "/Link.qsx").c_str());
    struct Case {
        std::string name;
        std::string folder;
    };
    for (const Case& c : {Case{"../" + stage + "/XorPlugin.qsx", ""}, Case{program + "/XorPlugin.qsx", ""},
                          Case{"sub/XorPlugin.qsx", ""}, Case{"XorPlugin.so", ""}, Case{"XorPlugin", ""},
                          Case{"..qsx", ""}, Case{"NoPlugin", ""}, Case{"", ""}, Case{"Link.qsx", other},
                          Case{"folder.qsx", other}, Case{"Missing.qsx", ""}}) {
        CQSXPlugin p;
        EXPECT_FALSE(p.LoadPlugin(c.name, c.folder)) << c.name;
    }
    CQSXPlugin copy;
    EXPECT_TRUE(copy.LoadPlugin("Copy.qsx", other)) << "a regular file in the folder asked for";
    // The directory and the symbolic link also end in .qsx, yet neither is listed.
    EXPECT_EQ(CQSXPlugin::ListPlugins(other), std::vector<std::string>{"Copy.qsx"});
}

} // namespace
} // namespace remote
