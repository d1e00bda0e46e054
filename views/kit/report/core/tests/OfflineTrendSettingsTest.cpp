// The offline trend's settings file against python's struct module: what the view writes, python reads
// field by field; what python writes loads; short, long and garbled files give the defaults, and a broken
// list of drawn trends is rebuilt from the shown flags.
#include "views/kit/report/core/OfflineTrendSettings.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

using namespace tabulon;

namespace {

// Creates a new folder on each call, which the test removes at its end. The result is empty if the
// folder cannot be made.
std::string Folder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "offline-trend-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
    // real path afterwards.
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// Runs the fixture script and returns the status from pclose, which is 0 only if the script ended
// normally with exit code 0, or -1 if the pipe could not be opened. Lines of the form name=value
// go into fields when a map is given.
int Python(const std::string& args, std::map<std::string, std::string>* fields = nullptr)
{
    const std::string command = std::string("/usr/bin/python3 ") + TABULON_TREND_FILE + " " + args;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[512];
    // The output is read to its end even without a map, so that the script can finish writing
    // before the pipe is closed.
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        const size_t eq = text.find('=');
        // The split is at the first '=', so a value may itself contain one. Lines without any are
        // passed over.
        if (fields && eq != std::string::npos)
            (*fields)[text.substr(0, eq)] = text.substr(eq + 1);
    }
    return ::pclose(pipe);
}

// The fixture's values (offline_trend_file.py good).
void ExpectFixture(const OfflineTrendSettings& s)
{
    EXPECT_EQ(s.autoScale, 0);
    EXPECT_EQ(s.screenChoice, 2);
    EXPECT_EQ(s.timeBase, 4);
    EXPECT_EQ(s.fill, 1);
    EXPECT_EQ(s.grid, 2);
    EXPECT_EQ(s.labels, 0);
    EXPECT_EQ(s.scaleValues, 1);
    EXPECT_EQ(s.autoWaveform, 0);
    EXPECT_EQ(s.screenCount, 3);
    for (int n = 0; n < kTrendCount; ++n) {
        const bool drawn = n == 2 || n == 5 || n == 9;
        const OfflineTrendEntry& e = s.normal[n];
        EXPECT_EQ(e.colour, 0x010203u + n);
        // The remainder keeps the item below 133: trend 14 gives 126, and trend 15 gives 135 - 133
        // = 2.
        EXPECT_EQ(e.item, (n * 9) % 133);
        EXPECT_EQ(e.order, n * 8);
        EXPECT_EQ(e.shown, drawn ? 1 : 0);
        EXPECT_EQ(e.upper, 250.5 + n);
        EXPECT_EQ(e.lower, -12.25 - n);
        const OfflineTrendEntry& h = s.iec[n];
        EXPECT_EQ(h.colour, 0x102030u + n);
        EXPECT_EQ(h.item, (n * 3) % 25);
        EXPECT_EQ(h.order, n * 16);
        // The flags are the reverse of those in the normal list, so mixing up the two lists would
        // show.
        EXPECT_EQ(h.shown, drawn ? 0 : 1);
        EXPECT_EQ(h.upper, 1e-3 * n);
        EXPECT_EQ(h.lower, -7.5 * n);
        // Not in the file.
        for (const OfflineTrendEntry* x : {&e, &h}) {
            EXPECT_EQ(x->element, 0);
            // After a load the extremes stand at start values, largest far negative and smallest
            // far positive.
            EXPECT_EQ(x->largest, -9.91e37);
            EXPECT_EQ(x->smallest, 9.91e37);
        }
        EXPECT_EQ(s.trendSlots[n].series, -1);
    }
    // The list of drawn trends runs backwards from here: 9, then 5, then 2 through their previous
    // fields.
    EXPECT_EQ(s.newest, 9);
}

} // namespace

TEST(OfflineTrendSettings, AFirstStartShowsTrendOneInRedOnOneScreen)
{
    const std::string folder = Folder();
    // The folder is new and holds no such file, so the load falls back to the defaults.
    const OfflineTrendSettings s = LoadOfflineTrendSettings(folder + "/offline_qw_trend");
    EXPECT_EQ(s.screenCount, 1);
    EXPECT_EQ(s.screenChoice, 0);
    EXPECT_EQ(s.autoScale, 1);
    EXPECT_EQ(s.grid, 0);
    EXPECT_EQ(s.labels, 1);
    EXPECT_EQ(s.scaleValues, 1);
    EXPECT_EQ(s.timeBase, 2); // "10s/div"
    for (const auto* entries : {&s.normal, &s.iec}) {
        EXPECT_EQ((*entries)[0].shown, 1);
        EXPECT_EQ((*entries)[0].colour, 0x0000FFu);
        EXPECT_EQ((*entries)[15].colour, 0x80FF00u);
        EXPECT_EQ((*entries)[7].item, 7);
        EXPECT_EQ((*entries)[7].shown, 0);
    }
    // Trend 0 is flagged as shown, yet the defaults link no trend into the list.
    for (const OfflineTrendSlot& slot : s.trendSlots)
        EXPECT_EQ(slot.rank, -1);
    std::filesystem::remove_all(folder);
}

