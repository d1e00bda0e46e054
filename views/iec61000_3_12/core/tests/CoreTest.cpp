// The 3-12 test's core without windows: the settings record's bytes, the limit lines and the table choice
// against the reference script, the evaluation's Rsce, limits, checks and supply checks against values
// worked by hand, the test-data and settings files, and the results table against the reference script on
// a written file.
#include "views/kit/harmonic/core/HarmonicTestFile.h"
#include "views/kit/harmonic/core/tests/TestFiles.h"
#include "views/iec61000_3_12/core/Comparison.h"
#include "views/iec61000_3_12/core/ResultTexts.h"
#include "views/iec61000_3_12/core/TestFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace iec312;

namespace {

using overtonia::test_files::FileBytes;

std::string TempFolder()
{
    return overtonia::test_files::TempFolder("iec312");
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string Capture(const std::string& command)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// One unit of a frame, in the documented layout (not through the code under test): block-1 entries
// {U, I, Un/U1, In/I1} per order, block-3 order 1 {P, Q, S, phi}, the 14 summary values.
struct UnitValues {
    double u1 = 230;
    double i1 = 20;
    std::map<int, double> ratio; // order -> In/I1 in %
    double p = 4000, q = 1000, s = 4600;
    double thd = 10, pwhd = 5;
};

std::shared_ptr<const overtonia::HarmonicFrame> MakeFrame(const std::vector<UnitValues>& units)
{
    const size_t n = units.size(), a = 41, b = 41;
    std::vector<uint8_t> bytes(n * (200 + 32 * (2 * a + b)));
    auto put = [&](size_t at, double v) { std::memcpy(bytes.data() + at, &v, 8); };
    const size_t second = n * 8 + n * a * 32, power = 2 * second, summary = power + n * 8 + n * b * 32;
    for (size_t k = 0; k < n; ++k) {
        const UnitValues& v = units[k];
        for (size_t m = 1; m < a; ++m) {
            const double r = m == 1 ? 100.0 : (v.ratio.count(int(m)) ? v.ratio.at(int(m)) : 0.0);
            const size_t at = n * 8 + (k * a + m) * 32;
            put(at, m == 1 ? v.u1 : 0.0);
            put(at + 8, v.i1 * r / 100);
            put(at + 16, m == 1 ? 100.0 : 0.0);
            put(at + 24, r);
        }
        put(power + n * 8 + (k * b + 1) * 32, v.p);
        put(power + n * 8 + (k * b + 1) * 32 + 8, v.q);
        put(power + n * 8 + (k * b + 1) * 32 + 16, v.s);
        put(summary + k * 112 + 5 * 8, v.thd);
        put(summary + k * 112 + 6 * 8, v.pwhd);
    }
    return overtonia::HarmonicFrame::FromBytes(std::move(bytes), static_cast<uint32_t>(n), 41, 41);
}

overtonia::FrameList Frames(const std::vector<std::vector<UnitValues>>& frames)
{
    overtonia::FrameList out;
    for (const auto& f : frames)
        out.push_back(MakeFrame(f));
    return out;
}

TestSettings Defaults()
{
    TestSettings s;
    s.instrument.unitFlags[0] = 1;
    return s;
}

} // namespace

// The record's fields at their offsets, written here byte by byte; the instrument part as the 3-2 block
// has it.
TEST(Iec312Settings, FieldsSitAtTheirOffsetsAndSurviveARoundTrip)
{
    TestSettings s;
    s.instrument.SetModelName("QW760");
    s.instrument.wiring = 1;
    s.instrument.unitFlags = {1, 1, 0, 0, 0, 0, 0};
    s.instrument.units[1].voltageRange = 6;
    s.instrument.units[1].currentRange = 20.0;
    s.instrument.reserved76 = 0xA5A5A5A5u;
    s.standard.ratedVoltage = 400;
    s.standard.impedance = 0.25f;
    s.standard.ratedCurrent = 32.0f;
    s.standard.referenceSource = 1;
    s.standard.setReference = 20.5f;
    s.standard.autoLimit = 0;
    s.standard.limitTable = 2;
    s.standard.conditions = {0, 1, 0};
    s.standard.durationS = 20;
    s.standard.testTimeMs = 20000;
    s.standard.startTime = 0x123456789LL;
    const auto b = s.Encode();
    ASSERT_EQ(b.size(), 600u);
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    };
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, &b[at], 4);
        return v;
    };
    EXPECT_EQ(b[0], 'Q');
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(i32(32), 1);
    EXPECT_EQ(i32(40), 1);
    EXPECT_EQ(i32(44), 1);
    EXPECT_EQ(i32(80 + 64), 6);
    double range;
    std::memcpy(&range, &b[80 + 64 + 8], 8);
    EXPECT_EQ(range, 20.0);
    EXPECT_EQ(i32(532), 400);
    EXPECT_EQ(f32(536), 0.25f);
    EXPECT_EQ(f32(540), 32.0f);
    EXPECT_EQ(i32(544), 1);
    EXPECT_EQ(f32(548), 20.5f);
    EXPECT_EQ(i32(552), 0);
    EXPECT_EQ(i32(556), 2);
    EXPECT_EQ(i32(576), 1);
    EXPECT_EQ(i32(584), 20);
    EXPECT_EQ(i32(588), 20000);
    int64_t start;
    std::memcpy(&start, &b[592], 8);
    EXPECT_EQ(start, 0x123456789LL);
    const auto back = TestSettings::Decode(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Encode(), b);
    EXPECT_EQ(back->instrument.ModelName(), "QW760");
    EXPECT_FALSE(TestSettings::Decode(std::span(b).first(599)));
}

