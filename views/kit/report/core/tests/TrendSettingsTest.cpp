// The trend settings file against a reader and a maker written apart in python.
#include "views/kit/report/core/TrendSettings.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

// Runs the python tool through a shell, so args is split at spaces, and returns its standard
// output. A non-zero exit is recorded as a failure but the text is still returned, because gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::string RunTool(const std::string& args)
{
    const std::string cmd = std::string("/usr/bin/python3 ") + TREND_FILE_TOOL + " " + args;
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        EXPECT_EQ(::pclose(p), 0) << cmd;
    }
    return out;
}

// Turns the tool's name=value lines into a map, cutting each at its first '='. Lines without one
// are skipped, and a repeated name keeps its last value.
std::map<std::string, std::string> ReadFields(const std::string& path)
{
    std::map<std::string, std::string> fields;
    const std::string text = RunTool("read " + path);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // Without a final newline, end is npos and the oversized count is clamped to the rest of
        // the text; at then moves to text.size() and ends the loop.
        const std::string line = text.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return fields;
}

// The mkdir result is ignored because the folder usually exists already from an earlier call.
std::string Scratch(const std::string& name)
{
    ::mkdir(Utility::GetConfigFolder().c_str(), 0755);
    return Utility::JoinPath(Utility::GetConfigFolder(), name);
}

// Leaves allOn out, since it differs between callers: 1 when there is no file, 0 when a file was
// there but refused.
void ExpectDefaults(const trend::TrendSettings& s)
{
    EXPECT_EQ(s.screenCount, 1);
    EXPECT_EQ(s.screenIndex, 0);
    EXPECT_EQ(s.autoScale, 1);
    EXPECT_EQ(s.timeBase, 2);
    EXPECT_EQ(s.showLabels, 1);
    EXPECT_EQ(s.scaleValues, 1);
    EXPECT_EQ(s.followTime, 1);
    for (int n = 0; n < trend::kTrendCount; ++n) {
        EXPECT_EQ(s.trends[n].enabled, 0) << n;
        // Each trend starts on the item of its own number, so trend 15 shows item 15.
        EXPECT_EQ(s.trends[n].item, n);
        EXPECT_EQ(s.traces[n].screen, -1);
        EXPECT_EQ(s.traces[n].serial, -1);
    }
    EXPECT_EQ(s.trends[0].colour, 0x0000FFu);
    EXPECT_EQ(s.trends[15].colour, 0x85E6EEu);
}

TEST(TrendSettingsFile, FirstStartHasOneScreenAutoScaleAndEveryTrendOff)
{
    const std::string path = Scratch("absent_QW_trend");
    const trend::TrendSettings s = trend::LoadTrendSettings(path);
    ExpectDefaults(s);
    EXPECT_EQ(s.allOn, 1);
    EXPECT_EQ(trend::TrendSettingsPath(), Utility::GetConfigFolder() + "/QW_trend");
}

