// The power-meter trend's settings file against files written and read by python's struct (a writer and
// reader kept apart from the codec): short files keep what they hold, counts out of range are clamped,
// assignments that are no chain are dealt out anew; and the element choices of the three models.
#include "views/PMTabulon/core/PmTrend.h"
#include "views/PMTabulon/core/tests/RunText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace pmtabulon;
using pm_tests::RunText;

namespace {

// The name carries only the process id, so test processes running side by side keep apart, but two
// TempFile objects alive in one process share one file. Keep one per scope; the destructor clears
// the path for the next case.
struct TempFile {
    TempFile()
        : path((fs::temp_directory_path() / ("pm-trend-" + std::to_string(::getpid()) + ".bin")).string())
    {
    }
    ~TempFile() { fs::remove(path); }
    void Write(const std::string& args) const
    {
        // The arguments go to the shell unquoted so that they split into separate options. A
        // failed assertion leaves only Write, so the calling test runs on and loads whatever is at
        // the path.
        ASSERT_EQ(std::system(("/usr/bin/python3 " PM_TREND_FILE " write '" + path + "' " + args).c_str()),
                  0);
    }
    // The file as python reads it: one line per field name.
    std::map<std::string, std::string> Read() const
    {
        std::map<std::string, std::string> out;
        std::istringstream lines(RunText("/usr/bin/python3 " PM_TREND_FILE " read '" + path + "'"));
        std::string line;
        // Only the first space splits, so T1's six numbers stay one string. On a line without a
        // space, npos + 1 wraps to 0 and the line becomes its own value.
        while (std::getline(lines, line))
            out[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
        return out;
    }
    std::string path;
};

} // namespace

TEST(PmTrendFile, TheDefaultsAsPythonReadsThem)
{
    TempFile file;
    ASSERT_TRUE(SavePmTrendSettings(file.path, PmTrendDefaults()));
    auto f = file.Read();
    // 744 = 32 for the header + 16 * 32 for the trends + 16 * 12 for the assignments + 4 for the
    // head + 4 for the count.
    EXPECT_EQ(f["size"], "744");
    EXPECT_EQ(f["autoScale"], "1");
    EXPECT_EQ(f["screenLayout"], "0");
    EXPECT_EQ(f["timePerDiv"], "2");
    EXPECT_EQ(f["showLabels"], "1");
    EXPECT_EQ(f["showScaleValues"], "1");
    EXPECT_EQ(f["markerType"], "0");
    // Colour as 0x00BBGGRR, item, order, shown, yMax, yMin.
    EXPECT_EQ(f["T1"], "255 0 0 1 100 -100");
    EXPECT_EQ(f["T2"], "65280 1 0 0 100 -100");
    // Red 255 and green 128 in the second byte make 33023. Items count from 0, so trend 5 starts
    // on item 4.
    EXPECT_EQ(f["T5"], std::to_string(255 + 128 * 256) + " 4 0 0 100 -100");
    EXPECT_EQ(f["T16"], std::to_string(128 * 65536 + 255 * 256) + " 15 0 0 100 -100");
    EXPECT_EQ(f["head"], "0");
    EXPECT_EQ(f["A1"], "-1 -1 -1");
    EXPECT_EQ(f["count"], "1");
}

TEST(PmTrendFile, AShortFileKeepsWhatItHoldsAndTheDefaultsStandForTheRest)
{
    struct Case {
        const char* name;
        // Bytes left in the file after cutting.
        int cut;
        int expectedCount;
        bool thirdTrendRead;
    };
    // 32 + 3 * 32 bytes hold the header and trends 1 to 3; 80 bytes cut trend 2 in half.
    const Case cases[] = {
        {"header and three trends", 128, 3, true},
        {"trend 2 cut in half", 80, 3, false},
        {"the header alone", 32, 3, false},
        {"half the header", 10, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        // The cuts all drop the count, which lies behind the trends. Three screens are still
        // expected because the header's second number, the layout 2, sits in bytes 4 to 7 and
        // survives even the cut at 10.
        file.Write(
            "--header 0,2,5,1,2,0,0,1 --count 3 --trend 1:1193046,3,0,0,50,-5 --trend 2:4660,23,4,1,9,1 "
            "--trend 3:16711680,25,49,1,2,-2 --cut " +
            std::to_string(c.cut));
        const trend::TrendSettings s = LoadPmTrendSettings(file.path);
        const trend::TrendSettings d = PmTrendDefaults();
        EXPECT_EQ(s.autoScale, c.cut >= 4 ? 0 : 1);
        EXPECT_EQ(s.screenCount, c.expectedCount);
        EXPECT_EQ(s.screenIndex, c.expectedCount - 1);
        // The third header number fills bytes 8 to 11, so a file of 10 bytes holds only half of it
        // and the default must stand.
        EXPECT_EQ(s.timeBase, c.cut >= 12 ? 5 : d.timeBase);
        EXPECT_EQ(s.followTime, c.cut >= 32 ? 1 : 0);
        // Trend 1 ends at byte 32 + 32 = 64. Its values differ from the defaults, so a loader that
        // skipped the record would fail here.
        if (c.cut >= 64) {
            EXPECT_EQ(s.trends[0].colour, 1193046u);
            EXPECT_EQ(s.trends[0].item, 3);
            EXPECT_EQ(s.trends[0].enabled, 0);
            EXPECT_EQ(s.trends[0].upper, 50);
            EXPECT_EQ(s.trends[0].lower, -5);
        } else {
            EXPECT_EQ(s.trends[0].colour, d.trends[0].colour);
            EXPECT_EQ(s.trends[0].enabled, 1);
        }
        if (c.thirdTrendRead) {
            EXPECT_EQ(s.trends[2].item, 25);
            EXPECT_EQ(s.trends[2].order, 49);
        } else {
            EXPECT_EQ(s.trends[2].item, d.trends[2].item);
            EXPECT_EQ(s.trends[2].colour, d.trends[2].colour);
        }
        // Trends 4 to 16 lie past the longest cut: each keeps its own index as item and is placed
        // on no screen.
        for (int n = 3; n < 16; ++n) {
            EXPECT_EQ(s.trends[n].item, n);
            EXPECT_EQ(s.trends[n].colour, d.trends[n].colour);
            EXPECT_EQ(s.traces[n].screen, -1);
        }
    }
}

TEST(PmTrendFile, CountsAndAssignmentsOutsideTheirTablesAreMended)
{
    struct Case {
        const char* name;
        std::string args;
        int count;
        // -1 means the trend is on no screen.
        std::array<int, 3> screens; // of trends 1 to 3
        int head;
    };
    // Each assignment gives the previous trend's index first and the screen last, counted from 0.
    // From head 2 the links run 2, 1, 0 and end at -1, passing each placed trend once.
    const std::string chain = " --assign 1:-1,0,0 --assign 2:0,1,1 --assign 3:1,2,1 --head 2";
    // One bad link, head or screen discards the whole table: trend 1 loses its place too, though
    // its own record is sound, and the head returns to 0.
    const Case cases[] = {
        {"a whole chain on two screens", "--header 1,1,2,0,0,1,1,0 --count 2" + chain, 2, {0, 1, 1}, 2},
        {"a count of 9 is four screens", "--header 1,3,2,0,0,1,1,0 --count 9" + chain, 4, {0, 1, 1}, 2},
        {"a count of 0 is one screen: the screens above it are dealt out anew",
         "--header 1,0,2,0,0,1,1,0 --count 0" + chain,
         1,
         {-1, -1, -1},
         0},
        {"a loop of previous links",
         "--count 2 --assign 1:-1,0,0 --assign 2:2,1,1 --assign 3:1,2,1 --head 2",
         2,
         {-1, -1, -1},
         0},
        {"a previous link outside the table",
         "--count 2 --assign 1:-1,0,0 --assign 2:40,1,1 --head 1",
         2,
         {-1, -1, -1},
         0},
        {"a head outside the table", "--count 2 --assign 1:-1,0,0 --head -7", 2, {-1, -1, -1}, 0},
        {"a placed trend off the chain",
         "--count 2 --assign 1:-1,0,0 --assign 5:-1,0,1 --head 0",
         2,
         {-1, -1, -1},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        file.Write(c.args);
        const trend::TrendSettings s = LoadPmTrendSettings(file.path);
        EXPECT_EQ(s.screenCount, c.count);
        EXPECT_EQ(s.screenIndex, c.count - 1);
        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(s.traces[n].screen, c.screens[n]) << n;
        EXPECT_EQ(s.lastTraced, c.head);
        // This holds for the reset cases too, so a table with nothing placed and head 0 must count
        // as a chain.
        EXPECT_TRUE(IsAssignmentChain(s));
    }
}

TEST(PmTrendFile, ItemsAndOrdersOutsideTheReportsTablesGiveThatTrendsDefaults)
{
    TempFile file;
    // Both sides of each limit: item 31 and order 49 are kept, item 32 and order 50 are refused.
    // One refused field costs the trend its whole record, so trend 3 loses its valid item 22 as
    // well.
    file.Write("--trend 2:4660,32,0,1,1,0 --trend 3:4660,22,50,1,1,0 --trend 4:4660,31,49,1,1,0");
    const trend::TrendSettings s = LoadPmTrendSettings(file.path);
    EXPECT_EQ(s.trends[1].item, 1);
    EXPECT_EQ(s.trends[1].colour, PmTrendDefaults().trends[1].colour);
    EXPECT_EQ(s.trends[2].item, 2);
    EXPECT_EQ(s.trends[3].item, 31);
    EXPECT_EQ(s.trends[3].order, 49);
    EXPECT_EQ(s.trends[3].colour, 4660u);
}

TEST(PmTrendElements, PositionsAndCaptionsOfTheThreeModels)
{
    struct Case {
        // The stored value is independent of the model, 0 to 2 for elements 1 to 3 and 3 for ΣA;
        // the position is its place among the choices that model offers. Model 2 has no element 2,
        // so stored 2 moves up to position 1.
        int model, stored, position;
        const char* caption;
    };
    const Case cases[] = {
        {1, 0, 0, "1"},  {1, 2, 0, "3"}, {2, 0, 0, "1"},  {2, 2, 1, "3"},
        {2, 3, 2, "ΣA"}, {3, 1, 1, "2"}, {3, 3, 3, "ΣA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElementPositionOf(c.model, c.stored), c.position) << c.model << " " << c.stored;
        // The caption follows the stored value alone: model 1 shows stored 2 at position 0, yet
        // its caption stays "3".
        EXPECT_EQ(ElementCaption(c.stored), c.caption);
    }
    // The way back from position to stored value; for model 2 it must step over the absent
    // element, so 1 gives 2 and 2 gives 3.
    EXPECT_EQ(StoredElementOf(2, 1), 2);
    EXPECT_EQ(StoredElementOf(2, 2), 3);
    EXPECT_EQ(StoredElementOf(2, 0), 0);
    EXPECT_EQ(StoredElementOf(3, 2), 2);
}
