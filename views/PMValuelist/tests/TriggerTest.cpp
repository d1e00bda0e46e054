// Trigger conditions and the stored settings: evaluation, the lists in the ini file and the settings keys.
#include "views/PMValuelist/StoreManager.h"
#include "views/PMValuelist/StoreSettings.h"
#include "views/PMValuelist/tests/Readings.h"

#include "app/device/CIni.h"
#include "base/ProgramFolder.h"
#include "compat/ini/PrivateProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using pmview::TrigerCondition;
using pmview::test::MakeReading;

namespace {

// Only P of the first element's normal block is overwritten, which is what a condition on item
// 1006, channel 1 compares; the other values stay those of reading 0.
Utility::SmartPtr<qw40::MeasureData> WithP(double p)
{
    auto m = MakeReading(0);
    m->normal[0][qw40::kP] = p;
    return m;
}

// Opening the stream without append mode empties an older file of that name. The unnamed stream is
// destroyed at the end of its statement, so the text is flushed and the file closed before a CIni
// opens the returned path.
std::string FreshIni(const std::string& name, const std::string& text)
{
    fs::create_directories(Utility::GetConfigFolder());
    const std::string path = Utility::JoinPath(Utility::GetConfigFolder(), name);
    std::ofstream(path) << text;
    return path;
}

// The readings a trigger run stores, by their P values, read back from the run's files.
std::vector<std::string> StoredLines(const std::string& folder)
{
    std::vector<std::string> lines;
    std::vector<fs::path> files;
    for (const auto& run : fs::directory_iterator(folder))
        for (const auto& f : fs::directory_iterator(run.path()))
            files.push_back(f.path());
    // Directory iteration has no fixed order. Shorter paths go first so that file numbers sort by
    // value: PM_CSV_Data_2.csv comes before PM_CSV_Data_10.csv, where a plain text sort would put
    // 10 ahead of 2.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return a.string().size() != b.string().size() ? a.string().size() < b.string().size() : a < b;
    });
    for (const auto& f : files) {
        std::ifstream in(f);
        std::string line;
        std::getline(in, line); // header
        // Each line is cut after its second comma and prefixed with its file name, so
        // "a,b,120.00000," in the first file becomes "PM_CSV_Data_0.csv:120.00000,".
        while (std::getline(in, line))
            lines.push_back(f.filename().string() + ":" +
                            line.substr(line.find(',', line.find(',') + 1) + 1));
    }
    return lines;
}

// Pushes one reading per entry of ps through a real StoreManager in trigger mode and returns what
// reached the disk. An empty result stands for a run that made no folder.
std::vector<std::string> RunTrigger(const std::string& name, std::vector<TrigerCondition> start,
                                    std::vector<TrigerCondition> end, const std::vector<double>& ps)
{
    pmview::StoreSettings s(3);
    s.storeMode = pmview::kTrigger;
    s.splitStore = true;
    // Larger than the number of readings a case pushes, so a new file number in the result comes
    // from an end condition and not from a full file.
    s.singleStoreCounts = 100;
    // With one item and one channel on, a stored line has a single value after its first two
    // fields, which is what StoredLines relies on when it cuts.
    s.items.fill(0);
    s.items[2] = 1; // P
    s.channels = {1, 0, 0, 0};
    s.folder = Utility::JoinPath(Utility::GetAppDataFolder(), name);
    // StoredLines collects from each run folder it finds, so runs left by an earlier execution
    // would otherwise mix into the result.
    fs::remove_all(s.folder);
    s.startList = std::move(start);
    s.endList = std::move(end);
    {
        // The inner scope destroys the manager before the files are read back.
        pmview::StoreManager m("PM", {});
        m.Start(s);
        for (double p : ps)
            m.Push(WithP(p));
        m.Stop(30000);
        // Each case closes at most as many batches as may wait for the writer: nothing is dropped.
        EXPECT_EQ(m.Dropped(), 0u);
    }
    // directory_iterator throws on a folder that does not exist, so the case where nothing was
    // stored has to return before StoredLines.
    if (!fs::exists(s.folder))
        return {};
    return StoredLines(s.folder);
}

} // namespace

