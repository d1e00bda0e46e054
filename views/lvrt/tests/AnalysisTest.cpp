// The ride-through analysis without a recording: the calculators against values worked by hand, the
// raw-wave reader and its cache on small files written here, and the evaluation of the dip on series laid
// out by hand.

#include "views/lvrt/analysis/CycleCalculator.h"
#include "views/lvrt/analysis/LvrtAnalyzer.h"
#include "views/lvrt/analysis/LvrtCalculator.h"
#include "views/lvrt/analysis/LvrtDataSet.h"
#include "views/lvrt/analysis/MathTable.h"
#include "views/lvrt/analysis/RawWaveCsv.h"
#include "views/lvrt/analysis/SequenceCalculator.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace lvrt;
using support::TempFolder;
namespace fs = std::filesystem;

constexpr double kPi = std::numbers::pi;

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// ---- positive-sequence calculator ----

struct ThreePhase {
    std::vector<double> u[3], i[3];
};

// One cycle of L samples (and a little more) of three phases with the given phase order and angles.
ThreePhase MakeThreePhase(int L, double uRms, double iRms, double currentLag, bool swapped)
{
    ThreePhase w;
    const double shifts[3] = {0, swapped ? 2 * kPi / 3 : -2 * kPi / 3, swapped ? -2 * kPi / 3 : 2 * kPi / 3};
    for (int k = 0; k < 3; ++k) {
        w.u[k].resize(6000);
        w.i[k].resize(6000);
        for (int n = 0; n < 6000; ++n) {
            const double x = 2 * kPi * n / L + shifts[k];
            w.u[k][n] = std::sqrt(2.0) * uRms * std::cos(x);
            w.i[k][n] = std::sqrt(2.0) * iRms * std::cos(x - currentLag);
        }
    }
    return w;
}

