// The flicker test's core without windows: the settings block and the result file byte by byte, the
// store's Pst rules, the judging (single-precision limits, stopped tests, the dmax mean), and the final
// tables against flicker_ref.py on files the store wrote.
#include "tests/support/TempFolder.h"
#include "views/iec61000_3_3/core/FlickerDataStore.h"
#include "views/iec61000_3_3/core/FlickerEvaluation.h"
#include "views/iec61000_3_3/core/FlickerSettings.h"
#include "views/iec61000_3_3/core/NumberTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace glimmer33;

namespace {

// The tests append file names straight to the result, so files land inside the folder only if the
// path ends in a separator.
std::string TempFolder()
{
    return support::NewTempFolder("glimmer33");
}

// A file that cannot be opened gives an empty vector, so callers check the save or the size before
// reading at fixed offsets.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Opening truncates, so each damage case replaces the previous bad.f33 whole. The stream is a
// temporary that closes at the end of the statement, which puts the bytes on disk before LoadFile
// opens the file.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& b)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Copies with memcpy because offsets in these files need not suit T: the 64-bit start time sits at
// 428, which is not a multiple of 8. Bytes are taken in the machine's own order and the offset is
// not checked, so assert the size first.
template <class T> T At(const std::vector<uint8_t>& b, size_t offset)
{
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

// Overwrites in place and never grows the vector; offset + sizeof(T) must lie within it.
template <class T> void Put(std::vector<uint8_t>& b, size_t offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof v);
}

// Collects standard output only. A command that cannot start or prints nothing gives an empty
// string and the exit status is dropped, so the caller has to test for empty output itself.
std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// One unit's values in one update.
FlickerUnitValues Values(double dc, double dmax, double dt, double pst = 0, bool pstNew = false)
{
    FlickerUnitValues v;
    v.u = 230.1;
    v.f = 50.02;
    v.dc = dc;
    v.dmax = dmax;
    v.dt = dt;
    v.pst = pst;
    v.pstNew = pstNew;
    return v;
}

// Leaves the frame's cpf and ifs as default-constructed; tests that need curves fill them in
// afterwards.
FlickerFrame Frame(std::vector<FlickerUnitValues> units)
{
    FlickerFrame f;
    f.units = std::move(units);
    return f;
}

// A flicker test as the analyser delivers it: `lead` updates before the first period, then `periods` of
// `perPeriod` updates each, the last update of a period carrying its Pst; values(unit, period, k) gives
// the unit's values in update k of the period.
struct Profile {
    int units = 2;
    // With one lead update and three per period the first Pst falls on the fourth frame, the
    // earliest at which the store accepts one.
    int lead = 1;
    int periods = 12;
    // Keep this at 3 or more: the store ignores a Pst flag in the two frames after a taken one, so
    // shorter periods would lose some of their Pst values.
    int perPeriod = 3;
    // Must be set whenever periods is above 0, as calling an empty std::function throws. A pstNew
    // set here has no effect because Feed overwrites it.
    std::function<FlickerUnitValues(int unit, int period, int k)> values;
    // Counted from 0; -1 matches no period, so no Plt is sent.
    int pltAfter = -1; // the Plt flag rides on the Pst update of this period
    double plt = 0;
};

// Adds lead + periods × perPeriod frames, for example 1 + 3 × 3 = 10. The lead frames carry no Pst
// flag. The Plt differs by 0.01 from unit to unit, so a value read from the wrong unit shows.
void Feed(FlickerDataStore& store, const Profile& p)
{
    for (int k = 0; k < p.lead; ++k)
        store.AddFrame(Frame(std::vector<FlickerUnitValues>(p.units, Values(0.1, 0.2, 0))), p.units);
    for (int period = 0; period < p.periods; ++period) {
        for (int k = 0; k < p.perPeriod; ++k) {
            std::vector<FlickerUnitValues> units;
            for (int u = 0; u < p.units; ++u) {
                FlickerUnitValues v = p.values(u, period, k);
                v.pstNew = k == p.perPeriod - 1;
                if (v.pstNew && period == p.pltAfter) {
                    v.pltNew = 1;
                    v.plt = p.plt + 0.01 * u;
                }
                units.push_back(v);
            }
            store.AddFrame(Frame(units), p.units);
        }
    }
}

// Takes unit indices from 0, so {0, 2} selects units 1 and 3. The start time is fixed so that
// saved files do not depend on the clock.
FlickerSettings TestSettings(std::initializer_list<int> units)
{
    FlickerSettings s = FlickerSettings::Defaults();
    for (int u : units)
        s.units[u] = 1;
    s.startTime = 1798761600; // 2027-01-01
    return s;
}

} // namespace

