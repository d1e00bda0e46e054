// Record files and record sets, written by fixtures/make_records.py (a writer of its own) and by the
// simulated QW750's storage, read through the loader, the multi-file reader and the normal filter.
#include "app/device/CQwInfo.h"
#include "data/Qw75DataFilter.h"
#include "data/Qw75FileLoad.h"
#include "data/Qw75MultiFileReader.h"
#include "data/tests/FakeQwInfo.h"
#include "data/tests/FrameFixture.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace data::test {
namespace {

namespace fs = std::filesystem;

class Folder {
public:
    Folder()
    {
        char name[] = "/tmp/qw75-records-XXXXXX";
        if (::mkdtemp(name))
            m_path = name;
    }
    ~Folder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

class Qw75RecordFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new Folder;
        const std::string command =
            "/usr/bin/python3 " QW75_FIXTURE_DIR "/make_records.py " + s_folder->path();
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }
    static std::string File(const std::string& name) { return *s_folder / name; }
    static Folder* s_folder;
};
Folder* Qw75RecordFiles::s_folder = nullptr;

TEST_F(Qw75RecordFiles, OpensOnlyFilesThatEndWithTheirIndexAndKeepTheirRecordsInside)
{
    struct Case {
        const char* file;
        int opens;
        int records;
        const char* why; // part of the failure text
    };
    const Case cases[] = {
        {"good.qwd", 1, 3, ""},
        {"empty.qwd", 1, 0, ""},
        {"pastend.qwd", 1, 2, ""},
        {"short.qwd", 0, 0, "is not index offset"},
        {"long.qwd", 0, 0, "is not index offset"},
        {"exact448.qwd", 0, 0, "shorter than its header"},
        {"version3.qwd", 0, 0, "version 3"},
        {"magic.qwd", 0, 0, "magic"},
        {"wrapped.qwd", 0, 0, "is not index offset"},
        {"inside.qwd", 0, 0, "inside the header"},
        {"bigdevinfo.qwd", 0, 0, "inside the header"},
        {"missing.qwd", 0, 0, "cannot open"},
    };
    for (const Case& c : cases) {
        CFileLoad_75 loader;
        loader.SetFileName(File(c.file));
        EXPECT_EQ(loader.Open(), c.opens) << c.file;
        EXPECT_EQ(loader.GetRecordCount(), c.records) << c.file;
        EXPECT_NE(loader.GetFailure().find(c.why), std::string::npos)
            << c.file << ": " << loader.GetFailure();
    }

    CFileLoad_75 good;
    good.SetFileName(File("good.qwd"));
    ASSERT_EQ(good.Open(), 1);
    const auto frame = good.GetRecord(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(static_cast<int>(frame->size()), good.GetFirstRecordLength());
    EXPECT_EQ(good.GetHeader().size(), 448u);
    EXPECT_FALSE(good.GetDeviceInfo().empty());
    EXPECT_FALSE(good.GetRecord(3));
    Qw75RecordTime t;
    EXPECT_TRUE(good.GetRecordIndexInfo(t, 2));
    EXPECT_EQ(t.second, 2);
    // The view stays while the unmap flag is clear.
    EXPECT_EQ(good.UnmapFile(), 0);
    EXPECT_TRUE(good.GetRecord(2));
    good.Close();
    EXPECT_FALSE(good.GetRecord(0));
    EXPECT_FALSE(good.GetRecordIndexInfo(t, 0));

    CFileLoad_75 pastEnd;
    pastEnd.SetFileName(File("pastend.qwd"));
    ASSERT_EQ(pastEnd.Open(), 1);
    EXPECT_TRUE(pastEnd.GetRecord(0));
    EXPECT_FALSE(pastEnd.GetRecord(1));
    // A file that failed its checks shows no header of another magic.
    CFileLoad_75 magic;
    magic.SetFileName(File("magic.qwd"));
    magic.Open();
    EXPECT_TRUE(magic.GetHeader().empty());
}

TEST_F(Qw75RecordFiles, ASetOfTenNoneAndFiveReadsAsFifteenInOrder)
{
    QW75_multi_file_reader reader;
    std::string failure;
    ASSERT_TRUE(reader.LoadFileSet({File("set_0001.qwd"), File("set_0002.qwd"), File("set_0003.qwd")},
                                   nullptr, failure))
        << failure;
    ASSERT_EQ(reader.GetRecordCount(), 15);
    // Record i of file k was stamped with second 10 k + i.
    std::vector<int> seconds;
    for (int n = 1; n <= 15; ++n) {
        const Qw75RecordRef* ref = reader.NextRecord();
        ASSERT_TRUE(ref) << n;
        EXPECT_EQ(ref->position, n);
        EXPECT_EQ(ref->total, 15);
        EXPECT_FALSE(ref->data.empty());
        seconds.push_back(ref->time.second);
        // Random access between two sequential reads leaves the pass where it was.
        if (n == 4) {
            EXPECT_EQ(reader.GetRecordAt(12)->position, 13);
        }
    }
    EXPECT_EQ(seconds, (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 30, 31, 32, 33, 34}));
    EXPECT_EQ(reader.NextRecord(), nullptr);
    EXPECT_EQ(reader.NextRecord(), nullptr);

    const Qw75RecordRef* eleventh = reader.GetRecordAt(10);
    ASSERT_TRUE(eleventh);
    EXPECT_EQ(eleventh->position, 11);
    EXPECT_EQ(eleventh->time.second, 30);
    EXPECT_EQ(reader.GetRecordAt(14)->time.second, 34);
    EXPECT_EQ(reader.GetRecordAt(0)->time.second, 10);
    EXPECT_EQ(reader.GetRecordAt(15), nullptr);
    EXPECT_EQ(reader.GetRecordAt(-1), nullptr);

    reader.Rewind();
    const Qw75RecordRef* first = reader.NextRecord();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->position, 1);
}