TEST(Trigger, Comparisons)
{
    auto m = WithP(100);
    // P of the reading, 100, is the left operand and value the right one: holds(0, 99.9999) asks
    // whether 100 > 99.9999.
    auto holds = [&](int comparison, double value) {
        return pmview::EvaluateTrigerCondition(*m, TrigerCondition{1006, 1, 0, comparison, value});
    };
    EXPECT_FALSE(holds(0, 100));
    EXPECT_TRUE(holds(0, 99.9999));
    EXPECT_TRUE(holds(1, 100.0001));
    EXPECT_TRUE(holds(2, 100.000005)) << "= holds within 0.00001";
    EXPECT_FALSE(holds(2, 100.0001));
    EXPECT_FALSE(holds(3, 100)) << ">= with equal values does not hold";
    EXPECT_FALSE(holds(4, 100));
    EXPECT_TRUE(holds(3, 99.9));
    EXPECT_TRUE(holds(4, 100.1));
    EXPECT_TRUE(holds(5, 100.1));
    EXPECT_FALSE(holds(5, 100));
    EXPECT_FALSE(holds(6, 0)) << "no such comparison";
    // Sources: Ipeak(+) is the positive current peak (index 12), harmonics by order, the thd values.
    auto r = MakeReading(7);
    // Element 2 adds 100 and index 12 adds 0.012 to the base 7, so the condition must find 107.012
    // to hold; a neighbouring index or element would miss the tolerance.
    EXPECT_TRUE(pmview::EvaluateTrigerCondition(*r, {1015, 2, 0, 2, 7 + 100 + 0.012}));
    EXPECT_TRUE(pmview::EvaluateTrigerCondition(*r, {1027, 3, 5, 2, 7 + 0.01 * 40}));
    EXPECT_TRUE(pmview::EvaluateTrigerCondition(*r, {1036, 1, 0, 2, 1.5}));
    EXPECT_FALSE(pmview::EvaluateTrigerCondition(*r, {1027, 1, 0, 2, 7})) << "order 0 names no record";
    // The reading's base value is 1, the value asked for, so a lookup that fell back to element 1
    // would wrongly hold.
    EXPECT_FALSE(pmview::EvaluateTrigerCondition(*MakeReading(1, 1), {1004, 3, 0, 2, 1})) << "no element 3";
}

TEST(Trigger, StoresFromTheStartUpToAndIncludingTheEnd)
{
    // 10 and 100 do not exceed 100, so 100.00002 opens the first window. 50 is not below 50 and
    // stays inside; 49.99998 ends the window and is stored with it. 30 falls between windows, 101
    // opens the second and 20 closes it.
    const auto lines = RunTrigger("trig_window", {{1006, 1, 0, 0, 100}}, {{1006, 1, 0, 1, 50}},
                                  {10, 100, 100.00002, 120, 60, 50, 49.99998, 30, 101, 20});
    EXPECT_EQ(lines, (std::vector<std::string>{"PM_CSV_Data_0.csv:100.00002,", "PM_CSV_Data_0.csv:120.00000,",
                                               "PM_CSV_Data_0.csv:60.00000,", "PM_CSV_Data_0.csv:50.00000,",
                                               "PM_CSV_Data_0.csv:49.99998,", "PM_CSV_Data_1.csv:101.00000,",
                                               "PM_CSV_Data_1.csv:20.00000,"}));
}

TEST(Trigger, EmptyListsAtEitherEnd)
{
    EXPECT_TRUE(RunTrigger("trig_nostart", {}, {}, {1, 200, 300}).empty())
        << "no start list: nothing, no folder";
    // No end list: every reading that meets the start is stored and closes a file of its own.
    EXPECT_EQ(RunTrigger("trig_noend", {{1006, 1, 0, 0, 100}}, {}, {200, 5, 300}),
              (std::vector<std::string>{"PM_CSV_Data_0.csv:200.00000,", "PM_CSV_Data_1.csv:300.00000,"}));
}

TEST(Trigger, NumberTexts)
{
    // The rule is an optional leading minus, at most one point and at least one digit, with the
    // empty text as the exception that passes.
    for (const char* good : {"", "0", "12", "-1.5", "3.", ".5", "-0.25"})
        EXPECT_TRUE(pmview::IsNumberText(good)) << good;
    for (const char* bad : {"1-2", "-", ".", "1.2.3", "--1", "1e5", "12a", " 1", "-.", "1,5"})
        EXPECT_FALSE(pmview::IsNumberText(bad)) << bad;
    EXPECT_TRUE(pmview::IsDigitString(""));
    EXPECT_FALSE(pmview::IsDigitString("-1"));
}