// Offsets are checked one by one because the block is stored inside the result file: a field that
// moved would still survive an encode and decode by the same code, but would misread existing
// files.
TEST(FlickerSettingsTest, TheBlockHoldsEveryFieldAtItsPlaceWithZeroPadding)
{
    FlickerSettings s = FlickerSettings::Defaults();
    s.dmaxCheck = 0;
    s.testMode = TEST_MODE_DMAX;
    s.unValue = 400.5f;
    s.wiring = 3;
    s.dtTime = 750;
    s.periodSeconds = 30;
    // One byte per unit at 76 to 82. Byte 83 is padding that brings the unit count to 84.
    s.units = {1, 0, 1, 0, 0, 0, 1};
    s.unitCount = 7;
    s.conditions.confirmed = 1;
    s.conditions.currentRange[6] = 2;
    s.conditions.scalingFactor[6] = 2.5f;
    // Every byte differs, so a swapped or shifted byte in the 64-bit field cannot go unnoticed.
    s.startTime = 0x0102030405060708;
    const auto a = s.Encode();
    const std::vector<uint8_t> b(a.begin(), a.end());
    ASSERT_EQ(b.size(), 436u);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[6], 0);
    EXPECT_EQ(b[7], 0);
    EXPECT_EQ(b[83], 0);
    EXPECT_EQ(At<int32_t>(b, 8), 152);
    EXPECT_EQ(At<int32_t>(b, 12), 153);
    EXPECT_EQ(At<float>(b, 16), 400.5f);
    EXPECT_EQ(At<int32_t>(b, 20), 50);
    EXPECT_EQ(At<int32_t>(b, 24), 3);
    EXPECT_EQ(At<float>(b, 28), 3.3f);
    EXPECT_EQ(At<int32_t>(b, 40), 750);
    EXPECT_EQ(At<float>(b, 48), 0.65f);
    EXPECT_EQ(At<int32_t>(b, 52), 12);
    EXPECT_EQ(At<float>(b, 56), 6.0f);
    EXPECT_EQ(At<float>(b, 60), 0.1f);
    EXPECT_EQ(At<int32_t>(b, 64), 1);
    EXPECT_EQ(At<int32_t>(b, 68), 30);
    EXPECT_EQ(At<int32_t>(b, 72), 12);
    EXPECT_EQ(b[76], 1);
    EXPECT_EQ(b[78], 1);
    EXPECT_EQ(b[82], 1);
    EXPECT_EQ(At<int32_t>(b, 84), 7);
    EXPECT_EQ(At<int32_t>(b, 88), 1);
    EXPECT_EQ(At<int32_t>(b, 88 + 32), 6);              // voltage range of unit 1
    // The per-unit arrays hold seven 4-byte entries, so index 6 lies 24 bytes into its array. The
    // current ranges begin at 60, right after the 28 bytes of voltage ranges from 32.
    EXPECT_EQ(At<int32_t>(b, 88 + 60 + 24), 2);         // current range of unit 7
    EXPECT_EQ(At<float>(b, 88 + 144), 1.0f);            // sensor ratio of unit 1
    EXPECT_EQ(At<float>(b, 88 + 312 + 24), 2.5f);       // scaling factor of unit 7
    EXPECT_EQ(At<int64_t>(b, 428), 0x0102030405060708); // start time

    std::vector<uint8_t> dirty = b;
    dirty[6] = dirty[7] = dirty[83] = 0xAA; // padding is ignored on reading
    const auto back = FlickerSettings::Decode(dirty);
    ASSERT_TRUE(back);
    // Encoding again shows that the 0xAA bytes were dropped and not carried along: the padding
    // comes out as zero and the block equals the first one.
    const auto again = back->Encode();
    EXPECT_TRUE(std::equal(again.begin(), again.end(), a.begin()));
    // One byte short of the 436 is refused.
    EXPECT_FALSE(FlickerSettings::Decode(std::span(b).first(435)));
}