TEST(SequenceCalculator, BalancedAndSwappedPhases)
{
    MathTable math;
    ASSERT_TRUE(math.loaded()) << std::string(math.error().begin(), math.error().end());
    struct Case {
        const char* name;
        bool swapped;
        double lag;
        double uPos, iPos, pPos, qPos, ipPos, iqPos;
    };
    // 230 V phase voltages: the positive sequence as a line voltage is 230 sqrt 3 = 398.37 V; 10 A in phase
    // gives 3 x 230 x 10 W. A quarter-period lag makes all of it reactive. Swapped phases have no positive
    // sequence.
    const Case cases[] = {
        {"in phase", false, 0, 398.3717, 10, 6900, 0, 10, 0},
        {"lagging 90", false, kPi / 2, 398.3717, 10, 0, 6900, 0, 10},
        {"swapped", true, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSequenceCalculator calc;
        ASSERT_TRUE(calc.Init(1000, math.table(), 0.02));
        const ThreePhase w = MakeThreePhase(1000, 230, 10, c.lag, c.swapped);
        const double* u[3] = {w.u[0].data(), w.u[1].data(), w.u[2].data()};
        const double* i[3] = {w.i[0].data(), w.i[1].data(), w.i[2].data()};
        ASSERT_TRUE(calc.LoadWindows(0, 2, u, i, 3000));
        // Prime the reference apparent power with a unity-factor cycle first where the voltage is there.
        const SequenceRecord& r = calc.Compute(137, 0.5);
        EXPECT_NEAR(r.U1, 230, 1e-3);
        EXPECT_NEAR(r.I3, 10, 1e-4);
        EXPECT_NEAR(r.UPos, c.uPos, 1e-3);
        EXPECT_NEAR(r.IPos, c.iPos, 1e-4);
        if (!c.swapped) {
            EXPECT_NEAR(r.PPos, c.pPos, 0.01);
            EXPECT_NEAR(r.QPos, c.qPos, 0.01);
            EXPECT_NEAR(r.IpPos, c.ipPos, 1e-4);
            EXPECT_NEAR(r.IqPos, c.iqPos, 1e-4);
        }
        EXPECT_EQ(r.Time, 0.5);
    }
}

TEST(SequenceCalculator, RefusesAWindowBeyondItsSamples)
{
    MathTable math;
    CSequenceCalculator calc;
    EXPECT_FALSE(calc.Init(6001, math.table(), 0.02));
    EXPECT_EQ(calc.windowLength(), 2000);
    EXPECT_FALSE(calc.Init(1000, math.table(), 101));
    EXPECT_TRUE(calc.Init(6000, math.table(), 0.02));
}

// The three phases of a deep dip over 6000 samples of L = 1000: one cycle at 230 V with 10 A in phase, one
// cycle at the residual share with the 10 A alone (unity power factor), then the residual share with 15 A of
// reactive current a quarter period behind the voltage on top.
ThreePhase MakeDeepDip(double share)
{
    ThreePhase w;
    for (int k = 0; k < 3; ++k) {
        w.u[k].resize(6000);
        w.i[k].resize(6000);
        for (int n = 0; n < 6000; ++n) {
            const double x = 2 * kPi * n / 1000 - 2 * kPi / 3 * k;
            w.u[k][n] = std::sqrt(2.0) * 230 * (n < 1000 ? 1.0 : share) * std::cos(x);
            w.i[k][n] = std::sqrt(2.0) * (10 * std::cos(x) + (n >= 2000 ? 15 * std::sin(x) : 0.0));
        }
    }
    return w;
}

// The unit's currents in a deep dip are its own at any residual voltage, also below 25 V between lines
// (5 % of 230 V is 19.9 V, 2 % 8.0 V): 10 A active and 15 A reactive, whether a cycle of the dip at unity
// power factor came first or not (worked by hand from the waves). Without a voltage there is no phase to
// split the current against: not measurable.
TEST(SequenceCalculator, TheCurrentsOfADeepDipAreSplitAlongItsVoltage)
{
    MathTable math;
    ASSERT_TRUE(math.loaded());
    for (const double share : {0.2, 0.05, 0.02, 0.0}) {
        for (const bool unityCycleFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(share) + (unityCycleFirst ? " after a unity cycle" : ""));
            CSequenceCalculator calc;
            ASSERT_TRUE(calc.Init(1000, math.table(), 0.02));
            const ThreePhase w = MakeDeepDip(share);
            const double* u[3] = {w.u[0].data(), w.u[1].data(), w.u[2].data()};
            const double* i[3] = {w.i[0].data(), w.i[1].data(), w.i[2].data()};
            ASSERT_TRUE(calc.LoadWindows(0, 2, u, i, 6000));
            const SequenceRecord before = calc.Compute(0, 0);
            EXPECT_NEAR(before.IqPos, 0, 1e-6);
            EXPECT_NEAR(before.IpPos, 10, 1e-4);
            if (unityCycleFirst) {
                const SequenceRecord unity = calc.Compute(1000, 0.02);
                if (share > 0) {
                    EXPECT_NEAR(unity.IqPos, 0, 1e-4);
                    EXPECT_NEAR(unity.IpPos, 10, 1e-4);
                }
            }
            for (const int pos : {2000, 3500}) {
                const SequenceRecord& r = calc.Compute(pos, pos / 50000.0);
                EXPECT_NEAR(r.UPos, share * 230 * std::sqrt(3.0), 1e-3);
                EXPECT_NEAR(r.IPos, std::sqrt(10.0 * 10 + 15 * 15), 1e-4);
                if (share == 0) {
                    EXPECT_TRUE(std::isnan(r.IqPos)) << r.IqPos;
                    EXPECT_TRUE(std::isnan(r.IpPos)) << r.IpPos;
                } else {
                    EXPECT_NEAR(r.IqPos, 15, 1e-3);
                    EXPECT_NEAR(r.IpPos, 10, 1e-3);
                    EXPECT_NEAR(r.PFPos, 10 / std::sqrt(325.0), 1e-6);
                }
            }
        }
    }
}

// ---- cycle calculator ----

struct Elements {
    std::vector<double> u[7], i[7];
    const double* up[7];
    const double* ip[7];
    Elements()
    {
        for (int e = 0; e < 7; ++e) {
            u[e].assign(6000, 0);
            i[e].assign(6000, 0);
            up[e] = u[e].data();
            ip[e] = i[e].data();
        }
    }
};