TEST(TriggerLists, LoadedCheckedAndLimited)
{
    // Entry i carries the value i.5, so start[29] being 29.5 shows that the first 30 of the 40
    // entries are kept. The fields are ticked, item, channel, order, comparison and value.
    std::string text = "[BeginTrigerList]\nListSize=40\n";
    for (int i = 0; i < 40; ++i)
        text += "Index" + std::to_string(i) + "=1,1006,1,0,0," + std::to_string(i) + ".5\n";
    text += "[EndTrigerList]\nListSize=8\n"
            "Index0=0,1027,2,3,4,1.25\n" // channel 2 of model 2 reads as channel 3
            "Index1=1,999,1,0,0,1\n"     // no such item
            "Index2=1,1004,1,0,9,1\n"    // no such comparison
            "Index3=1,1004,4,0,0,1\n"    // no such channel
            "Index4=1,1027,1,51,0,1\n"   // order out of range
            "Index5=1,1004,1,0,0,1-2\n"  // not a number
            "Index6=1,1005,1,0,2,-3\n"
            "Index7=1,1004,1\n" // too short: ends the list
            "[EndTriger]\nStoreItem=1004\nStoreChannel=7\nStoreOrder=50\nStoreCond=6\nStoreValue=2.5\n";
    CIni ini(FreshIni("lists.ini", text));
    const auto start = pmview::LoadTrigerList(ini, "BeginTrigerList", 3);
    ASSERT_EQ(start.size(), 30u);
    EXPECT_DOUBLE_EQ(start[29].value, 29.5);
    EXPECT_TRUE(start[0].ticked);
    const auto end = pmview::LoadTrigerList(ini, "EndTrigerList", 2);
    // Index0 and Index6 survive. Index1 to Index5 are each skipped on their own without ending the
    // list, which is why Index6 is still reached.
    ASSERT_EQ(end.size(), 2u);
    EXPECT_EQ(end[0].channel, 3);
    EXPECT_EQ(end[0].order, 3);
    EXPECT_EQ(end[0].comparison, 4);
    EXPECT_EQ(end[1].item, 1005);
    EXPECT_DOUBLE_EQ(end[1].value, -3);
    // The editor section holds combo indices, not item numbers. Each field is checked separately:
    // four fall back to 0 while the valid value 2.5 is kept. Order index 50 is one too far, since
    // orders 1 to 50 have indices 0 to 49.
    const auto editor = pmview::LoadTrigerEditor(ini, "EndTriger", 2);
    EXPECT_EQ(editor.item, 0) << "1004 is no combo index";
    EXPECT_EQ(editor.channel, 0);
    EXPECT_EQ(editor.order, 0);
    EXPECT_EQ(editor.comparison, 0);
    EXPECT_DOUBLE_EQ(editor.value, 2.5);

    // Written back and read again, with the settings: the lists come back at start-up.
    pmview::SaveTrigerList(ini, "BeginTrigerList", {{1031, 3, 7, 3, -1.5}});
    pmview::StoreSettings s(3);
    s.LoadFromIni(ini);
    ASSERT_EQ(s.startList.size(), 1u);
    EXPECT_EQ(s.startList[0].item, 1031);
    EXPECT_EQ(s.startList[0].order, 7);
    EXPECT_DOUBLE_EQ(s.startList[0].value, -1.5);
    EXPECT_EQ(s.endList.size(), 2u);
    // The leading 0 is the tick, which the saved condition left at its default, and the value is
    // written with five decimals.
    EXPECT_EQ(ini.ReadString("BeginTrigerList", "Index0", ""), "0,1031,3,7,3,-1.50000");
}

TEST(Settings, FirstStartDefaults)
{
    pmview::StoreSettings s(2);
    s.LoadFromIni(CIni(Utility::JoinPath(Utility::GetConfigFolder(), "missing.ini")));
    EXPECT_EQ(s.storeMode, pmview::kDisplayOnly);
    EXPECT_TRUE(s.splitStore);
    EXPECT_EQ(s.singleStoreCounts, 1000);
    // No hours, 5 minutes and no seconds: 5 * 60 = 300.
    EXPECT_EQ(s.StoreSeconds(), 300);
    EXPECT_EQ(s.storeCounts, 1000u);
    // For model 2 the second slot is off by default; its two channels use slots 1 and 3, and slot
    // 4 is the wiring group.
    EXPECT_EQ(s.channels, (std::array<uint8_t, 4>{1, 0, 1, 1}));
    EXPECT_EQ(s.harmOrderBegin, 1);
    EXPECT_EQ(s.harmOrderEnd, 50);
    EXPECT_TRUE(s.startList.empty());
}