TEST(FlickerStoreTest, TheResultFileHoldsHeaderCpfBlocksAndFramesAndTheVerdictText)
{
    const std::string dir = TempFolder();
    FlickerDataStore store;
    FlickerFrame first = Frame({Values(1, 2, 3), Values(4, 5, 6)});
    // Non-zero head bytes show that the store writes the head back as received instead of
    // rebuilding it.
    first.units[1].head = {9, 0, 0, 0, 7, 7, 7, 7};
    store.AddFrame(first, 2);
    store.AddFrame(Frame({Values(1, 2, 3), Values(4, 5, 6)}), 2);
    FlickerFrame third = Frame({Values(1, 2, 3, 0.8, true), Values(4, 5, 6, 0.9, true)});
    third.cpf = {{{0.5f, 99.0f}, {1.5f, 50.0f}}, {}};
    third.ifs = {{0.25f, 0.5f, 0.75f}, {}};
    store.AddFrame(third, 2); // the third frame: too early for a Pst
    const FlickerSettings s = TestSettings({0, 1});

    // Result codes and the texts they leave in the file (GBK bytes).
    const struct {
        int verdict;
        std::vector<uint8_t> text;
    } cases[] = {
        {0, {0xCA, 0xA7, 0xB0, 0xDC}}, {1, {0xCD, 0xA8, 0xB9, 0xFD}}, {2, {0xCD, 0xA8, 0xB9, 0xFD}}, {5, {}}};
    for (const auto& c : cases) {
        const std::string path = dir + "t" + std::to_string(c.verdict) + ".f33";
        ASSERT_TRUE(store.SaveFile(c.verdict, path, s));
        const auto b = FileBytes(path);
        // 796 header bytes, 2 units × 8192 bytes of CPF and 3 frames × 2 units × 88 bytes of
        // values: 796 + 16384 + 528 = 17708.
        ASSERT_EQ(b.size(), 17708u) << c.verdict;
        EXPECT_EQ(At<uint32_t>(b, 0), 0x46463333u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "33FF");
        EXPECT_EQ(At<uint32_t>(b, 4), 2u);
        EXPECT_EQ(At<uint32_t>(b, 8), 17708u);
        EXPECT_EQ(At<uint32_t>(b, 12), 3u);
        // Offset 20 holds where the CPF blocks start, directly after the header, and offset 24
        // where the frames start, after one 8192-byte block per unit.
        EXPECT_EQ(At<uint32_t>(b, 20), 796u);
        EXPECT_EQ(At<uint32_t>(b, 24), 796u + 2 * 8192);
        EXPECT_TRUE(std::equal(c.text.begin(), c.text.end(), b.begin() + 88)) << c.verdict;
        // The text ends in a zero byte. For code 5 the comparison above has nothing to compare, so
        // this line is what shows that the text is empty.
        EXPECT_EQ(b[88 + c.text.size()], 0);
        const auto block = s.Encode();
        EXPECT_TRUE(std::equal(block.begin(), block.end(), b.begin() + 360));
        // The second unit's values of the first frame, with its head carried unchanged.
        const size_t v = 796 + 2 * 8192 + 88;
        EXPECT_EQ(b[v], 9);
        EXPECT_EQ(b[v + 4], 7);
        EXPECT_EQ(At<double>(b, v + 24), 4.0);
        EXPECT_EQ(At<double>(b, v + 40), 6.0);
        EXPECT_EQ(At<uint32_t>(b, v + 76), 0u);
    }
    // Nothing to save: no file.
    FlickerDataStore empty;
    EXPECT_FALSE(empty.SaveFile(1, dir + "none.f33", s));
    EXPECT_FALSE(fs::exists(dir + "none.f33"));
    // A file that cannot be written is reported.
    EXPECT_FALSE(store.SaveFile(1, dir + "no/such/folder/x.f33", s));
}