// Every line against the reference script at Rsce 33, 120 and 350, and a few points worked by hand: table 2
// order 7 rises 0.2 per unit (6.6 % at 33, below order 5's 10.89 %), the tables name no lines for the even
// orders, table 1 and 2 none for orders 3 and 9, and an unknown table none at all.
TEST(Iec312Lines, LimitLinesMatchTheReferenceScriptAndTheHandWorkedPoints)
{
    std::istringstream ref(Capture(std::string("/usr/bin/python3 ") + IEC312_REF + " --lines"));
    int table, index, lines = 0;
    double rsce, limit;
    while (ref >> table >> index >> rsce >> limit) {
        EXPECT_NEAR(LimitAt(table, index, rsce), limit, 1e-6) << table << " " << index << " " << rsce;
        if (limit != -1) {
            EXPECT_NEAR(RsceFor(table, index, limit), rsce, 1e-9) << table << " " << index;
        }
        ++lines;
    }
    EXPECT_EQ(lines, 5 * 16 * 3);
    struct Case {
        int table, index;
        double rsce, limit;
    };
    const Case cases[] = {
        {2, 7, 33, 6.6},     {2, 7, 120, 24.0},  {2, 5, 33, 10.89}, {0, 5, 350, 24.0},  {0, 5, 33, 11.32},
        {0, 14, 33, 23.475}, {1, 3, 33, -1},     {2, 9, 120, -1},   {0, 4, 33, -1},     {3, 5, 33, -1},
        {-1, 5, 33, -1},     {1, 15, 120, 29.0}, {2, 11, 33, 3.12}, {2, 13, 350, 34.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LimitAt(c.table, c.index, c.rsce), c.limit, 1e-9) << c.table << " " << c.index;
    EXPECT_EQ(RsceFor(1, 9, 50), -1);
    EXPECT_DOUBLE_EQ(RsceFor(0, 5, 25), 375.0);
}

TEST(Iec312Lines, TableChoiceMatchesTheReferenceScript)
{
    struct Case {
        int autoLimit, manual, balanced, hybrid, part;
        std::array<int32_t, 3> conditions;
        double i3;
        int expected;
    };
    const Case cases[] = {
        {0, 2, 1, 0, 0, {0, 0, 0}, 10, 2},   // manual wins over every flag
        {0, -1, 0, 0, 0, {0, 0, 0}, 0, -1},  // manual table as stored
        {2, 0, 0, 0, 0, {0, 0, 0}, 0, -1},   // neither manual nor automatic
        {1, 0, 1, 0, 0, {0, 0, 0}, 9, 1},    // balanced
        {1, 0, 1, 0, 0, {0, 0, 1}, 9, 2},    // balanced, condition three
        {1, 0, 0, 1, 0, {0, 1, 0}, 4.9, 2},  // hybrid, I3 below 5, condition two
        {1, 0, 0, 1, 0, {0, 0, 0}, 4.9, 1},  // hybrid, I3 below 5
        {1, 0, 0, 1, 1, {0, 0, 0}, 5.0, -1}, // hybrid, I3 5, balanced part
        {1, 0, 0, 1, 0, {1, 1, 1}, 5.0, 0},  // hybrid, I3 5
        {1, 2, 0, 0, 1, {1, 0, 0}, 30, 0},   // neither balanced nor hybrid
    };
    for (const Case& c : cases) {
        TestSettings s;
        s.standard.autoLimit = c.autoLimit;
        s.standard.limitTable = c.manual;
        s.standard.balanced = c.balanced;
        s.standard.hybrid = c.hybrid;
        s.standard.balancedPart = c.part;
        s.standard.conditions = c.conditions;
        const int got = SelectLimitTable(s, c.i3);
        EXPECT_EQ(got, c.expected) << c.autoLimit << c.balanced << c.hybrid << " i3 " << c.i3;
        char args[200];
        std::snprintf(args, sizeof args, " --select %d %d %d %d %d %d %d %d %.4f", c.autoLimit, c.manual,
                      c.balanced, c.hybrid, c.part, c.conditions[0], c.conditions[1], c.conditions[2], c.i3);
        EXPECT_EQ(std::stoi(Capture(std::string("/usr/bin/python3 ") + IEC312_REF + args)), got) << args;
    }
}

// Table 0 with order 5 averaging 25 % and every other candidate needing less: Rsce (25 - 10) / 0.04 = 375,
// clamped to 350 for the lines, so order 5's limit is 24 % and its maximum's bound 36 %.
TEST(Iec312Evaluation, TheLargestQuantityChoosesTheRsceForTheLimits)
{
    UnitValues v;
    v.ratio = {{3, 10.0}, {5, 25.0}, {7, 3.0}, {2, 0.8}, {4, 5.0}};
    v.thd = 24.0;
    v.pwhd = 20.0;
    UnitValues w = v;
    w.ratio[5] = 25.0;
    TestSettings s = Defaults();
    CHarmonicAnalysis e;
    ASSERT_TRUE(e.Evaluate(Frames({{v}, {w}}), 0, &s));
    EXPECT_EQ(e.Table(), 0);
    EXPECT_EQ(s.standard.limitTable, 0);
    EXPECT_DOUBLE_EQ(e.Summary().rsceForLimits, 375.0);
    EXPECT_DOUBLE_EQ(e.LimitRsce(), 350.0);
    EXPECT_NEAR(e.GetLimit(5), 24.0, 1e-12);
    EXPECT_EQ(e.CheckAverage(5), 0);      // 25 > 24
    EXPECT_EQ(e.CheckMaximum(5), 1);      // 25 <= 36
    EXPECT_EQ(e.CheckAverage(2), -1 + 3); // 0.8 % is not assessed (2) though its limit 8 % is higher
    EXPECT_NEAR(e.GetLimit(4), 4.0, 1e-12);
    EXPECT_EQ(e.CheckAverage(4), 0); // even orders: 16 / n
    EXPECT_EQ(e.CheckMaximum(4), 1); // 5 <= 6
    EXPECT_NEAR(e.GetLimit(14), 0.075 * 350 + 21, 1e-12);
    EXPECT_EQ(e.GetLimit(16), -1);
    EXPECT_EQ(e.CheckAverage(17), -1);
    // Two orders above limit 1 make one message, and no order above its bound makes none.
    ASSERT_EQ(e.Messages().size(), 1u);
    EXPECT_EQ(e.Messages().begin()->first, kOverLimit);
    EXPECT_EQ(e.Order(5).flag, 0);
    EXPECT_EQ(e.Order(3).flag, 1);
    // The minimum required Rsce: the largest Rsce the averages need, order 5's 375.
    EXPECT_DOUBLE_EQ(e.Summary().minRequiredRsce, 375.0);
    EXPECT_DOUBLE_EQ(e.Order(3).rsceForAvg, (10.0 - 20.0) / 0.06);

    // A measured THD is never below order 5's share: at 25.5 % it needs only Rsce 60, so order 5's
    // need of 375 still sets the limits, and order 5 is judged at 24 %, not at THD's 12.4 %.
    v.thd = 25.5;
    v.pwhd = 25.2;
    ASSERT_TRUE(e.Evaluate(Frames({{v}}), 0, &s));
    EXPECT_DOUBLE_EQ(e.Summary().rsceForLimits, 375.0);
    EXPECT_NEAR(e.GetLimit(5), 24.0, 1e-12);
    // THD or PWHD set the limits when their lines need more: THD 60 % needs (60 - 21) / 0.075 = 520,
    // PWHD 70 % needs 653.3.
    v.thd = 60.0;
    ASSERT_TRUE(e.Evaluate(Frames({{v}}), 0, &s));
    EXPECT_NEAR(e.Summary().rsceForLimits, 520.0, 1e-9);
    v.pwhd = 70.0;
    ASSERT_TRUE(e.Evaluate(Frames({{v}}), 0, &s));
    EXPECT_NEAR(e.Summary().rsceForLimits, 49.0 / 0.075, 1e-9);
    // Table 1, order 3 outside the table: order 5 at 15 % needs (15 - 8) / 0.09 = 77.8 against THD
    // 16 %'s 63.6; order 3's 40 % takes no part.
    s.standard.balanced = 1;
    v.ratio = {{3, 40.0}, {5, 15.0}};
    v.thd = 16.0;
    v.pwhd = 5.0;
    ASSERT_TRUE(e.Evaluate(Frames({{v}}), 0, &s));
    EXPECT_EQ(e.Table(), 1);
    EXPECT_NEAR(e.Summary().rsceForLimits, 7.0 / 0.09, 1e-9);
}

TEST(Iec312Evaluation, TablesWithoutALineLeaveTheOrderUnjudgedAndEvenOrdersAlwaysJudged)
{
    UnitValues v;
    v.ratio = {{3, 40.0}, {9, 30.0}, {5, 12.0}, {6, 2.5}};
    v.thd = 10;
    v.pwhd = 5;
    TestSettings s = Defaults();
    s.standard.balanced = 1; // table 1
    CHarmonicAnalysis e;
    ASSERT_TRUE(e.Evaluate(Frames({{v}}), 0, &s));
    EXPECT_EQ(e.Table(), 1);
    for (int n : {3, 9}) {
        EXPECT_EQ(e.CheckAverage(n), -1);
        EXPECT_EQ(e.CheckMaximum(n), -1);
        EXPECT_EQ(e.Order(n).flag, 1);
        EXPECT_EQ(e.Order(n).rsceForAvg, -1);
    }
    // Order 5's 12 % sets the Rsce (orders 3 and 9 take no part): (12 - 8) / 0.09 = 44.44.
    EXPECT_NEAR(e.Summary().rsceForLimits, 4.0 / 0.09, 1e-9);
    EXPECT_NEAR(e.GetLimit(6), 16.0 / 6, 1e-12);
    EXPECT_EQ(e.CheckAverage(6), 1);

    // No table at all: the odd orders, THD and PWHD have no limit; the even orders keep 16 / n.
    s = Defaults();
    s.standard.hybrid = 1;
    s.standard.balancedPart = 1; // I3 40 % >= 5
    ASSERT_TRUE(e.Evaluate(Frames({{v}}), 0, &s));
    EXPECT_EQ(e.Table(), -1);
    EXPECT_EQ(s.standard.limitTable, -1);
    EXPECT_EQ(e.Summary().rsceForLimits, -1);
    EXPECT_EQ(e.Summary().minRequiredRsce, 0);
    EXPECT_EQ(e.GetLimit(5), -1);
    EXPECT_EQ(e.GetLimit(14), -1);
    EXPECT_NEAR(e.GetLimit(6), 16.0 / 6, 1e-12);
    EXPECT_TRUE(e.Messages().empty());
    EXPECT_FALSE(e.Evaluate({}, 0, &s));
    EXPECT_FALSE(e.Evaluate(Frames({{v}}), 7, &s));
    EXPECT_FALSE(e.Evaluate(Frames({{v}}), 0, nullptr));
}

// A steady load whose THD (or PWHD) needs the largest Rsce: the limit at that Rsce is its own value, and
// 80 equal frames are within it although their average rounds a hair above or below. The other orders lie
// well inside their lines. Before, about half of the levels failed THD "谐波电流平均值超出限值1".
TEST(Iec312Evaluation, ASteadyQuantityThatChoosesTheRsceIsWithinItsOwnLimit)
{
    const std::string folder = TempFolder();
    struct Level {
        int balanced; // 0: table 0; 1: table 1
        double thd, pwhd;
    };
    std::vector<Level> levels;
    for (double t : {23.5, 24.1, 25.3, 26.9, 28.7, 30.1, 31.7, 33.3, 35.9, 38.2, 41.7, 44.4, 46.6, 47.2})
        levels.push_back({0, t, 0.6 * t});
    for (double t : {26.9, 33.3, 44.4})
        levels.push_back({0, 0.6 * t, t}); // PWHD chooses: its line is THD's in table 0
    for (double t : {13.3, 17.7, 26.9, 35.9, 44.4})
        levels.push_back({1, t, 0.5 * t});
    for (const Level& l : levels) {
        UnitValues v;
        v.ratio = {{3, 15.0}, {5, 8.0}, {7, 5.0}, {11, 2.0}, {13, 1.1}};
        v.thd = l.thd;
        v.pwhd = l.pwhd;
        TestSettings s = Defaults();
        s.standard.balanced = l.balanced;
        CHarmonicTestFile test;
        const int32_t flags[7] = {1, 0, 0, 0, 0, 0, 0};
        test.SetUnits(7, flags);
        for (const auto& f : Frames(std::vector<std::vector<UnitValues>>(80, {v})))
            test.AppendFrame(f);
        Evaluators e;
        ASSERT_TRUE(e[0].Evaluate(test.Frames(), 0, &s));
        const int chosen = l.thd >= l.pwhd ? kThdIndex : kPwhdIndex;
        const double value = std::max(l.thd, l.pwhd);
        const std::string at = "table " + std::to_string(l.balanced) + " level " + std::to_string(value);
        EXPECT_EQ(e[0].Table(), l.balanced) << at;
        EXPECT_NEAR(e[0].GetLimit(chosen), value, 1e-9) << at;
        EXPECT_EQ(e[0].CheckAverage(chosen), 1) << at;
        EXPECT_EQ(e[0].CheckMaximum(chosen), 1) << at;
        EXPECT_EQ(e[0].CompareAverage(chosen), 1) << at;
        EXPECT_FALSE(e[0].Failed()) << at << ": " << (e[0].Failed() ? e[0].Messages().begin()->second : "");
        // The reference judges the written file in exact arithmetic to the same verdict.
        const std::string path = folder + "steady.ihd_3_12";
        ASSERT_EQ(test.Write(s, path, e), 0);
        const std::string verdict =
            Capture(std::string("/usr/bin/python3 ") + IEC312_REF + " --verdict " + path);
        EXPECT_NE(verdict.find("verdict test 成功"), std::string::npos) << at << "\n" << verdict;
    }
    fs::remove_all(folder);
}

// Rated 230 V: the bounds are 225.4 and 234.6 V; a set reference of 20 A allows 18 to 22 A.
TEST(Iec312Evaluation, SupplyChecksRaiseTheirMessagesOutsideTheBounds)
{
    struct Case {
        double u1, i1;
        int source;
        bool voltage, current;
    };
    const Case cases[] = {
        {225.3, 20, 0, true, false},  {234.7, 20, 0, true, false}, {234.5, 20, 0, false, false},
        {225.5, 20, 0, false, false}, {230, 17.9, 1, false, true}, {230, 22.1, 1, false, true},
        {230, 21.9, 1, false, false}, {230, 30, 0, false, false},  {240, 30, 1, true, true},
    };
    for (const Case& c : cases) {
        UnitValues v;
        v.u1 = c.u1;
        v.i1 = c.i1;
        TestSettings s = Defaults();
        s.standard.referenceSource = c.source;
        s.standard.setReference = 20;
        CHarmonicAnalysis e;
        ASSERT_TRUE(e.Evaluate(Frames({{v}}), 0, &s));
        e.CheckSupply(s);
        EXPECT_EQ(e.Messages().count(kSupplyVoltage), c.voltage ? 1u : 0u) << c.u1;
        EXPECT_EQ(e.Messages().count(kReferenceCurrent), c.current ? 1u : 0u) << c.i1;
        if (c.voltage) {
            EXPECT_EQ(e.Messages().at(kSupplyVoltage), "输出电压超出额定电压±2%");
        }
    }
}

// A test with units 1 and 3, the second failing: the file says "失败", stores each unit's own averages,
// and reads back unit by unit; the results table equals the reference script's on the same file.
TEST(Iec312File, WrittenFileReadsBackAndItsTableEqualsTheReferenceScript)
{
    const std::string folder = TempFolder();
    CHarmonicTestFile test;
    const int32_t flags[7] = {1, 0, 1, 0, 0, 0, 0};
    test.SetUnits(7, flags);
    std::vector<std::vector<UnitValues>> frames;
    for (int f = 0; f < 8; ++f) {
        UnitValues a, b;
        a.ratio = {{3, 8.0 + 0.1 * f}, {5, 4.0}, {7, 2.0}, {11, 0.9}, {2, 1.5}};
        a.thd = 9.5 + 0.05 * f;
        a.pwhd = 3.0;
        b.ratio = {{3, 12.0}, {5, 25.0 + (f % 2 ? 0.5 : -0.5)}, {7, 6.0}, {9, 1.2}, {13, 3.3}, {4, 4.5}};
        b.thd = 24.0;
        b.pwhd = 22.0 + 0.25 * f;
        b.u1 = 231.0 + 0.1 * f;
        frames.push_back({a, b});
    }
    for (const auto& f : Frames(frames))
        test.AppendFrame(f);
    TestSettings s = Defaults();
    s.instrument.unitFlags = {1, 0, 1, 0, 0, 0, 0};
    s.standard.durationS = 2;
    s.standard.startTime = 1700000000;
    Evaluators e;
    ASSERT_TRUE(e[0].Evaluate(test.Frames(), 0, &s));
    e[0].CheckSupply(s);
    ASSERT_TRUE(e[1].Evaluate(test.Frames(), 1, &s));
    e[1].CheckSupply(s);
    EXPECT_FALSE(e[0].Failed());
    EXPECT_TRUE(e[1].Failed());
    const std::string path = folder + "two.ihd_3_12";
    ASSERT_EQ(test.Write(s, path, e), 0);
    EXPECT_EQ(test.GetResult(), kFailureText);
    const auto bytes = FileBytes(path);
    EXPECT_EQ(bytes.size(), 3000u + 8u * 2u * 4136u);
    int32_t storedFlags[7];
    std::memcpy(storedFlags, &bytes[72], sizeof storedFlags);
    EXPECT_EQ(storedFlags[0], 1);
    EXPECT_EQ(storedFlags[1], 0);
    EXPECT_EQ(storedFlags[2], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[24])), "\xca\xa7\xb0\xdc"); // 失败 in GBK

    CHarmonicTestFile back;
    ASSERT_EQ(back.Read(path), ReadStatus::ok);
    EXPECT_EQ(back.FrameCount(), 8u);
    EXPECT_EQ(back.GetResult(), "失败");
    EXPECT_EQ(back.GetFileName(), "two.ihd_3_12");
    EXPECT_EQ(back.UnitAverage(0, 0), -1);
    EXPECT_DOUBLE_EQ(back.UnitAverage(0, 5), e[0].Order(5).avgCurrent);
    EXPECT_DOUBLE_EQ(back.UnitAverage(1, 5), e[1].Order(5).avgCurrent);
    EXPECT_NE(back.UnitAverage(0, 5), back.UnitAverage(1, 5));
    EXPECT_EQ(back.Settings().Encode(), s.Encode());

    TestSettings again = back.Settings();
    Evaluators r;
    for (int k = 0; k < 2; ++k) {
        r[k].Evaluate(back.Frames(), k, &again);
        r[k].CheckSupply(again);
    }
    const std::string mine = ResultsDump("6012", r, {1, 3});
    const std::string theirs = Capture(std::string("/usr/bin/python3 ") + IEC312_REF + " " + path);
    EXPECT_EQ(mine, theirs);
    EXPECT_NE(mine.find("单元3\t\t\t\t\t\t\t\t\t\t\n  2\t"), std::string::npos);
    const std::string verdict = Capture(std::string("/usr/bin/python3 ") + IEC312_REF + " --verdict " + path);
    EXPECT_NE(verdict.find("verdict 1 成功"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("verdict 3 失败"), std::string::npos) << verdict;
    EXPECT_NE(verdict.find("verdict test 失败"), std::string::npos) << verdict;
    fs::remove_all(folder);
}