TEST_F(Qw75RecordFiles, ASetWithAFileThatDoesNotReadIsRefusedByThatFilesName)
{
    for (const char* bad : {"short.qwd", "wrapped.qwd", "inside.qwd"}) {
        QW75_multi_file_reader reader;
        std::string failure;
        EXPECT_FALSE(reader.LoadFileSet({File("set_0001.qwd"), File(bad)}, nullptr, failure));
        EXPECT_EQ(failure.rfind(File(bad) + ": ", 0), 0u) << failure;
    }
}

// Shows every item of the normal category's channel entries for 7 elements and nothing else.
class TableConfig : public IQw75ItemConfig {
public:
    struct Entry {
        bool shown = true;
        std::vector<Qw75ConfigItem> items;
    };
    std::map<std::string, std::pair<std::vector<Entry>, std::vector<Entry>>, std::less<>> categories;
    std::vector<int32_t> orders;

    int FindCategory(std::string_view name) const override
    {
        int i = 0;
        for (const auto& [n, lists] : categories) {
            if (n == name)
                return i;
            ++i;
        }
        return kNoCategory;
    }
    const std::vector<Entry>* Entries(int category, List list) const
    {
        if (category < 0 || static_cast<size_t>(category) >= categories.size())
            return nullptr;
        auto it = std::next(categories.begin(), category);
        return list == List::Channel ? &it->second.first : &it->second.second;
    }
    size_t EntryCount(int category, List list) const override
    {
        const auto* e = Entries(category, list);
        return e ? e->size() : 0;
    }
    bool EntryShown(int category, List list, size_t entry) const override
    {
        const auto* e = Entries(category, list);
        return e && entry < e->size() && (*e)[entry].shown;
    }
    size_t ItemCount(int category, List list, size_t entry) const override
    {
        const auto* e = Entries(category, list);
        return e && entry < e->size() ? (*e)[entry].items.size() : 0;
    }
    bool GetItem(int category, List list, size_t entry, size_t item, Qw75ConfigItem& out) const override
    {
        const auto* e = Entries(category, list);
        if (!e || entry >= e->size() || item >= (*e)[entry].items.size())
            return false;
        out = (*e)[entry].items[item];
        return true;
    }
    std::span<const int32_t> SelectedOrders() const override { return orders; }
};

// Items 2 (Urms), 3 (Irms) and 20 (P) of each element's normal entry, P with limits.
TableConfig UrmsIrmsP(double lower, double upper)
{
    TableConfig config;
    auto& channels = config.categories["Normal"].first;
    for (int e = 0; e < 7; ++e) {
        TableConfig::Entry entry;
        entry.items.resize(41);
        entry.items[2].shown = true;
        entry.items[3].shown = true;
        entry.items[20] = {true, lower, upper, "W", true, false};
        channels.push_back(entry);
    }
    return config;
}

// A frame from the frame fixtures as the record of frame 0.
Qw75RecordRef RecordOf(const std::vector<uint8_t>& frame)
{
    Qw75RecordRef ref;
    ref.data = frame;
    ref.position = 1;
    ref.total = 1;
    ref.time = {2026, 3, 4, 7, 8, 5, 9, 7};
    return ref;
}