TEST(FlickerStoreTest, APstIsTakenWhenFlaggedAndMoreThanTwoFramesAfterTheLastOne)
{
    FlickerDataStore store;
    // Flags per frame for two units; the first three frames never give a Pst, a flag in the two frames
    // after a taken one is ignored, one in the third frame after it is taken.
    const std::vector<std::pair<bool, bool>> flags = {{true, false}, {false, false}, {false, true},
                                                      {true, true},  {true, false},  {false, true},
                                                      {false, true}, {false, false}};
    double pst = 1;
    // Frame n carries Pst n for the first unit and n + 0.5 for the second, so each list tells
    // which frames were taken. Both units are taken at frame 4. The flags at frames 5 and 6 come
    // too soon, and frame 7 gives the second unit its 7.5.
    for (const auto& [a, b] : flags) {
        FlickerFrame f = Frame({Values(0, 0, 0, pst, a), Values(0, 0, 0, pst + 0.5, b)});
        f.cpf = {{{static_cast<float>(pst), 1.0f}}, {{static_cast<float>(pst), 2.0f}}};
        store.AddFrame(f, 2);
        pst += 1;
    }
    EXPECT_EQ(store.PstList(0), (std::vector<double>{4}));
    EXPECT_EQ(store.PstList(1), (std::vector<double>{4.5, 7.5}));
    ASSERT_EQ(store.Cpf(0).size(), 1u);
    // The size of 1 shows that a newer curve replaces the older one. Level 7 comes from frame 7,
    // where only the second unit's flag was set.
    EXPECT_EQ(store.Cpf(0)[0].level, 7.0f); // every unit's CPF comes with an accepted Pst frame
    EXPECT_EQ(store.FrameCount(), flags.size());

    // A new test counts its first three frames again, whatever the previous test left.
    store.Clear();
    // The last Pst was taken at the seventh of eight frames. If the count ran on, the second of
    // these three frames would be three after it and would be accepted.
    for (int k = 0; k < 3; ++k)
        store.AddFrame(Frame({Values(0, 0, 0, 9, true)}), 1);
    EXPECT_TRUE(store.PstList(0).empty());
}

TEST(FlickerStoreTest, ALoadedFileGivesItsFramesPstAndPltBack)
{
    const std::string dir = TempFolder();
    FlickerDataStore store;
    Profile p;
    p.units = 2;
    p.periods = 3;
    // Each value depends on unit, period or update, so mixed-up frames or units give different
    // numbers after loading.
    p.values = [](int u, int period, int k) { return Values(0.1 * u, 0.2 * k, 0, 0.3 + period + u); };
    p.pltAfter = 2;
    p.plt = 0.42;
    Feed(store, p);
    const FlickerSettings s = TestSettings({0, 1});
    ASSERT_TRUE(store.SaveFile(1, dir + "a.f33", s));

    FlickerDataStore loaded;
    ASSERT_TRUE(loaded.LoadFile(dir + "a.f33"));
    EXPECT_EQ(loaded.FrameCount(), 10u);
    EXPECT_EQ(loaded.UnitCount(), 2);
    EXPECT_EQ(loaded.PstList(1), (std::vector<double>{1.3, 2.3, 3.3}));
    EXPECT_DOUBLE_EQ(loaded.Plt(1), 0.43);
    EXPECT_EQ(loaded.Settings().Encode(), s.Encode());
    const auto frames = loaded.Frames();
    // Frame 0 is the lead and frames 1 to 3 are period 0, so frame 5 is update 1 of period 1: dmax
    // = 0.2 × 1.
    EXPECT_DOUBLE_EQ((*frames[5])[1].dmax, 0.2); // period 1, its second update

    // A Pst flag held over two frames gives one Pst.
    FlickerDataStore held;
    for (int k = 0; k < 6; ++k)
        held.AddFrame(Frame({Values(0, 0, 0, 0.5, k == 3 || k == 4)}), 1);
    ASSERT_TRUE(held.SaveFile(1, dir + "held.f33", s));
    // Loads into a store that already holds the first file; the single Pst below also shows that
    // nothing of it remains.
    ASSERT_TRUE(loaded.LoadFile(dir + "held.f33"));
    EXPECT_EQ(loaded.PstList(0), (std::vector<double>{0.5}));
}