TEST(Settings, ValuesOutOfRangeFallBack)
{
    CIni ini(FreshIni("range.ini",
                      "[SAVE_CFG]\nStoreMode=9\nStoreTimeM=75\nStoreCounts=0\nSingleStoreCounts=50\n"
                      "HarmOrderBegin=40\nHarmOrderEnd=20\nChannelIndex1=abc\nSplitStore=yes\n"));
    pmview::StoreSettings s(3);
    s.LoadFromIni(ini);
    EXPECT_EQ(s.storeMode, pmview::kDisplayOnly);
    EXPECT_EQ(s.storeTimeM, 5);
    EXPECT_EQ(s.storeCounts, 1000u);
    EXPECT_EQ(s.singleStoreCounts, 1000);
    // 40 and 20 are each valid orders, but the begin lies above the end, so the pair falls back
    // together to 1 and 50.
    EXPECT_EQ(s.harmOrderBegin, 1);
    EXPECT_EQ(s.harmOrderEnd, 50);
    EXPECT_EQ(s.channels[0], 1);
    EXPECT_TRUE(s.splitStore);
    for (const char* v : {"TRUE", "true", "yes", "7"}) {
        // Written by path, past the CIni object, so the following load passes only if it takes the
        // value from the file as it is now.
        WritePrivateProfileString("SAVE_CFG", "SplitStore", v, ini.Path().c_str());
        s.LoadFromIni(ini);
        EXPECT_TRUE(s.splitStore) << v;
    }
    WritePrivateProfileString("SAVE_CFG", "SplitStore", "0", ini.Path().c_str());
    s.LoadFromIni(ini);
    EXPECT_FALSE(s.splitStore);
}

TEST(Settings, ModelTwoKeepsItsWiringGroupFlag)
{
    CIni ini(FreshIni("qw45.ini", ""));
    pmview::StoreSettings s(2);
    // The fourth flag is 1 by default for this model, so a 0 that comes back was truly saved and
    // loaded.
    s.channels = {1, 0, 1, 0};
    s.storeMode = pmview::kCount;
    s.SaveToIni(ini);
    pmview::StoreSettings back(2);
    back.LoadFromIni(ini);
    EXPECT_EQ(back.channels, (std::array<uint8_t, 4>{1, 0, 1, 0}));
    EXPECT_EQ(back.storeMode, pmview::kCount);
    // The default of -1 keeps an absent key from passing as the expected 0.
    EXPECT_EQ(ini.GetInt("SAVE_CFG", "ChannelIndex4", -1), 0);
}

TEST(Settings, ZeroStoreTimeRefusedOnlyWhereUsed)
{
    pmview::StoreSettings s(3);
    s.storeTimeH = s.storeTimeM = s.storeTimeS = 0;
    // These modes do not end by time, so a store time of zero must not block them.
    for (int mode : {1, 2, 3, 4}) {
        s.storeMode = mode;
        EXPECT_EQ(s.Check(), "") << mode;
    }
    s.storeMode = pmview::kTimed;
    EXPECT_EQ(s.Check(), "无效设置,存储时间应不少于1s!");
    s.storeTimeS = 1;
    EXPECT_EQ(s.Check(), "");
    // The time is valid by now, so the message can only come from the file size, whose lower limit
    // lies above 99.
    s.singleStoreCounts = 99;
    EXPECT_NE(s.Check(), "");
}

TEST(Settings, ModelCodes)
{
    EXPECT_EQ(pmview::ModelCodeOf(L"QW41H"), 1);
    EXPECT_EQ(pmview::ModelCodeOf(L"QW41"), 1);
    EXPECT_EQ(pmview::ModelCodeOf(L"QW45"), 2);
    // The trailing H does not change the code, and QW43 shares code 3 with QW46H.
    EXPECT_EQ(pmview::ModelCodeOf(L"QW46H"), 3);
    EXPECT_EQ(pmview::ModelCodeOf(L"QW43"), 3);
}