// A quantity within its line already at Rsce 0 (a PWHD of 0 % "needs" (0 - 21) / 0.075 = -280) or below
// 33, where the lines begin, reads "≤33.00" in the needed-Rsce columns; a need from 33 up is its number.
// The table is the one iec61000_3_12_ref.py prints for the written file.
TEST(Iec312File, ANeedBelowTheLinesStartReadsAsMetAtTheSmallestRsce)
{
    const std::string folder = TempFolder();
    CHarmonicTestFile test;
    const int32_t flags[7] = {1};
    test.SetUnits(7, flags);
    UnitValues v;
    v.ratio = {{3, 4.0}, {5, 12.0}, {7, 2.0}};
    v.thd = 10.0;
    v.pwhd = 0.0;
    for (const auto& f : Frames(std::vector<std::vector<UnitValues>>(4, {v})))
        test.AppendFrame(f);
    TestSettings s = Defaults();
    Evaluators e;
    ASSERT_TRUE(e[0].Evaluate(test.Frames(), 0, &s));
    ASSERT_EQ(e[0].Table(), 0);
    const std::string path = folder + "low.ihd_3_12";
    ASSERT_EQ(test.Write(s, path, e), 0);
    const std::string mine = ResultsDump("6012", e, {1});
    EXPECT_EQ(mine, Capture(std::string("/usr/bin/python3 ") + IEC312_REF + " " + path));
    const auto rows = ResultRows(e[0]);
    ASSERT_EQ(rows.size(), 14u);
    const auto& pwhd = rows[13];
    EXPECT_EQ(pwhd[0].text, "PWHD");
    EXPECT_EQ(pwhd[1].text, "≤33.00");
    EXPECT_EQ(pwhd[2].text, "≤33.00");
    EXPECT_EQ(rows[3][1].text, "50.0000"); // order 5: (12 - 10) / 0.04
    EXPECT_EQ(rows[1][1].text, "≤33.00");  // order 3: (4 - 20) / 0.06 < 0
    EXPECT_EQ(NeededRsceText(33.0), "33.0000");
    EXPECT_EQ(NeededRsceText(32.99), "≤33.00");
    fs::remove_all(folder);
}