TEST(FlickerStoreTest, ADamagedFileIsRefusedAndLeavesTheStoreCleared)
{
    const std::string dir = TempFolder();
    FlickerDataStore store;
    Profile p;
    p.periods = 2;
    p.values = [](int, int, int) { return Values(1, 1, 1, 0.5); };
    Feed(store, p);
    ASSERT_TRUE(store.SaveFile(0, dir + "good.f33", TestSettings({0})));
    const auto good = FileBytes(dir + "good.f33");

    std::tm y3001{};
    // The date is in June because mktime works in local time: no time zone offset can move it out
    // of the year 3001.
    y3001.tm_year = 3001 - 1900;
    y3001.tm_mon = 5;
    y3001.tm_mday = 1;
    const int64_t t3001 = static_cast<int64_t>(std::mktime(&y3001));
    // Each entry breaks one thing in a good file. The count 0xFFFFFFFF also probes overflow: with
    // 2 units a frame takes 176 bytes, and in 32-bit arithmetic the expected size would wrap to
    // 796 + 16384 - 176 = 17004, which is less than the 18412 bytes present and would look valid.
    // The start time at 788 is the settings block's offset 360 plus 428.
    const struct {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"795 bytes", [](auto& b) { b.resize(795); }},
        {"header only", [](auto& b) { b.resize(796); }},
        {"cut in a CPF block", [](auto& b) { b.resize(796 + 8192 + 100); }},
        {"cut in the last frame", [&](auto& b) { b.resize(good.size() - 1); }},
        {"bad magic", [](auto& b) { b[0] ^= 1; }},
        {"eight units", [](auto& b) { Put<uint32_t>(b, 4, 8); }},
        {"no units", [](auto& b) { Put<uint32_t>(b, 4, 0); }},
        {"frame count beyond the file", [](auto& b) { Put<uint32_t>(b, 12, 0xFFFFFFFF); }},
        {"year 3001", [&](auto& b) { Put<int64_t>(b, 788, t3001); }},
    };
    for (const auto& c : cases) {
        auto b = good;
        c.damage(b);
        WriteBytes(dir + "bad.f33", b);
        FlickerDataStore s;
        // The store is filled first; on a fresh one the checks for emptiness below would hold even
        // if a failed load cleared nothing.
        Feed(s, p);
        EXPECT_FALSE(s.LoadFile(dir + "bad.f33")) << c.name;
        EXPECT_EQ(s.FrameCount(), 0u) << c.name;
        EXPECT_TRUE(s.PstList(0).empty()) << c.name;
    }
    EXPECT_FALSE(store.LoadFile(dir + "missing.f33"));

    // The header reader: the file's first 796 bytes, zero where the file has none.
    const auto h = ReadFlickerFileHeader(dir + "good.f33");
    EXPECT_EQ(h.magic, kFileMagic);
    EXPECT_EQ(h.frameCount, 7u);
    EXPECT_EQ(h.resultText, "\xCA\xA7\xB0\xDC");
    EXPECT_EQ(h.settings.units[0], 1);
    // A missing file is not reported as an error. It shows only as an all-zero header, whose magic
    // then differs from kFileMagic.
    const auto none = ReadFlickerFileHeader(dir + "missing.f33");
    EXPECT_TRUE(std::all_of(none.raw.begin(), none.raw.end(), [](uint8_t x) { return x == 0; }));
}