TEST(CycleCalculator, RmsPowerAndReactivePowerOfOneCycle)
{
    MathTable math;
    ASSERT_TRUE(math.loaded());
    // 100 V amplitude, 10 A amplitude: RMS 70.71 V and 7.071 A; with the current lagging by phi the active
    // power is 500 cos phi and the reactive power 500 sin phi per phase.
    struct Case {
        const char* name;
        int mode;
        double lag;
    };
    const Case cases[] = {{"full, resistive", 3, 0}, {"full, 30 deg", 3, kPi / 6}, {"half, resistive", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Elements el;
        for (int e = 0; e < 3; ++e)
            for (int n = 0; n < 6000; ++n) {
                const double x = 2 * kPi * n / 1000 - e * 2 * kPi / 3;
                el.u[e][n] = 100 * std::cos(x);
                el.i[e][n] = 10 * std::cos(x - c.lag);
            }
        el.u[3].assign(6000, 380.0); // the DC link
        CCycleCalculator calc;
        calc.SetTable(math.table());
        calc.SetGroup(kWiring3P4W, 0, 2);
        ASSERT_TRUE(calc.LoadWindows(3000, el.up, el.ip, nullptr, nullptr));
        const int length = c.mode == 3 ? 1000 : 500;
        const CycleRecord& r = calc.Compute(200, 200 + length, length, c.mode, 3, 0.25, 1.0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(r.U[k], 70.7107, 1e-3);
            EXPECT_NEAR(r.I[k], 7.07107, 1e-4);
            EXPECT_NEAR(r.P[k], 500 * std::cos(c.lag), 1e-6 * 500 + 1e-9);
            EXPECT_NEAR(r.Q[k], 500 * std::sin(c.lag), 1e-3);
            EXPECT_NEAR(r.PF[k], std::cos(c.lag), 1e-6);
        }
        EXPECT_NEAR(r.PTotal, 1500 * std::cos(c.lag), 1e-3);
        EXPECT_NEAR(r.UMax[3], 380, 1e-12);
        if (c.mode == 3) {
            EXPECT_NEAR(r.UMax[0], 100, 0.01);
        }
        EXPECT_EQ(r.Time, 0.25);
    }
}

TEST(CycleCalculator, KeepsThePreviousRecordForAWindowPastItsSamplesAndOnePhaseFor1P2W)
{
    MathTable math;
    Elements el;
    for (int n = 0; n < 6000; ++n) {
        el.u[0][n] = 100 * std::cos(2 * kPi * n / 1000);
        el.i[0][n] = 1;
        el.u[1][n] = 50;
    }
    CCycleCalculator calc;
    calc.SetTable(math.table());
    calc.SetGroup(kWiring1P2W, 0, 0);
    ASSERT_TRUE(calc.LoadWindows(6000, el.up, el.ip, nullptr, nullptr));
    const CycleRecord first = calc.Compute(0, 1000, 1000, 3, -1, 1.0, 1.0);
    EXPECT_NEAR(first.U[0], 70.7107, 1e-3);
    EXPECT_EQ(first.U[1], 0); // only phase 0 with one element
    EXPECT_EQ(first.PTotal, 0);
    const CycleRecord past = calc.Compute(5000, 6000, 1000, 3, -1, 2.0, 1.0);
    EXPECT_EQ(past.Time, 1.0);
}

// ---- cycle detection ----

TEST(CycleDetection, AcceptsCrossingsWithinTenPercentOfTheNominalCycle)
{
    // Four frames of 500 samples (10 ms each): a nominal cycle of 1000 samples at 50 Hz.
    struct Case {
        double period; // samples per cycle of the wave
        bool found;
        int length;
    };
    const Case cases[] = {{1030, true, 1030}, {1120, false, 1000}, {1000, true, 1000}, {940, true, 940}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        std::vector<double> b(2000);
        for (size_t n = 0; n < b.size(); ++n)
            b[n] = std::sin(2 * kPi * (static_cast<double>(n) + 0.5) / c.period);
        const CycleDetection d = DetectCycle(b.data(), 2000, 500, 50);
        EXPECT_EQ(d.found, c.found);
        EXPECT_NEAR(d.length, c.length, 1);
    }
}

// ---- raw-wave reader ----

TEST(RawWaveNumber, FieldsAsTheInstrumentWritesThem)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1.5e3", 1500},
        {"   7", 7},
        {"-2", -2},
        {".5", 0.5},
        {"abc", 0},
        {"------", 92345679872.0},
        {"NAN", 82345680896.0},
        {"ERROR", 82345680896.0},
        {"---OL-", 82345680896.0},
        {"12.5V", 12.5},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RawWaveNumber(c.text, std::strlen(c.text), false), c.value) << c.text;
    EXPECT_EQ(RawWaveNumber("25000.9", 7, true), 25000);
}

std::string Head(const std::string& header, const std::string& pointLine = "\"PointCount\",3")
{
    return "\"Raw\"\r\n\"Model\"\r\n" + header + "\r\n" + pointLine +
           "\r\n5\r\n6\r\n7\r\n\"SampleInterval\",0.0001\r\n\"Offset\",0.5\r\n\"Data\"\r\n";
}