// Every entry of the categories named shown, with n items each, item 4 range-checked within [5, 5] and
// item 5 within [0, 5.5].
TableConfig Shown(std::initializer_list<const char*> names, size_t n, size_t entries)
{
    TableConfig config;
    for (const char* name : names) {
        auto& [channels, groups] = config.categories[name];
        TableConfig::Entry entry;
        for (size_t i = 0; i < n; ++i)
            entry.items.push_back(
                {true, i == 4 ? 5.0 : 0.0, i == 4 ? 5.0 : 5.5, "V", i == 4 || i == 5, false});
        channels.assign(entries, entry);
        groups.assign(entries, entry);
    }
    return config;
}

std::vector<std::wstring> Cells(int from, int to, const wchar_t* format)
{
    std::vector<std::wstring> out;
    for (int v = from; v <= to; ++v) {
        wchar_t text[32];
        std::swprintf(text, 32, format, static_cast<double>(v));
        out.push_back(text);
    }
    return out;
}

TEST(Qw75Filters, CycleRowsKeepTheirColumnsWhenAnElementsBlockIsMissing)
{
    // Two elements on the device wired 1P3W (wiring group A); the frame holds element 1's, group A's and
    // motor 1's values.
    FakeQwInfo info(2);
    info.SetWiring({1, 0});
    info.SetMotors(1);
    const auto frame = LoadFrame("cycle");
    const Qw75RecordRef ref = RecordOf(frame);
    const TableConfig config = Shown({"CycleNormal", "CycleMotor"}, 12, 2);
    CCycleDataFilter filter;
    ASSERT_TRUE(filter.Init(1, &info, &config));
    filter.AddFrame(0, &ref);
    std::vector<std::wstring> expected = {L"2026-3-7  08:05:09:007"};
    for (const auto& c : Cells(1, 12, L"%.6f"))
        expected.push_back(c);
    for (int i = 0; i < 12; ++i)
        expected.push_back(L"------"); // element 2: no block, its columns stay
    for (const auto& c : Cells(20, 25, L"%.6f"))
        expected.push_back(c);
    expected.push_back(L"1450.000000");
    expected.push_back(L"3.500000");
    for (int i = 2; i < 7; ++i)
        expected.push_back(L"?");
    // The motor block gives no length: its items past the two the fixture wrote read what follows.
    const auto row = filter.Rows().at(0).Texts();
    ASSERT_EQ(row.size(), expected.size());
    EXPECT_EQ(std::vector<std::wstring>(row.begin(), row.begin() + 33),
              std::vector<std::wstring>(expected.begin(), expected.begin() + 33));
    // Element 1's U (5) equals its limits: in range; its I (6) is above 5.5; element 2's I and U have no
    // value, the group's U and I are out of range, and so is the motor's item 4 (0, read past its record).
    ASSERT_EQ(filter.AbnormalFrames().size(), 1u);
    EXPECT_EQ(filter.AbnormalFrames()[0].columns, (std::vector<int>{7, 18, 19, 30, 31, 36}));
    EXPECT_TRUE(filter.NormalFrames().empty());
    EXPECT_EQ(filter.HeaderSuffixes().at(2), L"[V]");
    EXPECT_EQ(filter.HeaderSuffixes().count(14), 0u);

    // The group cells follow the recording's wiring groups, as the table's columns do, not the blocks a
    // frame happens to hold: without a group the frame's group A adds no cells; with two groups group B
    // (no block) reads as no value before the motor's cells.
    const auto groupCells = [&](const std::vector<int32_t>& wiring) {
        FakeQwInfo wired(wiring.size());
        wired.SetWiring(wiring);
        wired.SetMotors(1);
        const TableConfig wide = Shown({"CycleNormal", "CycleMotor"}, 12, wiring.size());
        CCycleDataFilter f;
        EXPECT_TRUE(f.Init(1, &wired, &wide));
        f.AddFrame(0, &ref);
        return f.Rows().at(0).Texts();
    };
    const auto none = groupCells({0, 0});
    ASSERT_EQ(none.size(), 1u + 12 + 12 + 7);
    EXPECT_EQ(none[25], L"1450.000000"); // the motor's first item right after element 2's
    const auto two = groupCells({1, 0, 1, 0});
    ASSERT_EQ(two.size(), 1u + 4 * 12 + 2 * 6 + 7);
    EXPECT_EQ(std::vector<std::wstring>(two.begin() + 49, two.begin() + 55), Cells(20, 25, L"%.6f"));
    EXPECT_EQ(std::vector<std::wstring>(two.begin() + 55, two.begin() + 61),
              std::vector<std::wstring>(6, L"------"));
    EXPECT_EQ(two[61], L"1450.000000");

    // A frame of another class adds no cells and joins neither list.
    const auto other = LoadFrame("flicker");
    const Qw75RecordRef otherRef = RecordOf(other);
    ASSERT_TRUE(filter.Init(1, &info, &config));
    filter.AddFrame(0, &otherRef);
    EXPECT_EQ(filter.Rows().at(0).size(), 1u);
    EXPECT_TRUE(filter.NormalFrames().empty());
    EXPECT_TRUE(filter.AbnormalFrames().empty());
}