// 3.3f is about 3.29999995, so comparing it with the double 3.3 would fail a value equal to the
// limit. Narrowed to float the two are equal, while 3.3000003 narrows to the next float above,
// about 3.3000002, and fails.
TEST(FlickerEvaluationTest, AValueEqualToTheTypedLimitPasses)
{
    // The limits as typed, the value of period 0, and whether dc fails.
    const struct {
        float limit;
        double value;
        int verdict;
    } cases[] = {{3.3f, 3.3, VERDICT_PASS},    {3.3f, 3.29, VERDICT_PASS},   {3.3f, 3.31, VERDICT_FAIL},
                 {4.0f, 4.0, VERDICT_PASS},    {4.0f, 4.0001, VERDICT_FAIL}, {3.3f, 3.3000003, VERDICT_FAIL},
                 {1.0f, 9.91e37, VERDICT_FAIL}};
    for (const auto& c : cases) {
        FlickerDataStore store;
        Profile p;
        p.units = 1;
        p.periods = 2;
        // Only period 0 carries the tested value and period 1 stays well below the limits, so a
        // single period over the limit is enough to fail.
        p.values = [&](int, int period, int) { return Values(period == 0 ? c.value : 0.5, 0, 0); };
        Feed(store, p);
        FlickerSettings s = TestSettings({0});
        s.dcLimit = c.limit;
        FlickerEvaluation e;
        e.Init(store.Frames(), s);
        EXPECT_EQ(e.GetPeriodDc(0, 0), c.value);
        EXPECT_EQ(e.JudgeDc(0), c.verdict) << c.limit << " " << c.value;
        // The undefined reading 9.91e37 is judged a failure but is left out of the colour
        // comparison. For the other values the cell's colour has to agree with the verdict.
        if (c.value < kUndefinedAbove) {
            EXPECT_EQ(FormatCell(Quantity::Dc, c.value, s, true).colour,
                      c.verdict == VERDICT_PASS ? CellColour::Passed : CellColour::Failed);
        }
    }
}

TEST(FlickerEvaluationTest, AStoppedTestJudgesItsCompletedPeriodsOnly)
{
    FlickerDataStore store;
    Profile p;
    p.units = 1;
    p.periods = 5; // of 12
    p.values = [](int, int period, int k) { return Values(1.0 + period, 2.0 + k, 0.1, 0.5); };
    Feed(store, p);
    // The running sixth period has begun and is far over every limit.
    store.AddFrame(Frame({Values(50, 50, 50, 50)}), 1);
    FlickerEvaluation e;
    e.Init(store.Frames(), TestSettings({0}));
    EXPECT_EQ(e.PstCount(0), 5);
    EXPECT_EQ(e.GetPeriodDc(4, 0), 5.0);
    EXPECT_EQ(e.GetPeriodDmax(4, 0), 4.0); // the period's last frame
    for (int period = 5; period < 12; ++period) {
        // -1 means the period has not been completed, as against -2 for an evaluation that was
        // never given a frame list.
        EXPECT_EQ(e.GetPeriodDc(period, 0), -1);
        EXPECT_EQ(e.GetPeriodDt(period, 0), -1);
        EXPECT_EQ(e.GetPst(period, 0), -1);
    }
    EXPECT_EQ(e.JudgeDc(0), VERDICT_FAIL); // 4.0 and 5.0 above 3.3
    // dmax is 2, 3 and 4 within each period, and the last update's 4.0 is below the limit of 6.
    EXPECT_EQ(e.JudgeDmax(0), VERDICT_PASS);
    EXPECT_EQ(e.JudgePst(0), VERDICT_PASS);
    EXPECT_EQ(e.GetVerdict(0), VERDICT_FAIL);
    EXPECT_EQ(e.GetVerdict(-1), VERDICT_NOT_JUDGED);

    // An empty test passes; without any frame list there is no data.
    FlickerEvaluation empty;
    EXPECT_EQ(empty.GetPeriodDc(0, 0), -2);
    EXPECT_EQ(empty.GetPst(0, 0), -2);
    empty.Init({}, TestSettings({0}));
    EXPECT_EQ(empty.GetPeriodDc(0, 0), -1);
    EXPECT_EQ(empty.Plt(0), 0);
    EXPECT_EQ(empty.GetVerdict(0), VERDICT_PASS);
    // Every check off passes, whatever the values.
    FlickerSettings off = TestSettings({0});
    off.dcCheck = off.dmaxCheck = off.dtCheck = off.pstCheck = off.pltCheck = 0;
    e.Init(store.Frames(), off);
    EXPECT_EQ(e.JudgeDc(0), VERDICT_NOT_JUDGED);
    // A check that is switched off reports not judged by itself, yet the standard test's overall
    // verdict is then a pass.
    EXPECT_EQ(e.GetVerdict(0), VERDICT_PASS);
}