TEST(RawWaveCsv, ReadsColumnsByNameAndRefusesNothingSilently)
{
    TempFolder dir;
    struct Case {
        const char* name;
        std::string text;
        size_t records;
        int pointCount;
        // expected values of the first record: position -> value
        std::vector<std::pair<int, double>> first;
    };
    const std::string fullHeader =
        "\"Time\",\"CH1\",\"CH2\",\"CH3\",\"CH4\",\"CH5\",\"CH6\",\"U\",\"P\",\"Q\",\"IP\","
        "\"IQ\",\"PF\",\"S\"";
    const Case cases[] = {
        {"ten lines, no data", Head(fullHeader), 0, 3, {}},
        {"short file", "\"Raw\"\r\n\"Model\"\r\n", 0, 25000, {}},
        {"point count without a value", Head(fullHeader, "\"PointCount\"") + "1,2\r\n", 1, 25000, {}},
        {"point count that is no count", Head(fullHeader, "\"PointCount\",ERROR") + "1,2\r\n", 1, 25000, {}},
        {"negative point count", Head(fullHeader, "\"PointCount\",-5") + "1,2\r\n", 1, 25000, {}},
        {"columns by name",
         Head("\"CH3\",\"S\",\"CH1\",\"Stamp\"") + "3,13,1,0.25\r\n",
         1,
         3,
         {{3, 3}, {13, 13}, {1, 1}, {0, 0.25}, {2, 0}}},
        // unquoted names are not the instrument's names: they land on the time position, the last one
        // winning
        {"unquoted names", Head("CH1,\"CH2\",U") + "1,2,3\r\n", 1, 3, {{0, 3}, {2, 2}, {1, 0}}},
        // a line without its CR keeps only the fields its commas close
        {"last line without CR",
         Head(fullHeader) + "0,1,2,3,4,5,6,7,8,9,10,11,12,13",
         1,
         3,
         {{12, 12}, {13, 0}}},
        // lines ended by LF alone: every field a comma closes keeps its name and value, the text after
        // the last comma is none (so the point count of line 4 is not given)
        {"lines without CR",
         "\"Raw\"\n\"Model\"\n\"CH1\",\"PF\",\"Time\"\n\"PointCount\",3\n5\n6\n7\n\"SampleInterval\",0.0001\n"
         "\"Offset\",0.5\n\"Data\"\n1,0.9,0.25\n",
         1,
         25000,
         {{1, 1}, {12, 0.9}, {0, 0}}},
        {"a line over 24,576 bytes",
         Head("\"CH1\",\"Pad\"") + "1," + std::string(30000, '9') + "\r\n4,5\r\n",
         2,
         3,
         {{1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("case.csv");
        Write(path, c.text);
        RawWaveSet set;
        ASSERT_TRUE(ReadRideThroughCsv(set, path, {}, 0.75));
        EXPECT_EQ(set.records.size(), c.records);
        EXPECT_EQ(set.PointCount, c.pointCount);
        for (const auto& [position, value] : c.first)
            EXPECT_EQ(set.records.at(0).v[position], value) << "position " << position;
    }
}

TEST(RawWaveCsv, AFileWithoutAColumnStartsFromZerosAfterAnotherFile)
{
    TempFolder dir;
    const std::string a = dir.File("a.csv");
    const std::string b = dir.File("b.csv");
    Write(a, Head("\"CH1\",\"S\"") + "1,99\r\n");
    Write(b, Head("\"CH1\"") + "2\r\n3\r\n");
    RawWaveSet set;
    ASSERT_TRUE(ReadRideThroughCsv(set, a, {}, 1));
    ASSERT_TRUE(ReadRideThroughCsv(set, b, {}, 1));
    ASSERT_EQ(set.records.size(), 2u);
    EXPECT_EQ(set.records[0].v[1], 2);
    EXPECT_EQ(set.records[0].v[13], 0);
    EXPECT_EQ(set.records[1].v[13], 0);
    EXPECT_FLOAT_EQ(set.SampleInterval, 0.0001f);
    EXPECT_FLOAT_EQ(set.ThirdHeaderValue, 0.5f);
}

TEST(RawWaveCsv, ProgressGoesByTheRowsAndEndsAtTheWeight)
{
    TempFolder dir;
    std::string text = Head("\"CH1\"");
    for (int k = 0; k < 60000; ++k)
        text += "1\r\n";
    const std::string path = dir.File("long.csv");
    Write(path, text);
    std::vector<double> seen;
    RawWaveSet set;
    ASSERT_TRUE(ReadRideThroughCsv(
        set, path, [&](double v) { seen.push_back(v); }, 0.75));
    ASSERT_EQ(seen.size(), 60000u / 250 + 1);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_DOUBLE_EQ(seen[100], 0.75);   // row 25,000
    EXPECT_DOUBLE_EQ(seen[200], 1.5);    // row 50,000: values above the weight are passed as they are
    EXPECT_DOUBLE_EQ(seen.back(), 0.75); // the end
}

TEST(RawWaveCache, IsUsedOnlyWhenCompleteAndNotOlderThanItsCsv)
{
    TempFolder dir;
    const std::string csv = dir.File("rec.CSV");
    Write(csv, Head("\"CH1\",\"CH2\"", "\"PointCount\",2") + "1,2\r\n3,4\r\n");
    RawWaveSet set;
    ASSERT_TRUE(ReadRideThroughCsv(set, csv, {}, 1));
    const std::string cache = RawWaveCachePath(csv);
    EXPECT_EQ(cache, dir.File("rec.dqw"));
    ASSERT_TRUE(SaveRawWaveCache(set, cache));
    EXPECT_EQ(fs::file_size(cache), 12u + 2 * 112);
    EXPECT_TRUE(RawWaveCacheIsCurrent(csv));
    RawWaveSet back;
    ASSERT_TRUE(LoadRawWaveCache(back, cache));
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[1].v[2], 4);

    // The CSV changed after the cache was written: the cache no longer stands for it.
    fs::last_write_time(csv, fs::last_write_time(cache) + std::chrono::seconds(2));
    EXPECT_FALSE(RawWaveCacheIsCurrent(csv));

    struct Cut {
        const char* name;
        int32_t head;
        size_t records;
        bool loads;
    };
    const Cut cuts[] = {
        {"head says 25000, holds 10", 25000, 10, false},
        {"head only for a count that differs", 5, 0, false},
        {"complete", 3, 3, true},
        {"zero records", 0, 0, true},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        std::string bytes(12 + c.records * 112, '\0');
        std::memcpy(bytes.data(), &c.head, 4);
        const std::string path = dir.File("cut.dqw");
        Write(path, bytes);
        RawWaveSet loaded;
        EXPECT_EQ(LoadRawWaveCache(loaded, path), c.loads);
        EXPECT_EQ(loaded.records.size(), c.loads ? static_cast<size_t>(c.head) : 0u);
    }
}

// ---- evaluation ----

// A sequence and half-cycle series at 2 ms steps: the voltage (UPos) and the reactive current by time
// ranges, the power by a function of time.
struct Shape {
    double u0 = 400;
    std::vector<std::pair<double, double>> dips;   // [start, end) at 20 % voltage
    std::vector<std::pair<double, double>> iqRuns; // [start, end) of 10 A
    double seconds = 3;
    double back = 1;      // the share of u0 the voltage comes back to after the last dip
    double powerBack = 1; // the share of the 5000 W the power comes back to
    std::vector<std::pair<double, double>> unmeasured; // [start, end) without a voltage to split the current
};

CLVRTDataSet MakeSeries(const Shape& shape)
{
    CLVRTDataSet set;
    for (int k = 0; k * 0.002 < shape.seconds; ++k) {
        const double t = k * 0.002;
        bool low = false;
        for (const auto& [a, b] : shape.dips)
            low = low || (t >= a && t < b);
        bool iq = false;
        for (const auto& [a, b] : shape.iqRuns)
            iq = iq || (t >= a && t < b);
        const bool after = !shape.dips.empty() && t >= shape.dips.back().second;
        SequenceRecord s;
        s.Time = t;
        s.UPos = low ? 0.2 * shape.u0 : (after ? shape.back : 1.0) * shape.u0;
        s.PPos = low ? 1000 : (after ? shape.powerBack : 1.0) * 5000;
        s.IqPos = iq ? 10 : 0;
        for (const auto& [a, b] : shape.unmeasured)
            if (t >= a && t < b)
                s.IqPos = s.IpPos = s.PFPos = std::nan("");
        set.AppendSequence(s);
        CycleRecord c;
        c.Time = t;
        c.PTotal = s.PPos;
        c.U[0] = c.U[1] = c.U[2] = s.UPos / std::sqrt(3.0);
        set.AppendHalfCycle(c);
    }
    return set;
}

TEST(Evaluation, TheLongerOfTwoDipsIsJudgedAndTheRecoveryFollowsIt)
{
    Shape shape;
    shape.dips = {{0.5, 0.7}, {1.5, 2.0}};
    CLVRTDataSet set = MakeSeries(shape);
    const RideThroughResult r = set.AnalyzeDip(230, 300, 0, 6900);
    EXPECT_NEAR(r.StartLowTime, 1.5, 1e-9);
    EXPECT_NEAR(r.EndLowTime, 2.0, 1e-9);
    // The voltage is back at the end of the judged dip, not at the end of the first.
    EXPECT_NEAR(r.AfterDropStart, 2.0, 1e-9);
    EXPECT_GE(r.AfterDropStart, r.EndLowTime);
    EXPECT_NEAR(r.BeforeDropEnd, 0.498, 1e-9);
    EXPECT_NEAR(r.KeepTimes, 2.0 - 0.498, 1e-9); // from the pre-dip window's end
    // The window is closed at both ends: 250 records of the dip and the first full-voltage one at 2.0 s.
    EXPECT_NEAR(r.OnDropU1, (250 * 80 + 400) / 251.0, 1e-9);
    EXPECT_EQ(r.QRespondTime, 0); // no reactive threshold: no support is looked for
    EXPECT_EQ(r.IQRespondMax, 0);
    // The power steps back at once: the recovery lasts one step.
    EXPECT_NEAR(r.PRestoreStart, 2.0, 1e-9);
    EXPECT_NEAR(r.PRestoreEnd, 2.002, 1e-9);
}

TEST(Evaluation, ReactiveRunsAreMergedFromTheFirst)
{
    Shape shape;
    shape.dips = {{1.0, 1.6}};
    shape.iqRuns = {{1.03, 1.2}, {1.4, 1.5}};
    CLVRTDataSet set = MakeSeries(shape);
    const RideThroughResult r = set.AnalyzeDip(230, 300, 9, 6900);
    EXPECT_NEAR(r.QRespondTime, 0.03, 1e-9);
    EXPECT_NEAR(r.QRespondEnd, 1.03, 1e-9);
    EXPECT_NEAR(r.IQWindowEnd, 1.5, 1e-9);
    EXPECT_EQ(r.IQRespondMax, 10);
    EXPECT_EQ(set.reactiveThreshold(), 9);
}

TEST(Evaluation, NoDipLeavesTheMarksAtZeroAndNothingMeasuredFromIt)
{
    struct Case {
        const char* name;
        Shape shape;
    };
    Shape none;
    none.iqRuns = {{1.0, 1.2}}; // reactive current with no dip to answer
    Shape open;
    open.dips = {{2.5, 3.5}}; // still low at the end of the 3 s recording
    open.iqRuns = {{2.55, 3.0}};
    Shape early;
    early.seconds = 0.5; // the recording ends before the dip
    early.dips = {{1.0, 1.5}};
    for (const Case& c : {Case{"none", none}, Case{"open", open}, Case{"too short", early}}) {
        CLVRTDataSet set = MakeSeries(c.shape);
        RideThroughResult r = set.AnalyzeDip(230, 300, 9, 6900);
        EXPECT_FALSE(HasDip(r)) << c.name;
        for (double v : {r.BeforeDropEnd, r.StartLowTime, r.EndLowTime, r.AfterDropStart, r.QRespondEnd,
                         r.IQWindowEnd, r.QRespondTime, r.IQRespondAve, r.IQRespondMax, r.KeepTimes,
                         r.PRestoreStart, r.PRestoreEnd, r.PRestoreTime, r.PRespondSpeed})
            EXPECT_EQ(v, 0) << c.name;
        EXPECT_NEAR(r.AfterDropU1, c.name == std::string("open") ? 400 * 2.5 / 3 + 80 * 0.5 / 3 : 400, 0.2)
            << c.name; // the whole recording
        // The evaluation of such marks, as the report makes it, finds nothing either.
        r.QRespondStart = r.StartLowTime;
        set.Evaluate(r);
        EXPECT_FALSE(HasDip(r)) << c.name;
        for (double v :
             {r.QRespondTime, r.IQRespondAve, r.IQRespondMax, r.KeepTimes, r.PRestoreTime, r.PRespondSpeed})
            EXPECT_EQ(v, 0) << c.name;
        EXPECT_EQ(r.BeforeDropEnd, 0) << c.name; // StartLowTime 0: the pre-dip window is time 0 only
    }

    // Within a dip, a recovery whose start and end coincide has no rate, and an empty reactive window no
    // mean.
    Shape dip;
    dip.dips = {{1.0, 1.5}};
    CLVRTDataSet set = MakeSeries(dip);
    RideThroughResult r = set.AnalyzeDip(230, 300, 0, 6900);
    r.PRestoreStart = r.PRestoreEnd = 1.6;
    r.QRespondStart = 1.0, r.QRespondEnd = r.IQWindowEnd = 1.1;
    set.Evaluate(r);
    EXPECT_EQ(r.PRespondSpeed, kLvrtMissing);
    EXPECT_EQ(r.IQRespondAve, kLvrtMissing);

    CLVRTDataSet empty;
    const PowerRecovery p = empty.FindPowerRecovery(0, 100);
    EXPECT_EQ(p.Rate, 0);
    EXPECT_EQ(empty.FirstSequenceAt(1).Time, 0);
}

// A dip that closes above the threshold while the voltage never gets back to 99 % of the first record's (a
// grid back at 97 %): nothing measured to the return exists, neither from the search nor from the
// evaluation, and the reactive support ends where its current falls (or has no end when it runs until the
// recording does) instead of at its first record.
TEST(Evaluation, ADipWithoutAReturnOfTheVoltageHasNoFigureOfTheReturn)
{
    struct Case {
        const char* name;
        std::pair<double, double> iq;
        bool windowEnds;
        double windowEnd;
    };
    for (const Case& c : {Case{"support ends with the dip", {1.03, 1.5}, true, 1.5},
                          Case{"support runs to the end", {1.03, 9.0}, false, 0}}) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.dips = {{1.0, 1.5}};
        shape.back = 0.97;
        shape.iqRuns = {c.iq};
        CLVRTDataSet set = MakeSeries(shape);
        RideThroughResult r = set.AnalyzeDip(230, 300, 9, 6900);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "search" : "evaluation");
            EXPECT_TRUE(HasDip(r));
            EXPECT_FALSE(HasRecovery(r));
            EXPECT_NEAR(r.EndLowTime, 1.5, 1e-9);
            EXPECT_NEAR(r.BeforeDropEnd, 0.998, 1e-9);
            for (double v : {r.AfterDropStart, r.KeepTimes, r.AfterDropU1, r.AfterDropP, r.AfterDropQ,
                             r.AfterDropUa, r.AfterDropIc})
                EXPECT_EQ(v, 0);
            // The means before and during the dip stand.
            EXPECT_NEAR(r.BeforeDropU1, 400, 1e-9);
            EXPECT_NEAR(r.OnDropU1, (250 * 80 + 388) / 251.0, 1e-9);
            EXPECT_TRUE(HasReactiveResponse(r));
            EXPECT_NEAR(r.QRespondEnd, 1.03, 1e-9);
            EXPECT_NEAR(r.QRespondTime, 0.03, 1e-9);
            EXPECT_EQ(HasResponseWindow(r), c.windowEnds);
            EXPECT_NEAR(r.IQWindowEnd, c.windowEnd, 1e-9);
            if (c.windowEnds) {
                EXPECT_EQ(r.IQRespondMax, 10);
            }
            // The power recovery starts at the dip's end all the same.
            EXPECT_NEAR(r.PRestoreStart, 1.5, 1e-9);
            r.QRespondStart = r.StartLowTime;
            set.Evaluate(r);
        }
    }
}