TEST(Qw75Filters, TheTimeCellPadsTheClockAndCutsNoField)
{
    // A record that does not parse still gives its time cell; the clock fields are padded to two digits
    // (milliseconds to three), the date is not, and a field wider than its padding (a damaged file) stands
    // whole.
    const struct {
        Qw75RecordTime time;
        const wchar_t* text;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, L"0-0-0  00:00:00:000"},
        {{2026, 12, 6, 31, 23, 59, 59, 999}, L"2026-12-31  23:59:59:999"},
        {{9, 1, 0, 2, 100, 7, 5, 1234}, L"9-1-2  100:07:05:1234"},
        {{65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535},
         L"65535-65535-65535  65535:65535:65535:65535"},
    };
    FakeQwInfo info(1);
    const TableConfig config = Shown({"CycleNormal"}, 12, 1);
    CCycleDataFilter filter;
    ASSERT_TRUE(filter.Init(std::size(cases), &info, &config));
    const std::vector<uint8_t> garbage(16, 0xFF);
    for (size_t i = 0; i < std::size(cases); ++i) {
        Qw75RecordRef ref = RecordOf(garbage);
        ref.time = cases[i].time;
        filter.AddFrame(static_cast<int>(i), &ref);
        EXPECT_EQ(filter.Rows().at(i), std::vector<std::wstring>{cases[i].text});
    }
}

TEST(Qw75Filters, ADeclaredElementCountBeyondTheRecordsAddsNoColumns)
{
    // A damaged file's device information declares 100000 elements (and motors) but holds two element
    // records and one motor record: the rows are those of the two elements, and nothing is sized by the
    // declared count.
    const auto frame = LoadFrame("cycle");
    const Qw75RecordRef ref = RecordOf(frame);
    const TableConfig cycle = Shown({"CycleNormal", "CycleMotor"}, 12, 100000);
    const TableConfig normal = Shown({"Normal"}, 41, 100000);
    auto rowOf = [&](CDataFilterBase& filter, const TableConfig& config, uint32_t declared) {
        FakeQwInfo info(2);
        info.SetWiring({1, 0}); // wiring group A, whose block the frame holds
        info.SetMotors(1);
        FakeQwInfo::Put<uint32_t>(info.general, device::layout::general::kChannel, declared);
        FakeQwInfo::Put<uint32_t>(info.general, device::layout::general::kGroupCount, declared);
        EXPECT_TRUE(filter.Init(1, &info, &config));
        filter.AddFrame(0, &ref);
        return filter.Rows().at(0).Texts();
    };
    CCycleDataFilter cycleFilter;
    const auto cycleTwo = rowOf(cycleFilter, cycle, 2);
    EXPECT_EQ(cycleTwo.size(), 1u + 12 + 12 + 6 + 7);
    EXPECT_EQ(rowOf(cycleFilter, cycle, 100000), cycleTwo);
    CNormalDataFilter normalFilter;
    const auto normalTwo = rowOf(normalFilter, normal, 2);
    EXPECT_EQ(rowOf(normalFilter, normal, 100000), normalTwo);
}