TEST(Iec312File, DamagedFilesAreRefusedOrEndAtTheirLastWholeFrame)
{
    const std::string folder = TempFolder();
    CHarmonicTestFile test;
    const int32_t flags[7] = {1, 0, 0, 0, 0, 0, 0};
    test.SetUnits(7, flags);
    for (const auto& f : Frames({{UnitValues{}}, {UnitValues{}}, {UnitValues{}}}))
        test.AppendFrame(f);
    Evaluators e;
    TestSettings s = Defaults();
    e[0].Evaluate(test.Frames(), 0, &s);
    const std::string path = folder + "good.ihd_3_12";
    ASSERT_EQ(test.Write(s, path, e), 0);
    const auto good = FileBytes(path);
    ASSERT_EQ(good.size(), 3000u + 3u * 4136u);

    auto variant = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        WriteBytes(path, b);
        CHarmonicTestFile f;
        const ReadStatus st = f.Read(path);
        return std::make_pair(st, f.FrameCount());
    };
    auto u16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    auto u32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    EXPECT_EQ(variant([&](auto& b) { u16(b, 2, 9); }).first, ReadStatus::badUnits);
    EXPECT_EQ(variant([&](auto& b) { u16(b, 4, 40); }).first, ReadStatus::badUnits);
    EXPECT_EQ(variant([&](auto& b) { u16(b, 8, 12); }).first, ReadStatus::badUnits);
    EXPECT_EQ(variant([&](auto& b) { u16(b, 0, 0x4849); }).first, ReadStatus::badHeader);
    EXPECT_EQ(variant([&](auto& b) { u32(b, 20, 3176); }).first, ReadStatus::badHeader);
    EXPECT_EQ(variant([&](auto& b) { b.resize(2999); }).first, ReadStatus::badHeader);
    EXPECT_EQ(variant([&](auto& b) { b.resize(3000 + 4136 * 2 + 100); }),
              std::make_pair(ReadStatus::ok, size_t{2}));
    EXPECT_EQ(variant([&](auto& b) { b.resize(3000 + 100); }), std::make_pair(ReadStatus::ok, size_t{0}));
    EXPECT_EQ(variant([&](auto& b) { u32(b, 16, 0); }), std::make_pair(ReadStatus::ok, size_t{0}));
    EXPECT_EQ(variant([&](auto& b) { u32(b, 72, 0); }).first, ReadStatus::badUnits); // frames, no unit
    EXPECT_EQ(variant([&](auto& b) { u32(b, 16, 1000000); }), std::make_pair(ReadStatus::ok, size_t{3}));

    CHarmonicTestFile none;
    EXPECT_EQ(none.Write(s, folder + "empty.ihd_3_12", e), -1);
    EXPECT_FALSE(fs::exists(folder + "empty.ihd_3_12"));
    EXPECT_EQ(none.Read(folder + "missing.ihd_3_12"), ReadStatus::cannotOpen);
    fs::remove_all(folder);
}