TEST(Evaluation, EvaluateTakesTheMarksTheUserMoved)
{
    Shape shape;
    shape.dips = {{1.0, 1.5}};
    CLVRTDataSet set = MakeSeries(shape);
    RideThroughResult r = set.AnalyzeDip(230, 300, 0, 6900);
    r.PRestoreStart = 1.5;
    r.PRestoreEnd = 1.6;
    r.QRespondStart = 1.0;
    r.QRespondEnd = 1.05;
    set.Evaluate(r);
    EXPECT_NEAR(r.BeforeDropEnd, 0.998, 1e-9);
    EXPECT_NEAR(r.AfterDropStart, 1.502, 1e-9); // the first full-voltage record after the dip's end
    EXPECT_NEAR(r.PRestoreTime, 0.1, 1e-9);
    // From 5000 W back to 5000 W: no rise.
    EXPECT_NEAR(r.PRespondSpeed, 0, 1e-9);
    EXPECT_NEAR(r.KeepTimes, 0.502, 1e-9);
    EXPECT_NEAR(r.QRespondTime, 0.05, 1e-9);
}

// Where the voltage is gone the reactive current cannot be measured: a dip without any voltage says its
// response is not measurable (not that there was none), and a voltage that vanishes while the support runs
// leaves the response measured and the support not; both in the search and in the evaluation of its marks.
TEST(Evaluation, AReactiveCurrentWithoutAVoltageToSplitItAgainstIsNotMeasurable)
{
    struct Case {
        const char* name;
        std::pair<double, double> unmeasured;
        LvrtFigure response, support;
    };
    const Case cases[] = {
        {"no voltage in the dip", {1.0, 1.5}, LvrtFigure::Unmeasured, LvrtFigure::Unmeasured},
        {"the voltage goes while the support runs", {1.2, 1.5}, LvrtFigure::Shown, LvrtFigure::Unmeasured},
        {"every record measured", {9, 9}, LvrtFigure::Shown, LvrtFigure::Shown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape shape;
        shape.dips = {{1.0, 1.5}};
        shape.iqRuns = {{1.03, 1.5}};
        shape.unmeasured = {c.unmeasured};
        CLVRTDataSet set = MakeSeries(shape);
        RideThroughResult r = set.AnalyzeDip(230, 300, 9, 6900);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "search" : "evaluation");
            ASSERT_TRUE(HasDip(r));
            EXPECT_EQ(LvrtFigureOf(r, LvrtNeeds::Response), c.response);
            EXPECT_EQ(LvrtFigureOf(r, LvrtNeeds::ResponseWindow), c.support);
            EXPECT_EQ(LvrtFindings(r).find(kReactiveUnmeasuredText) != std::wstring::npos,
                      c.support == LvrtFigure::Unmeasured);
            if (c.response == LvrtFigure::Shown) {
                EXPECT_NEAR(r.QRespondTime, 0.03, 1e-9);
            }
            if (c.support == LvrtFigure::Shown) {
                EXPECT_NEAR(r.IQRespondAve, 10, 1e-9);
            }
            // The rest of the dip stands.
            EXPECT_NEAR(r.PRestoreStart, 1.5, 1e-9);
            EXPECT_EQ(LvrtFigureOf(r, LvrtNeeds::Dip), LvrtFigure::Shown);
            r.QRespondStart = r.StartLowTime;
            set.Evaluate(r);
        }
    }
}

