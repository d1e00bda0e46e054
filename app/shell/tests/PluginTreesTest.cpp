/*
 * Holds the shell's view keys, model families and library paths to tables of expected results,
 * then checks the tree files staged with the program. The first three tests only call functions on
 * literal input. The last one goes through LeavesNaming, which runs xmllint in a shell, so it
 * needs that tool and the program folder's Config/dev.
 */
#include "app/shell/PluginTrees.h"
#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace shell;

TEST(PluginTrees, ViewKeys)
{
    struct Case {
        int mask;
        const char* group;
        const char* name;
        const wchar_t* key;
    };
    // A key is the family prefix, the group, a dash and the name: QW, G and T give QWG-T. An empty
    // group drops the dash too, as in PM列表.
    const Case cases[] = {
        {kFamilyAnalyser, "G", "T", L"QWG-T"},
        {kFamilyPowerMeter, "", "列表", L"PM列表"},
        {kFamilyRecorder, "实时", "数值", L"MXR实时-数值"},
        {kFamilyQw750, "A", "B", L"QW750A-B"},
        {3, "G", "T", L"G-T"}, // no tree has mask 3: no prefix
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeViewKey(c.mask, c.group, c.name), c.key) << c.name;
}

TEST(PluginTrees, ModelFamilies)
{
    struct Case {
        const wchar_t* model;
        int mask;
    };
    // Matching is case-sensitive, and 4 is also the result for an empty or unmatched model: qw760
    // gives 4 where QW760 gives 1. QW44 gives 4 beside QW41's 2, so the prefix QW4 alone does not
    // decide.
    const Case cases[] = {{L"QW760", 1}, {L"QW720mini", 1}, {L"QW46H", 2},  {L"QW41", 2}, {L"QW780", 8},
                          {L"QW750", 8}, {L"QW44", 4},      {L"MXR900", 4}, {L"", 4},     {L"qw760", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(GetModelFamilyMask(c.model), c.mask) << c.model;
}

TEST(PluginTrees, OnlyLibrariesInsideTheProgramFolderAreLoaded)
{
    const std::string folder = "/opt/orvix";
    struct Case {
        const char* module;
        const char* path; // empty: refused
    };
    // Backslashes count as separators and .dll becomes .so. A .. step is refused even where the
    // path would end inside the folder, as views\..\Evil.dll would.
    const Case cases[] = {
        {"Readout2.dll", "/opt/orvix/Readout2.so"},
        {"views\\Trend.dll", "/opt/orvix/views/Trend.so"},
        {"testviews/FakeViews.so", "/opt/orvix/testviews/FakeViews.so"},
        {"../Evil.dll", ""},
        {"views/../../Evil.dll", ""},
        {"views\\..\\Evil.dll", ""},
        {"/tmp/Evil.so", ""},
        {"\\\\server\\share\\Evil.dll", ""},
        {"C:\\Evil.dll", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveViewLibrary(folder, c.module), c.path) << c.module;
}

namespace {

// The number of view leaves of the staged tree file that name module, counted by xmllint (-1 when it
// could not count).
int LeavesNaming(const std::string& tree, const std::string& module)
{
    // Both names enter the shell command unescaped, so pass plain file names without quotes.
    const std::string command = "xmllint --xpath \"count(//*[@module='" + module + "'])\" '" +
                                Utility::GetProgramFolder() + "/Config/dev/" + tree + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string out;
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    // Error text shares the pipe with the count, so a failed exit status must return before stoi,
    // which throws on text without a leading number.
    if (::pclose(pipe) != 0 || out.empty())
        return -1;
    return std::stoi(out);
}

} // namespace

// Each live view stands once in the tree of the family it serves, and in no other family's tree.
TEST(PluginTrees, ShippedTreesNameEachLiveViewInItsFamilysTreeOnly)
{
    const char* trees[] = {"qw_dev_tree.xml", "qw750_dev_tree.xml", "pm_dev_tree.xml", "mxr_dev_tree.xml"};
    struct Case {
        const char* module;
        int counts[4]; // in the order of trees
    };
    // Tracepane.dll is expected in two trees, once each for qw750 and pm.
    const Case cases[] = {
        {"Phasorpane.dll", {1, 0, 0, 0}},   {"Periodpane.dll", {1, 0, 0, 0}},
        {"Binpane.dll", {1, 0, 0, 0}},      {"Spectrapane.dll", {1, 0, 0, 0}},
        {"Readout2.dll", {0, 1, 0, 0}},     {"Driftline.dll", {0, 1, 0, 0}},
        {"Tracepane.dll", {0, 1, 1, 0}},    {"Columnpane.dll", {0, 0, 1, 0}},
        {"Overtonelist.dll", {0, 1, 0, 0}},
    };
    for (const auto& c : cases)
        for (int t = 0; t < 4; ++t)
            EXPECT_EQ(LeavesNaming(trees[t], c.module), c.counts[t]) << c.module << " in " << trees[t];
}