// A recorded unit whose evaluator has not judged the frames leaves the test unwritten: its result would be
// "no unit failed", 成功, for a test nobody judged. Judged, it is written with the judgement's result.
TEST(Iec312File, ATestWithoutItsEvaluationIsNotWritten)
{
    const std::string folder = TempFolder();
    TestSettings s = Defaults();
    CHarmonicTestFile t;
    const int32_t flags[7] = {1, 0, 1};
    t.SetUnits(7, flags);
    UnitValues v;
    v.i1 = 20;
    v.ratio[5] = 50; // far above every order-5 line
    for (int f = 0; f < 4; ++f)
        t.AppendFrame(MakeFrame({v, UnitValues{}}));
    for (int judged = 0; judged < 2; ++judged) {
        Evaluators e;
        for (int k = 0; k < judged; ++k)
            ASSERT_TRUE(e[static_cast<size_t>(k)].Evaluate(t.Frames(), k, &s));
        const std::string path = folder + "unjudged.ihd_3_12";
        EXPECT_EQ(t.Write(s, path, e), overtonia::kWriteNotEvaluated) << judged;
        EXPECT_FALSE(fs::exists(path)) << judged;
    }
    Evaluators e;
    for (int k = 0; k < 2; ++k)
        ASSERT_TRUE(e[static_cast<size_t>(k)].Evaluate(t.Frames(), k, &s));
    ASSERT_EQ(t.Write(s, folder + "judged.ihd_3_12", e), 0);
    const std::vector<uint8_t> b = FileBytes(folder + "judged.ihd_3_12");
    ASSERT_GT(b.size(), 40u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 24)), "\xca\xa7\xb0\xdc"); // 失败 in GBK
}