TEST(OfflineTrendSettings, AFileWrittenByPythonLoadsAndSavesBackFieldByField)
{
    const std::string folder = Folder();
    const std::string from = folder + "/python";
    ASSERT_EQ(Python("make " + from + " good"), 0);
    const OfflineTrendSettings s = LoadOfflineTrendSettings(from);
    ExpectFixture(s);
    // The trends are ranked in drawing order: 2 has rank 0, 5 has rank 1 and points back to 2.
    EXPECT_EQ(s.trendSlots[2].rank, 0);
    EXPECT_EQ(s.trendSlots[5].previous, 2);
    EXPECT_EQ(s.trendSlots[9].screen, 0);
    EXPECT_EQ(s.trendSlots[11].screen, 2); // a hidden trend keeps its screen

    // Saved into a folder that does not exist yet: python reads every field back as the fixture wrote it.
    const std::string to = folder + "/Config/Current/offline_qw_trend";
    ASSERT_TRUE(SaveOfflineTrendSettings(to, s));
    EXPECT_EQ(std::filesystem::file_size(to), kOfflineTrendFileSize);
    std::map<std::string, std::string> wrote, read;
    ASSERT_EQ(Python("read " + from, &wrote), 0);
    ASSERT_EQ(Python("read " + to, &read), 0);
    // Eight settings, six fields for each of 16 trends in two lists (16 * 12), the screen count,
    // three fields for each of 16 slots, and the newest trend: 250 fields.
    EXPECT_EQ(read.size(), 8u + 16 * 12 + 1 + 16 * 3 + 1);
    // Comparing what python reads from both files catches a shifted or missing field that loading
    // with our own code could hide.
    EXPECT_EQ(read, wrote);
    // Trend 7 has the upper value 1e-3 * 7, and the text must come back exactly, so the double
    // survives the round trip unrounded.
    EXPECT_EQ(read["h7.upper"], "0.007");
    EXPECT_EQ(read["s5.rank"], "1");
    std::filesystem::remove_all(folder);
}

TEST(OfflineTrendSettings, ShortLongAndOutOfRangeFilesGiveTheDefaults)
{
    const std::string folder = Folder();
    // Settings are compared in encoded form, which covers every stored field at once.
    const auto defaults = EncodeOfflineTrendSettings(OfflineTrendSettings::Defaults());
    for (const char* kind :
         {"short", "long", "empty", "bad-screens0", "bad-screens5", "bad-choice4", "bad-timebase7",
          "bad-grid3", "bad-auto2", "bad-item133", "bad-itemneg", "bad-iecitem25", "bad-order129",
          "bad-iecorder257", "bad-colour0", "bad-colourhigh", "bad-shown2", "bad-uppernan", "bad-lowerinf"}) {
        const std::string path = folder + "/" + kind;
        ASSERT_EQ(Python("make " + path + " " + kind), 0) << kind;
        // One unusable value costs the whole file: the result is the complete defaults and not the
        // remaining fields with a gap filled.
        EXPECT_EQ(EncodeOfflineTrendSettings(LoadOfflineTrendSettings(path)), defaults) << kind;
    }
    std::filesystem::remove_all(folder);
}

TEST(OfflineTrendSettings, ABrokenListOfDrawnTrendsIsRebuiltFromTheShownFlags)
{
    const std::string folder = Folder();
    for (const char* kind : {"loop", "rank16", "newest16", "screen3"}) {
        const std::string path = folder + "/" + kind;
        ASSERT_EQ(Python("make " + path + " " + kind), 0) << kind;
        const OfflineTrendSettings s = LoadOfflineTrendSettings(path);
        SCOPED_TRACE(kind);
        ExpectFixture(s); // everything but the list is kept
        // Trends 2, 5 and 9 are shown: chained in index order, each on screen index mod 3.
        for (int n = 0; n < kTrendCount; ++n) {
            const OfflineTrendSlot& slot = s.trendSlots[n];
            // Trend 5, for example, gets rank 1, screen 5 % 3 = 2 and previous 2.
            const int rank = n == 2 ? 0 : n == 5 ? 1 : n == 9 ? 2 : -1;
            EXPECT_EQ(slot.rank, rank) << n;
            // A rebuild drops the screen of hidden trends, unlike an intact file, where trend 11
            // keeps screen 2.
            EXPECT_EQ(slot.screen, rank < 0 ? -1 : n % 3) << n;
            EXPECT_EQ(slot.previous, n == 5 ? 2 : n == 9 ? 5 : -1) << n;
        }
        EXPECT_TRUE(IsTrendSlotChain(s));
    }
    std::filesystem::remove_all(folder);
}