// A power that never gets back to its target before the recording ends is no recovery: its figures run to the
// recording's end and say so, in the search and in the evaluation; a recovery end the user moved before the
// end is theirs, and a power that does come back is no shortfall.
TEST(Evaluation, APowerThatNeverGetsBackWithinTheRecordingSaysSo)
{
    for (const double powerBack : {0.97, 1.0}) {
        SCOPED_TRACE(powerBack);
        Shape shape;
        shape.dips = {{1.0, 1.5}};
        shape.powerBack = powerBack;
        CLVRTDataSet set = MakeSeries(shape);
        RideThroughResult r = set.AnalyzeDip(230, 300, 0, 6900);
        const bool short_ = powerBack < 1;
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "search" : "evaluation");
            EXPECT_EQ(r.powerShort != 0, short_);
            EXPECT_EQ(LvrtFigureNote(r, LvrtNeeds::PowerRecovery) != nullptr, short_);
            EXPECT_EQ(LvrtFigureNote(r, LvrtNeeds::Dip), nullptr);
            EXPECT_EQ(LvrtFindings(r).find(kPowerNotRestoredText) != std::wstring::npos, short_);
            EXPECT_NEAR(r.PRestoreStart, 1.5, 1e-9);
            // Short, the recovery runs to the last half cycle (2.998 s); else one step.
            EXPECT_NEAR(r.PRestoreEnd, short_ ? 2.998 : 1.502, 1e-9);
            r.QRespondStart = r.StartLowTime;
            set.Evaluate(r);
        }
        r.PRestoreEnd = 2.0;
        set.Evaluate(r);
        EXPECT_EQ(r.powerShort, 0);
    }
}