// A judgement belongs to the frames it judged: once the test file holds other frames (a new test recording
// the same values again, or a stored test read in), the earlier judgement is not written as theirs, though
// the earlier test's frames were judged and written with it; judged anew, the frames are written.
TEST(Iec312File, AnEarlierTestsJudgementIsNotWrittenForTheFramesRecordedSince)
{
    const std::string folder = TempFolder();
    TestSettings s = Defaults();
    CHarmonicTestFile t;
    const int32_t flags[7] = {1};
    t.SetUnits(7, flags);
    UnitValues v;
    v.i1 = 20;
    v.ratio[5] = 5;
    const auto recordTest = [&] {
        t.Clear();
        for (int f = 0; f < 4; ++f)
            t.AppendFrame(MakeFrame({v}));
    };
    const auto judge = [&s](const CHarmonicTestFile& test) {
        Evaluators e;
        EXPECT_TRUE(e[0].Evaluate(test.Frames(), 0, &s));
        return e;
    };
    recordTest();
    const Evaluators earlier = judge(t);
    const std::string first = folder + "first.ihd_3_12", later = folder + "later.ihd_3_12";
    ASSERT_EQ(t.Write(s, first, earlier), 0);

    recordTest();
    EXPECT_EQ(t.Write(s, later, earlier), overtonia::kWriteNotEvaluated);
    EXPECT_FALSE(fs::exists(later));
    CHarmonicTestFile stored;
    ASSERT_EQ(stored.Read(first), ReadStatus::ok);
    EXPECT_EQ(stored.Write(s, later, earlier), overtonia::kWriteNotEvaluated);
    EXPECT_FALSE(fs::exists(later));

    EXPECT_EQ(stored.Write(s, later, judge(stored)), 0);
    EXPECT_EQ(t.Write(s, later, judge(t)), 0);
    fs::remove_all(folder);
}