TEST(FlickerEvaluationTest, ANewTestKeepsNothingOfThePreviousOne)
{
    FlickerDataStore store;
    Profile p;
    p.units = 1;
    p.periods = 12;
    p.values = [](int, int, int) { return Values(0.1, 0.1, 0.1, 0.2); };
    p.pltAfter = 11;
    p.plt = 0.9; // over the 0.65 limit
    Feed(store, p);
    FlickerEvaluation e;
    const FlickerSettings s = TestSettings({0});
    e.Init(store.Frames(), s);
    EXPECT_DOUBLE_EQ(e.Plt(0), 0.9);
    EXPECT_EQ(e.JudgePlt(0), VERDICT_FAIL);
    EXPECT_EQ(e.GetVerdict(0), VERDICT_FAIL);

    // The next test has no Plt yet and its analyser reads another voltage.
    FlickerDataStore next;
    FlickerUnitValues v = Values(0.1, 0.1, 0.1);
    // Zero is a real reading here: it has to replace the 230.1 of the previous test and not be
    // taken for a missing value.
    v.u = 0;
    v.f = 0;
    next.AddFrame(Frame({v}), 1);
    e.Init(next.Frames(), s);
    EXPECT_EQ(e.Plt(0), 0);
    // A Plt of 0 alone does not tell whether one arrived; HasPlt does, and without one the Plt
    // check stays not judged and does not fail the unit.
    EXPECT_FALSE(e.HasPlt(0));
    EXPECT_EQ(e.LastU(0), 0);
    EXPECT_EQ(e.JudgePlt(0), VERDICT_NOT_JUDGED);
    EXPECT_EQ(e.GetVerdict(0), VERDICT_PASS);
    e.Init({}, s);
    EXPECT_EQ(e.LastF(0), 0);
}

TEST(FlickerEvaluationTest, TheDmaxMeanAveragesTheCompletedSwitchings)
{
    // Switchings completed of 24, their dmax values, the manual limit, the mean and the verdict.
    const struct {
        int completed;
        std::function<double(int)> dmax;
        float limit;
        double mean;
        int verdict;
    } cases[] = {
        {24, [](int i) { return i == 7 ? 7.0 : 5.9; }, 6.0f, (23 * 5.9 + 7.0) / 24, VERDICT_PASS},
        {10, [](int) { return 5.0; }, 6.0f, 5.0, VERDICT_PASS},
        {10, [](int) { return 5.0; }, 4.9f, 5.0, VERDICT_FAIL},
        {3, [](int i) { return i == 0 ? 6.0 : 6.1; }, 6.0f, (6.0 + 6.1 + 6.1) / 3, VERDICT_FAIL},
        {0, [](int) { return 1.0; }, 6.0f, -1, VERDICT_NO_DATA},
    };
    // The mean divides by the switchings completed, not the 24 planned: ten of 5.0 give 5.0 and
    // fail the 4.9 limit, where dividing by 24 would give about 2.08 and pass. In the first case
    // one 7.0 is above the limit, but the mean of about 5.95 passes. With none completed there is
    // no mean; the table marks that with -1.
    for (const auto& c : cases) {
        FlickerDataStore store;
        Profile p;
        p.units = 1;
        p.periods = c.completed;
        p.perPeriod = 6;
        p.values = [&](int, int period, int) { return Values(0, c.dmax(period), 0, 0.1); };
        Feed(store, p);
        FlickerSettings s = TestSettings({0});
        s.testMode = TEST_MODE_DMAX;
        s.manualDmaxCheck = 1;
        s.manualDmaxLimit = c.limit;
        s.periodCount = 24;
        FlickerEvaluation e;
        e.Init(store.Frames(), s);
        const auto mean = e.DmaxAverage(0);
        if (c.mean < 0)
            EXPECT_FALSE(mean);
        else
            EXPECT_NEAR(*mean, c.mean, 1e-12) << c.completed;
        EXPECT_EQ(e.JudgeDmaxAverage(0), c.verdict) << c.completed << " " << c.limit;
        // In this mode the mean alone decides the overall verdict. With its check off, the verdict
        // below is not judged, unlike the standard test, which passes with every check off.
        EXPECT_EQ(e.GetVerdict(0), c.verdict);
        s.manualDmaxCheck = 0;
        e.Init(store.Frames(), s);
        EXPECT_EQ(e.GetVerdict(0), VERDICT_NOT_JUDGED);
    }
}

