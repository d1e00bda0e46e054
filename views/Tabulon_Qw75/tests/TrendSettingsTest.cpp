// The QW750 trend's settings file against files written and read by python's struct (kept apart from the
// codec): the layout of four entry arrays per trend, short files that keep what they hold, counts clamped,
// entries outside their kind's tables and slot lists that are no chain replaced by the defaults.
#include "tests/support/CommandOutput.h"
#include "views/Tabulon_Qw75/Qw75TrendSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace tabulon75;

namespace {

// The name holds nothing but the process id, so two TempFiles of one process mean the same file:
// keep one alive at a time. The loops below build theirs inside the body, so the destructor
// removes each file before the next case.
struct TempFile {
    TempFile() : path((fs::temp_directory_path() / ("qw75-trend-" + std::to_string(::getpid()))).string()) {}
    ~TempFile() { fs::remove(path); }
    // The path is quoted for the shell but args is not, so its options split into separate words.
    // The ASSERT inside returns from Write alone; the calling test goes on after a failure.
    void Write(const std::string& args) const
    {
        ASSERT_EQ(std::system(("/usr/bin/python3 " QW75_TREND_FILE " write '" + path + "' " + args).c_str()),
                  0);
    }
    // Gives the script's lines as a map from the first word to the rest: "E4.1 5 26" becomes key
    // "E4.1" with value "5 26". A repeated key keeps its last line, and asking the map for a
    // missing one yields an empty text.
    std::map<std::string, std::string> Read() const
    {
        std::map<std::string, std::string> out;
        std::istringstream lines(
            support::CommandOutput("/usr/bin/python3 " QW75_TREND_FILE " read '" + path + "'"));
        for (std::string line; std::getline(lines, line);)
            out[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
        return out;
    }
    std::string path;
};

// Puts the six compared fields in the order of the script's entry lines and its --entry option, so
// one text serves both directions. %g keeps six significant digits, enough for the small bounds
// used here.
std::string EntryText(const tabulon::OfflineTrendEntry& e)
{
    char text[128];
    std::snprintf(text, sizeof text, "%u %d %d %d %g %g", e.colour, e.item, e.order, e.shown, e.upper,
                  e.lower);
    return text;
}

} // namespace

// Saves with the codec and reads with the script, so a layout mistake made alike in saving and
// loading still shows. In "E4.1" the trend counts from 1 and the kind follows: 1 normal, 2 iec, 3
// cycle, 4 flicker; normal[3] is therefore E4.1.
TEST(Qw75TrendFile, EveryFieldWhereTheStructReaderFindsIt)
{
    TempFile file;
    Qw75TrendSettings s = Qw75TrendSettings::Defaults();
    s.base.timeBase = 5;
    s.base.screenChoice = 1;
    s.base.screenCount = 2;
    // The initialiser runs shown, then item and order third and fourth, colour seventh, lower
    // before upper; the file's text has upper before lower.
    s.base.normal[3] = {1, 0, 26, 499, 0, 0, 0x112233, -5, 7.5};
    s.base.iec[15] = {0, 0, 7, 500, 0, 0, 0x445566, -1, 1};
    s.cycle[8] = {1, 0, 18, 0, 0, 0, 0x778899, -2, 2};
    s.flicker[0] = {1, 0, 6, 0, 0, 0, 0xAABBCC, -3, 3};
    // Slot 8 is the newest and its last value links back to slot 3, whose -1 ends the chain.
    s.base.trendSlots[3] = {0, 1, -1, -1};
    s.base.trendSlots[8] = {1, 0, -1, 3};
    s.base.newest = 8;
    ASSERT_TRUE(SaveQw75TrendSettings(file.path, s));
    auto f = file.Read();
    // 32 header bytes and 16 trends of four 32-byte entries make 2080; the slots, the newest and
    // the count take the other 200.
    EXPECT_EQ(f["size"], "2280");
    EXPECT_EQ(f["H2"], "5");
    EXPECT_EQ(f["H1"], "1");
    EXPECT_EQ(f["E4.1"], std::to_string(0x112233) + " 26 499 1 7.5 -5");
    EXPECT_EQ(f["E16.2"], std::to_string(0x445566) + " 7 500 0 1 -1");
    EXPECT_EQ(f["E9.3"], std::to_string(0x778899) + " 18 0 1 2 -2");
    EXPECT_EQ(f["E1.4"], std::to_string(0xAABBCC) + " 6 0 1 3 -3");
    // Defaults: entry 0 of every kind shown, flicker items i mod 7.
    EXPECT_EQ(f["E1.2"].substr(f["E1.2"].find(' ') + 1), "0 0 1 100 -100");
    // Index 9 gives item 9 mod 7 = 2, hidden because only index 0 starts shown. The colour is cut
    // off before comparing.
    EXPECT_EQ(f["E10.4"].substr(f["E10.4"].find(' ') + 1), "2 0 0 100 -100");
    EXPECT_EQ(f["newest"], "8");
    EXPECT_EQ(f["S4"], "-1 0 1");
    EXPECT_EQ(f["S9"], "3 1 0");
    EXPECT_EQ(f["count"], "2");
    // And back.
    const Qw75TrendSettings back = LoadQw75TrendSettings(file.path);
    EXPECT_EQ(EntryText(back.base.normal[3]), EntryText(s.base.normal[3]));
    EXPECT_EQ(EntryText(back.base.iec[15]), EntryText(s.base.iec[15]));
    EXPECT_EQ(EntryText(back.cycle[8]), EntryText(s.cycle[8]));
    EXPECT_EQ(EntryText(back.flicker[0]), EntryText(s.flicker[0]));
    EXPECT_EQ(back.base.newest, 8);
    EXPECT_EQ(back.base.trendSlots[8].previous, 3);
    EXPECT_EQ(back.base.trendSlots[3].screen, 1);
    EXPECT_EQ(back.base.screenCount, 2);
}

TEST(Qw75TrendFile, AShortFileKeepsTheWholeFieldsItHolds)
{
    const Qw75TrendSettings d = Qw75TrendSettings::Defaults();
    // Index 0's four entries end at 160; index 1's normal entry at 192, cut at 180 inside its bounds.
    struct Case {
        const char* name;
        // Bytes kept from the start of the file.
        int cut;
        bool secondNormal;
    };
    const Case cases[] = {{"through trend 2's normal entry", 192, true},
                          {"inside trend 2's normal bounds", 180, false},
                          {"the header words alone", 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        // Each case writes the same full set of values, so the cut alone decides what the loader
        // finds.
        file.Write(
            "--header 0,2,4,1,2,0,0,1 --count 3 --entry 1.1:4660,15,3,1,9,1 --entry 1.4:4661,6,0,1,9,1 "
            "--entry 2.1:4662,1,0,1,9,1 --slot 1:-1,0,2 --newest 0 --cut " +
            std::to_string(c.cut));
        const Qw75TrendSettings s = LoadQw75TrendSettings(file.path);
        EXPECT_EQ(s.base.autoScale, 0);
        EXPECT_EQ(s.base.timeBase, 4);
        // No count in the file: the layout word's three screens.
        EXPECT_EQ(s.base.screenCount, 3);
        EXPECT_EQ(s.base.screenChoice, 2);
        if (c.cut > 32) {
            EXPECT_EQ(EntryText(s.base.normal[0]), "4660 15 3 1 9 1");
            EXPECT_EQ(EntryText(s.flicker[0]), "4661 6 0 1 9 1");
        } else {
            EXPECT_EQ(EntryText(s.base.normal[0]), EntryText(d.base.normal[0]));
        }
        // At 180 the file still holds 20 of this entry's 32 bytes, yet the entry falls back as a
        // whole, not field by field.
        EXPECT_EQ(EntryText(s.base.normal[1]),
                  c.secondNormal ? "4662 1 0 1 9 1" : EntryText(d.base.normal[1]));
        for (int i = 2; i < 16; ++i)
            EXPECT_EQ(EntryText(s.cycle[i]), EntryText(d.cycle[i]));
        // The slots lie beyond the cut.
        EXPECT_EQ(s.base.trendSlots[0].screen, -1);
        // Default slots must themselves pass the chain check, whatever was lost with the cut.
        EXPECT_TRUE(tabulon::IsTrendSlotChain(s.base));
    }
}

TEST(Qw75TrendFile, ValuesOutsideTheirTablesGiveTheDefaults)
{
    const Qw75TrendSettings d = Qw75TrendSettings::Defaults();
    struct Case {
        const char* name;
        std::string args;
        int count;
        // 1 where the file's slots are taken, -1 where the defaults replace them.
        int firstScreen;
    };
    // Slots are numbered from 1 in the option but linked from 0: newest 1 is "slot 2", which leads
    // to 0, which ends at -1. Its screens 1 and 0 need a count of at least two, which is why a
    // count of -1, clamped to one, rejects the chain.
    const std::string chain = " --slot 1:-1,0,1 --slot 2:0,1,0 --newest 1";
    const Case cases[] = {
        {"a whole chain", "--header 1,1,2,0,0,1,1,1 --count 2" + chain, 2, 1},
        {"a count of 9 is four screens", "--header 1,3,2,0,0,1,1,1 --count 9" + chain, 4, 1},
        {"a count of -1 is one screen, its slots beyond it dealt anew", "--count -1" + chain, 1, -1},
        {"a loop", "--count 2 --slot 1:1,0,1 --slot 2:2,1,0 --slot 3:1,2,0 --newest 2", 2, -1},
        {"a link outside the table", "--count 2 --slot 1:-1,0,1 --slot 2:99,1,0 --newest 1", 2, -1},
        {"the newest outside the table", "--count 2 --slot 1:-1,0,1 --newest 16", 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        // These entries go with every slot case, so a rejected chain must not disturb the entries,
        // nor a bad entry the chain.
        file.Write(c.args +
                   " --entry 3.3:4660,19,0,1,1,0 --entry 4.4:4660,7,0,1,1,0 --entry 5.1:4660,0,3,1,1,0 "
                   "--entry 6.1:4660,15,501,1,1,0 --entry 7.2:4660,8,1,1,1,0 --entry 8.2:0,1,0,1,1,0 "
                   "--entry 9.3:4660,18,0,1,1,0");
        const Qw75TrendSettings s = LoadQw75TrendSettings(file.path);
        EXPECT_EQ(s.base.screenCount, c.count);
        // The choice is the last screen's index: a count of 9 clamped to 4 gives 3.
        EXPECT_EQ(s.base.screenChoice, c.count - 1);
        EXPECT_EQ(s.base.trendSlots[0].screen, c.firstScreen);
        EXPECT_TRUE(tabulon::IsTrendSlotChain(s.base));
        // Cycle item 19, flicker item 7, an order on an item without orders, order 501, an IEC order on an
        // item without orders, colour 0: each that trend's defaults; cycle item 18 is taken.
        EXPECT_EQ(EntryText(s.cycle[2]), EntryText(d.cycle[2]));
        EXPECT_EQ(EntryText(s.flicker[3]), EntryText(d.flicker[3]));
        EXPECT_EQ(EntryText(s.base.normal[4]), EntryText(d.base.normal[4]));
        EXPECT_EQ(EntryText(s.base.normal[5]), EntryText(d.base.normal[5]));
        EXPECT_EQ(EntryText(s.base.iec[6]), EntryText(d.base.iec[6]));
        EXPECT_EQ(EntryText(s.base.iec[7]), EntryText(d.base.iec[7]));
        // The highest cycle item accepted, next to the refused 19; it also shows that one bad
        // entry does not discard the others.
        EXPECT_EQ(EntryText(s.cycle[8]), "4660 18 0 1 1 0");
    }
}