TEST(Iec312File, SettingsFileIsTheRecordAndTheIndexListsTheFolder)
{
    const std::string folder = TempFolder();
    TestSettings s = Defaults();
    s.instrument.units[0].currentRangeIndex = 4;
    s.standard.impedance = 0.5f;
    CHarmonicTestFile file;
    ASSERT_TRUE(file.SaveConfigFile(s, folder + "a.cfg_3_12"));
    EXPECT_EQ(FileBytes(folder + "a.cfg_3_12").size(), 600u);
    CHarmonicTestFile other;
    ASSERT_TRUE(other.LoadConfigFile(folder + "a.cfg_3_12"));
    EXPECT_EQ(other.Settings().Encode(), s.Encode());
    WriteBytes(folder + "short.cfg_3_12", std::vector<uint8_t>(599));
    EXPECT_FALSE(other.LoadConfigFile(folder + "short.cfg_3_12"));

    WriteBytes(folder + "junk.ihd_3_12", {1, 2, 3});
    CHarmonicTestFile t;
    const int32_t flags[7] = {1};
    t.SetUnits(7, flags);
    t.AppendFrame(MakeFrame({UnitValues{}}));
    Evaluators e;
    e[0].Evaluate(t.Frames(), 0, &s);
    ASSERT_EQ(t.Write(s, folder + "ok.ihd_3_12", e), 0);
    TestFileIndex index;
    EXPECT_EQ(index.Rescan(folder), 2);
    int ok = -1;
    for (const auto& [i, f] : index.Files()) {
        if (f->GetFileName() == "ok.ihd_3_12")
            ok = i;
    }
    ASSERT_GE(ok, 0);
    EXPECT_EQ(index.Find(ok)->GetResult(), "成功");
    EXPECT_EQ(index.Find(ok)->FrameCount(), 0u);
    EXPECT_EQ(index.Find(7), nullptr);
    EXPECT_NE(index.Remove(7), TestFileIndex::Removal::removed);
    EXPECT_EQ(index.Remove(ok), TestFileIndex::Removal::removed);
    EXPECT_FALSE(fs::exists(folder + "ok.ihd_3_12"));
    EXPECT_EQ(index.Count(), 1);
    fs::remove_all(folder);
}