TEST(FlickerEvaluationTest, TheFinalTablesEqualTheReferenceOnTheSavedFile)
{
    const std::string dir = TempFolder();
    // Unit 1 and 3 of an analyser with four, 12 periods of 3 updates; unit 1's Pst of period 4 is 1.2.
    const auto standard = [](int u, int period, int k) {
        const double pst = (u == 0 && period == 4) ? 1.2 : 0.3 + 0.05 * period + 0.01 * u;
        return Values(0.5 + 0.1 * k + 0.01 * period, 1.0 + 0.2 * u + 0.03 * period, 0.25 * period, pst);
    };
    const struct {
        const char* name;
        int periods;
        int pltAfter;
        std::function<FlickerUnitValues(int, int, int)> values;
        std::function<void(FlickerSettings&)> settings;
    } cases[] = {
        {"standard", 12, 11, standard, [](FlickerSettings&) {}},
        {"stopped after 5", 5, -1, standard, [](FlickerSettings&) {}},
        {"dc at the limit, d(t) over it, dmax not judged", 12, 11,
         [](int, int period, int) { return Values(3.3, 9.0, period == 2 ? 3.31 : 3.3, 0.5); },
         [](FlickerSettings& s) { s.dmaxCheck = 0; }},
        {"undefined values", 12, -1,
         [](int, int period, int) { return Values(period == 1 ? 9.91e37 : 0.1, 0.1, 0.1, 0.5); },
         [](FlickerSettings&) {}},
        {"dmax test", 24, -1,
         [](int u, int period, int) {
             return Values(0, u == 2 && period == 7 ? 7.0 : 5.9 - 0.1 * u, 0, 0.1);
         },
         [](FlickerSettings& s) {
             s.testMode = TEST_MODE_DMAX;
             s.manualDmaxCheck = 1;
             s.periodCount = 24;
         }},
    };
    for (const auto& c : cases) {
        FlickerDataStore store;
        Profile p;
        p.units = 4;
        p.periods = c.periods;
        // The update count is chosen by the case's name, so renaming "dmax test" in the table
        // means changing it here too.
        p.perPeriod = std::string(c.name) == "dmax test" ? 6 : 3;
        p.values = c.values;
        p.pltAfter = c.pltAfter;
        // Above the 0.65 limit for every unit, so the cases that send a Plt exercise a failing
        // one.
        p.plt = 0.7;
        Feed(store, p);
        // Units 1 and 3 are selected while the frames carry four, so code that confuses a unit's
        // place among the selected with its index picks the wrong values.
        FlickerSettings s = TestSettings({0, 2});
        s.unitCount = 4;
        // Runs after the common settings so that a case can override them.
        c.settings(s);
        FlickerEvaluation live;
        live.Init(store.Frames(), s);
        const std::string path = dir + "ref.f33";
        // The verdict written to the header is that of the first selected unit, judged on the live
        // frames before saving.
        ASSERT_TRUE(store.SaveFile(live.GetVerdict(s.FirstUnit()), path, s));

        FlickerDataStore loaded;
        ASSERT_TRUE(loaded.LoadFile(path));
        FlickerEvaluation e;
        // Evaluates the loaded frames and settings, so our tables and the script's start from the
        // same file and a loss in saving or loading shows as a difference.
        e.Init(loaded.Frames(), loaded.Settings());
        const std::string ours = DumpFinalTables(e, loaded.Frames());
        const std::string ref = Output(std::string("/usr/bin/python3 ") + GLIMMER33_REF + " " + path);
        // Reported separately so that a script that did not run is told apart from tables that
        // differ.
        EXPECT_FALSE(ref.empty()) << c.name;
        EXPECT_EQ(ours, ref) << c.name;
        // The script works out the size on its own, which checks the layout as well as the
        // contents.
        EXPECT_EQ(fs::file_size(path),
                  std::stoull(Output(std::string("/usr/bin/python3 ") + GLIMMER33_REF + " --size " + path)));
    }
}