TEST(Qw75Filters, FftCellsAreTheLargestLinesWithTheirFrequencies)
{
    FakeQwInfo info(3);
    info.SetWiring({3, 0, 0}); // wiring group A over the three elements
    FakeQwInfo::Put<uint32_t>(info.measure, 20, 1024);
    FakeQwInfo::Put<uint32_t>(info.measure, 24, 51200);
    const auto frame = LoadFrame("fft");
    const Qw75RecordRef ref = RecordOf(frame);
    TableConfig config = Shown({"FFTNormal"}, 4, 1);
    for (auto& item : config.categories["FFTNormal"].first[0].items)
        item.rangeCheck = false;
    CFftDataFilter filter;
    ASSERT_TRUE(filter.Init(1, &info, &config));
    filter.AddFrame(0, &ref);
    // U: 1 2 3 4 at lines 0-3, 50 Hz apart; I: no spectrum; P: 30 31 32; Q: 40 41; the group's P 5 6 and
    // Q 70 71 72. Every shown item fills its ten value and frequency columns, lines it lacks (or a missing
    // spectrum) as no value, so that the cells after it stay under their own captions.
    const auto item = [](std::vector<std::wstring> cells) {
        cells.resize(20, L"------");
        return cells;
    };
    std::vector<std::wstring> expected = {L"2026-3-7  08:05:09:007"};
    for (const auto& cells :
         {item({L"4.000000", L"150.000 Hz", L"3.000000", L"100.000 Hz", L"2.000000", L"50.000 Hz",
                L"1.000000", L"0.000Hz"}),
          item({}), item({L"32.000000", L"100.000 Hz", L"31.000000", L"50.000 Hz", L"30.000000", L"0.000Hz"}),
          item({L"41.000000", L"50.000 Hz", L"40.000000", L"0.000Hz"}),
          item({L"6.000000", L"50.000 Hz", L"5.000000", L"0.000Hz"}),
          item({L"72.000000", L"100.000 Hz", L"71.000000", L"50.000 Hz", L"70.000000", L"0.000Hz"})})
        expected.insert(expected.end(), cells.begin(), cells.end());
    EXPECT_EQ(filter.Rows().at(0), expected);
    EXPECT_EQ(filter.HeaderSuffixes().at(2), L"-Max1[V]");
    EXPECT_EQ(filter.HeaderSuffixes().at(3), L"-Max1");
    EXPECT_EQ(filter.HeaderSuffixes().at(42), L"-Max1[V]"); // P's first line, after U's and I's columns

    // A line that is no number ranks below every number: U with NaN at line 1 gives 4, 3 and 1, then
    // the NaN line as no value.
    {
        std::vector<uint8_t> nan = frame;
        const uint8_t u[] = {0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0, 0, 0x80, 0x40};
        const auto at = std::search(nan.begin(), nan.end(), std::begin(u), std::end(u));
        ASSERT_NE(at, nan.end());
        const uint8_t quiet[] = {0, 0, 0xc0, 0x7f};
        std::copy(std::begin(quiet), std::end(quiet), at + 4);
        const Qw75RecordRef nanRef = RecordOf(nan);
        ASSERT_TRUE(filter.Init(1, &info, &config));
        filter.AddFrame(0, &nanRef);
        const auto row = filter.Rows().at(0).Texts();
        ASSERT_GE(row.size(), 9u);
        EXPECT_EQ(std::vector<std::wstring>(row.begin() + 1, row.begin() + 9),
                  (std::vector<std::wstring>{L"4.000000", L"150.000 Hz", L"3.000000", L"100.000 Hz",
                                             L"1.000000", L"0.000Hz", L"------", L"50.000 Hz"}));
    }

    const std::pair<double, const wchar_t*> frequencies[] = {{0, L"0.000Hz"},
                                                             {50, L"50.000 Hz"},
                                                             {0.5, L"500.000 mHz"},
                                                             {2500000, L"2.500 MHz"},
                                                             {5e9, L"5.000e+03 MHz"}};
    for (auto [hz, text] : frequencies)
        EXPECT_EQ(FormatFrequency(hz), text) << hz;
    std::wstring suffix;
    EXPECT_FALSE(filter.FormatOrderSuffix(suffix, 1));
    EXPECT_EQ(suffix, L"Freq");
    EXPECT_TRUE(filter.FormatOrderSuffix(suffix, 2));
    EXPECT_EQ(suffix, L"");
    CNormalDataFilter normal;
    EXPECT_TRUE(normal.FormatOrderSuffix(suffix, 0));
    EXPECT_EQ(suffix, L"-dc");
    EXPECT_TRUE(normal.FormatOrderSuffix(suffix, 3));
    EXPECT_EQ(suffix, L"-3");
}

