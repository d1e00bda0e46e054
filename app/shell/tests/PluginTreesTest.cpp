#include "app/shell/PluginTrees.h"

#include <gtest/gtest.h>

using namespace shell;

TEST(PluginTrees, ViewKeys)
{
    struct Case {
        int mask;
        const char* group;
        const char* name;
        const wchar_t* key;
    };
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