// ---- data set, analyzer ----

TEST(DataSet, SinksAndAccessorsOutOfRange)
{
    CLVRTDataSet set;
    EXPECT_FALSE(set.SetWaveSink(13, [](const double*, int, double) {}));
    int dcCalls = 0, voltageCalls = 0;
    EXPECT_TRUE(set.SetWaveSink(12, [&](const double*, int, double) { ++dcCalls; }));
    EXPECT_TRUE(set.SetWaveSink(0, [&](const double*, int, double) { ++voltageCalls; }));
    const double samples[4] = {};
    const double* buffers[4] = {samples, samples, samples, samples};
    set.PushWaves(buffers, buffers, 4, 0.001, 3);
    EXPECT_EQ(dcCalls, 0); // DC element -1
    EXPECT_EQ(voltageCalls, 1);
    set.setDcElement(3);
    set.PushWaves(buffers, buffers, 4, 0.001, 3);
    EXPECT_EQ(dcCalls, 1);
    EXPECT_EQ(set.GetFullCycleRecord(-1).Time, 0);
    EXPECT_EQ(set.GetSequenceRecord(5).UPos, 0);
}

TEST(Analyzer, SortsRecordFilesByTheirNumber)
{
    std::vector<std::string> files = {"/d/rec_10.qwd", "/d/rec_2.qwd", "/d/rec_1.qwd"};
    SortRecordFiles(files);
    EXPECT_EQ(files, (std::vector<std::string>{"/d/rec_1.qwd", "/d/rec_2.qwd", "/d/rec_10.qwd"}));
}

TEST(MathTable, AMissingLibraryIsNamedAndLeavesNoTableToCall)
{
    MathTable missing("NoSuchMath.dll");
    EXPECT_FALSE(missing.loaded());
    EXPECT_NE(missing.error().find(L"NoSuchMath.so"), std::wstring::npos);
    EXPECT_EQ(missing.table().FftCreate, nullptr);
    MathTable present;
    EXPECT_TRUE(present.loaded());
    EXPECT_TRUE(present.error().empty());
}

} // namespace