TEST(TrendSettingsFile, WrittenFileReadsBackFieldByFieldInPython)
{
    // Starts from the defaults so that untouched entries such as t0 and a0 can be checked in the
    // file too.
    trend::TrendSettings s = trend::TrendSettings::Defaults();
    s.autoScale = 0;
    s.screenIndex = 3;
    s.screenCount = 4;
    s.timeBase = 6;
    s.pointMode = 1;
    s.graticule = 2;
    s.showLabels = 0;
    s.scaleValues = 0;
    s.followTime = 0;
    s.trends[9] = {1, 3, 17, 250, 5.0, 1.0, 0x123456, -0.125, 1.5e6};
    s.trends[9].element = 3;
    // Serial 2, screen 3 and previous 4 reach the file; the 7 is the trace id, which must come
    // back as -1.
    s.traces[9] = {2, 3, 7, 4};
    s.lastTraced = 9;
    const std::string path = Scratch("written_QW_trend");
    ASSERT_TRUE(trend::SaveTrendSettings(path, s));

    // Not const, because the lookup below uses operator[]: a missing name yields an empty string
    // and fails its comparison.
    auto f = ReadFields(path);
    const std::map<std::string, std::string> want = {
        {"autoScale", "0"},        {"screenIndex", "3"},   {"timeBase", "6"},         {"pointMode", "1"},
        {"graticule", "2"},        {"showLabels", "0"},    {"scaleValues", "0"},      {"followTime", "0"},
        {"t9.colour", "1193046"},  {"t9.item", "17"},      {"t9.order", "250"},       {"t9.enabled", "1"},
        {"t9.upper", "1500000.0"}, {"t9.lower", "-0.125"}, {"t0.colour", "255"},      {"t0.item", "0"},
        {"t0.upper", "100.0"},     {"t0.lower", "-100.0"}, {"t15.colour", "8775406"}, {"t15.item", "15"},
        {"lastTraced", "9"},       {"a9.previous", "4"},   {"a9.serial", "2"},        {"a9.screen", "3"},
        {"a0.previous", "-1"},     {"a0.serial", "-1"},    {"a0.screen", "-1"},       {"screenCount", "4"}};
    for (const auto& [name, value] : want)
        EXPECT_EQ(f[name], value) << name;
    // 8 + 96 + 1 + 48 + 1 = 154 fields, so a field the list above does not name cannot slip in
    // unnoticed.
    EXPECT_EQ(f.size(), 8u + 16 * 6 + 1 + 16 * 3 + 1);

    // Loaded again: the trace id and the values seen are not kept.
    const trend::TrendSettings back = trend::LoadTrendSettings(path);
    EXPECT_EQ(back.trends[9].item, 17);
    EXPECT_EQ(back.trends[9].upper, 1.5e6);
    EXPECT_EQ(back.traces[9].traceId, -1);
    EXPECT_EQ(back.trends[9].largest, trend::kNoLargest);
    EXPECT_EQ(back.screenCount, 4);
}

TEST(TrendSettingsFile, PythonMadeFileLoadsAsWritten)
{
    const std::string path = Scratch("good_QW_trend");
    RunTool("make " + path + " good");
    const trend::TrendSettings s = trend::LoadTrendSettings(path);
    EXPECT_EQ(s.allOn, 0);
    EXPECT_EQ(s.screenCount, 3);
    EXPECT_EQ(s.timeBase, 4);
    EXPECT_EQ(s.graticule, 2);
    EXPECT_EQ(s.trends[5].enabled, 1);
    EXPECT_EQ(s.trends[5].colour, 0x010208u);
    EXPECT_EQ(s.trends[5].item, 35);
    EXPECT_EQ(s.trends[5].order, 150);
    // 255.5 and -17.25 are exact in binary, so plain equality holds.
    EXPECT_EQ(s.trends[5].upper, 255.5);
    EXPECT_EQ(s.trends[5].lower, -17.25);
    EXPECT_EQ(s.traces[5].serial, 0);
    EXPECT_EQ(s.traces[8].screen, 2);
    EXPECT_EQ(s.lastTraced, 5);

    // Saved again, the python reader sees the same fields.
    const std::string again = Scratch("good_again_QW_trend");
    ASSERT_TRUE(trend::SaveTrendSettings(again, s));
    EXPECT_EQ(ReadFields(again), ReadFields(path));
}

// One bad field must discard the whole file, not just that field, hence the full default check for
// each kind.
TEST(TrendSettingsFile, ShortLongAndOutOfRangeFilesKeepTheDefaults)
{
    for (const char* kind :
         {"short", "long", "empty", "bad-screens0", "bad-screens5", "bad-index4", "bad-timebase",
          "bad-graticule", "bad-item126", "bad-itemneg", "bad-order", "bad-enabled", "bad-colour0",
          "bad-crossed", "bad-nan", "bad-screen4", "bad-serial", "bad-last"}) {
        SCOPED_TRACE(kind);
        const std::string path = Scratch(std::string(kind) + "_QW_trend");
        RunTool("make " + path + " " + kind);
        const trend::TrendSettings s = trend::LoadTrendSettings(path);
        ExpectDefaults(s);
        // Tells a refused file from an absent one: had the tool made no file, the defaults would
        // still match but allOn would be 1.
        EXPECT_EQ(s.allOn, 0);
    }
}

} // namespace