TEST(Iec312Texts, ReportValuesTakeTheirForms)
{
    EXPECT_EQ(MinRsceText(400), "≥350.00");
    EXPECT_EQ(MinRsceText(20), "≤33.00");
    EXPECT_EQ(MinRsceText(-1), "≤33.00");
    EXPECT_EQ(MinRsceText(120.5), "120.5000");
    EXPECT_EQ(RatioClassText(4.9999), "4.9999%(<5%)");
    EXPECT_EQ(RatioClassText(5), "5.0000%(≥5%)");
    EXPECT_EQ(RatioClassText(std::nan("")), "------");
    EXPECT_EQ(Number("%.4lf", std::nan("")), "------");
    EXPECT_EQ(overtonia::DurationText(3723456), "01:02:03:456");
    EXPECT_EQ(LimitTableName(-1), "------");
    EXPECT_EQ(LimitTableName(2), "特定条件下的平衡三相设备");
}

// Three saved tests whose order-n averages are 2.0, 2.16 and 1.84 A: mean 2.0, deviations 8.00 % and
// -8.00 %, red at order 5 (bound 5 %) and not at order 9 (bound 10 %); 2.0, 2.3 and 1.7 A are red at
// every order. An order no test draws has no deviation.
TEST(Iec312Comparison, DeviationsFromTheMeanOfTheSavedTests)
{
    const std::string folder = TempFolder();
    auto save = [&](const std::string& name, double amperes, float impedance) {
        CHarmonicTestFile t;
        const int32_t flags[7] = {1};
        t.SetUnits(7, flags);
        UnitValues v;
        v.i1 = 20;
        for (int n : {5, 9})
            v.ratio[n] = amperes / 20 * 100;
        t.AppendFrame(MakeFrame({v}));
        TestSettings s = Defaults();
        s.standard.testTimeMs = 20000;
        s.standard.impedance = impedance;
        Evaluators e;
        e[0].Evaluate(t.Frames(), 0, &s);
        EXPECT_EQ(t.Write(s, folder + name, e), 0);
        auto header = std::make_unique<CHarmonicTestFile>();
        EXPECT_EQ(header->ReadHeader(folder + name), ReadStatus::ok);
        return header;
    };
    std::vector<std::unique_ptr<CHarmonicTestFile>> files;
    for (auto [name, a] : {std::pair{"a.ihd_3_12", 2.0}, {"b.ihd_3_12", 2.16}, {"c.ihd_3_12", 1.84}})
        files.push_back(save(name, a, 0.12f));
    std::vector<const CHarmonicTestFile*> three = {files[0].get(), files[1].get(), files[2].get()};
    Comparison c = CompareTests(three);
    ASSERT_EQ(c.status, Comparison::Status::ok);
    EXPECT_NEAR(c.rows[5].average, 2.0, 1e-12);
    EXPECT_EQ(DeviationText(c.rows[5], true), "8.00 %");
    EXPECT_EQ(DeviationText(c.rows[5], false), "-8.00 %");
    EXPECT_TRUE(c.rows[5].maxOver);
    EXPECT_TRUE(c.rows[5].minOver);
    EXPECT_EQ(DeviationText(c.rows[9], true), "8.00 %");
    EXPECT_FALSE(c.rows[9].maxOver);
    EXPECT_FALSE(c.rows[9].minOver);
    EXPECT_EQ(DeviationText(c.rows[1], true), "0.00 %");
    EXPECT_FALSE(c.rows[20].hasDeviation);
    EXPECT_EQ(DeviationText(c.rows[20], false), "------");
    EXPECT_FALSE(c.rows[20].maxOver);

    std::vector<std::unique_ptr<CHarmonicTestFile>> wide;
    for (auto [name, a] : {std::pair{"d.ihd_3_12", 2.0}, {"e.ihd_3_12", 2.3}, {"f.ihd_3_12", 1.7}})
        wide.push_back(save(name, a, 0.12f));
    c = CompareTests({wide[0].get(), wide[1].get(), wide[2].get()});
    EXPECT_EQ(DeviationText(c.rows[9], true), "15.00 %");
    EXPECT_TRUE(c.rows[9].maxOver && c.rows[9].minOver && c.rows[5].maxOver);

    EXPECT_EQ(CompareTests({three[0]}).status, Comparison::Status::count);
    EXPECT_EQ(CompareTests(std::vector<const CHarmonicTestFile*>(11, three[0])).status,
              Comparison::Status::count);
    const auto other = save("g.ihd_3_12", 2.0, 0.5f);
    EXPECT_EQ(CompareTests({three[0], other.get()}).status, Comparison::Status::conditions);
    fs::remove_all(folder);
}