TEST(Qw75Filters, AFlickerFrameWithACpfTableIsListedOnce)
{
    FakeQwInfo info(3);
    const auto frame = LoadFrame("flicker");
    const Qw75RecordRef ref = RecordOf(frame);
    const TableConfig config = Shown({"Flicker"}, 7, 3);
    CFlickerDataFiler filter;
    ASSERT_TRUE(filter.Init(1, &info, &config));
    filter.AddFrame(0, &ref);
    EXPECT_EQ(filter.CpfFrames(), std::vector<int>{0});
    const auto& row = filter.Rows().at(0);
    ASSERT_EQ(row.size(), 1u + 3 * 7);
    EXPECT_EQ(row[1], "0.420000");
    EXPECT_EQ(row[2], "1.250000");
    EXPECT_EQ(row[8], "------"); // element 2 has no flicker block
    // A second analysis with the same filter lists the frame once again, not twice; a reset lists none.
    ASSERT_TRUE(filter.Init(1, &info, &config));
    filter.AddFrame(0, &ref);
    EXPECT_EQ(filter.CpfFrames(), std::vector<int>{0});
    filter.Reset();
    EXPECT_TRUE(filter.CpfFrames().empty());
}

TEST(Qw75RecordSet, TheSimulatorsStoredRunReadsAsOneRowPerUpdateWithItsValues)
{
    Folder folder;
    ASSERT_EQ(
        support::SimProcess::runToEnd({"--model", "QW750", "--samples", "4", "--write-records", folder.path(),
                                       "--updates", "12", "--records-per-file", "5", "--store-name", "run"}),
        0);
    std::vector<std::string> names;
    for (int n = 1; n <= 3; ++n)
        names.push_back(folder / ("run_000" + std::to_string(n) + ".qwd"));
    QW75_multi_file_reader reader;
    CQwInfo info;
    std::string failure;
    ASSERT_TRUE(reader.LoadFileSet(names, &info, failure)) << failure;
    ASSERT_EQ(reader.GetRecordCount(), 12);

    // P lies near 1 kW: its text reads "1.xxxx" kW, its limits are in W.
    const TableConfig config = UrmsIrmsP(200.0, 5000.0);
    CNormalDataFilter filter;
    ASSERT_TRUE(filter.Init(12, &info, &config));
    int frame = 0;
    while (const Qw75RecordRef* ref = reader.NextRecord())
        filter.AddFrame(frame++, ref);
    ASSERT_EQ(frame, 12);
    const auto& rows = filter.Rows();
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 1u + 7 * 3);
        for (int e = 0; e < 7; ++e) {
            const double urms = std::stod(std::string(row[1 + 3 * e]));
            EXPECT_GT(urms, 220.0) << e;
            EXPECT_LT(urms, 245.0) << e;
            const double kw = std::stod(std::string(row[3 + 3 * e]));
            EXPECT_GT(kw, 0.2) << e;
            EXPECT_LT(kw, 5.0) << e;
        }
    }
    EXPECT_EQ(filter.HeaderSuffixes().at(2), L"[V]");
    EXPECT_EQ(filter.HeaderSuffixes().at(3), L"[A]");
    EXPECT_EQ(filter.HeaderSuffixes().at(4), L"[kW]");
    EXPECT_EQ(filter.NormalFrames().size(), 12u);
    EXPECT_TRUE(filter.AbnormalFrames().empty());
    std::wstring text;
    filter.GetCellText(2, 0, 11, text);
    EXPECT_EQ(text, L"12");

    // Limits of 2 kW to 5 kW, in W: every element's P lies below, so every frame is abnormal in the P
    // columns 4, 7, ... 22, each once.
    const TableConfig tight = UrmsIrmsP(2000.0, 5000.0);
    ASSERT_TRUE(filter.Init(12, &info, &tight));
    reader.Rewind();
    frame = 0;
    while (const Qw75RecordRef* ref = reader.NextRecord())
        filter.AddFrame(frame++, ref);
    EXPECT_TRUE(filter.NormalFrames().empty());
    ASSERT_EQ(filter.AbnormalFrames().size(), 12u);
    EXPECT_EQ(filter.AbnormalFrames()[0].columns, (std::vector<int>{4, 7, 10, 13, 16, 19, 22}));
    text.clear();
    filter.GetCellText(1, 0, 3, text);
    EXPECT_EQ(text, L"4");
}

TEST(Qw75RecordSet, IsValidValueTakesFiniteValuesUpTo9999e9)
{
    const std::pair<double, bool> cases[] = {{0.0, true},    {-9.999e12, true}, {9.999e12, true},
                                             {1e13, false},  {INFINITY, false}, {NAN, false},
                                             {-1e300, false}};
    for (auto [v, ok] : cases) {
        double value = v;
        EXPECT_EQ(IsValidValue(value), ok) << v;
        EXPECT_EQ(value, ok ? v : 0.0) << v;
    }
}

} // namespace
} // namespace data::test
