// The QW760 family's scenario on its clock: timed and frame segments, the zero at each :RATE setting, the
// given frequency, distortion and crest factor in the blocks, and the scaled wall clock.

#include "sim/CommandTable.h"
#include "sim/Faults.h"
#include "sim/analyser/AnalyserInstrument.h"
#include "sim/analyser/ScenarioClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace sim;

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

double F64At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    double v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// What one element's records of an extended block say.
struct Reading {
    double freqU, urms, irms, cfU, p, s, q, lambda, uthd;
};

Reading Read(const std::vector<std::uint8_t>& ex, std::size_t element)
{
    const std::size_t normal = U32At(ex, 0) + 176 * element;
    const std::size_t power = U32At(ex, 4) + 32 * element;
    const std::size_t harmonic = U32At(ex, 12) + 256 * element;
    return {F64At(ex, normal + 0),   F64At(ex, normal + 16),  F64At(ex, normal + 24),
            F64At(ex, normal + 112), F64At(ex, normal + 152), F64At(ex, power + 0),
            F64At(ex, power + 8),    F64At(ex, power + 16),   F64At(ex, harmonic + 0)};
}

TEST(QwSimScenario, SegmentsFollowTheClockFromTheLastRateSetting)
{
    std::string error;
    // Element 1: 200 V, 1000 W at lambda 0.5 (10 A, 2000 VA, +1732.05 var); element 2 feeds back 300 W at
    // lambda -0.6 from 100 V (5 A, 500 VA, +400 var: the sign of lambda x P).
    auto scenario = analyser::Scenario::Parse(
        R"({"segments": [
          {"t": 0, "U": [200, 100], "P": [1000, -300], "lambda": [0.5, -0.6], "f": [49.5], "thd": [2.5],
           "cf": [1.6]},
          {"frame": 3, "P": [2000]},
          {"t": 2, "f": [51]}]})",
        error);
    ASSERT_TRUE(scenario) << error;
    FaultPlan faults;
    analyser::AnalyserOptions options;
    options.blocks.elements = 2;
    options.blocks.groups = 1;
    options.blocks.channelEnable.assign(2, 1);
    options.scenario = std::move(scenario);
    analyser::AnalyserInstrument instrument(options, faults);
    CommandTable& t = instrument.commands();
    const auto send = [&t](const std::string& text) {
        std::optional<CommandTable::Match> m = t.dispatch(ParseCommand(text));
        return m ? m->reply : Reply{};
    };
    const auto update = [&] {
        send(":SYSTem:QWDAta:HDR?");
        return send(":SYSTem:QWDAta:EX?").block;
    };
    // Updates served before the rate is set do not move the scenario's zero.
    update();
    update();
    send(":RATE 1s");
    struct Case {
        double p1, f1;
    };
    // Update k after the zero stands at k seconds and frame k.
    const std::vector<Case> afterZero = {{1000, 49.5}, {1000, 49.5}, {1000, 51}, {2000, 51}};
    for (size_t k = 0; k < afterZero.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<std::uint8_t> ex = update();
        ASSERT_GT(ex.size(), 472u);
        const Reading one = Read(ex, 0);
        EXPECT_NEAR(one.p, afterZero[k].p1, 1e-6 * afterZero[k].p1);
        EXPECT_DOUBLE_EQ(one.freqU, afterZero[k].f1);
        EXPECT_NEAR(one.urms, 200, 1e-6);
        EXPECT_NEAR(one.irms, afterZero[k].p1 / (200 * 0.5), 1e-6);
        EXPECT_NEAR(one.s, afterZero[k].p1 / 0.5, 1e-3);
        EXPECT_NEAR(one.q, std::sqrt(std::pow(afterZero[k].p1 / 0.5, 2) - std::pow(afterZero[k].p1, 2)),
                    1e-3);
        EXPECT_NEAR(one.lambda, 0.5, 1e-9);
        EXPECT_DOUBLE_EQ(one.cfU, 1.6);
        EXPECT_DOUBLE_EQ(one.uthd, 2.5);
        const Reading two = Read(ex, 1);
        EXPECT_NEAR(two.p, -300, 1e-6);
        EXPECT_NEAR(two.irms, 5, 1e-6);
        EXPECT_NEAR(two.s, 500, 1e-6);
        EXPECT_NEAR(two.q, 400, 1e-6);
        EXPECT_NEAR(two.lambda, -0.6, 1e-9);
        EXPECT_DOUBLE_EQ(two.freqU, 50.0);
        EXPECT_NEAR(two.cfU, std::sqrt(2.0), 1e-12);
        EXPECT_DOUBLE_EQ(two.uthd, 0.0);
    }
    // A new rate setting starts the scenario again.
    send(":RATE 500ms");
    const Reading again = Read(update(), 0);
    EXPECT_NEAR(again.p, 1000, 1e-6);
    EXPECT_DOUBLE_EQ(again.freqU, 49.5);
}

TEST(QwSimScenario, RefusesSegmentsWithoutOrWithBothStarts)
{
    for (const char* text : {R"({"segments": [{"P": [1]}]})", R"({"segments": [{"t": 1, "frame": 2}]})",
                             R"({"segments": [{"frame": -1}]})", R"({"segments": [{"frame": 1.5}]})"}) {
        std::string error;
        EXPECT_FALSE(analyser::Scenario::Parse(text, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(QwSimScenario, AScaledClockRunsOnTheWallClockFromItsZero)
{
    using namespace std::chrono_literals;
    const auto t0 = analyser::ScenarioClock::WallClock::time_point{} + 100s;
    analyser::ScenarioClock scaled(20);
    // Without a rate setting the first update is the zero.
    EXPECT_DOUBLE_EQ(scaled.Seconds(5000, t0), 0.0);
    EXPECT_DOUBLE_EQ(scaled.Seconds(6000, t0 + 1500ms), 30.0);
    scaled.Zero(7000, 9, t0 + 2s);
    EXPECT_DOUBLE_EQ(scaled.Seconds(8000, t0 + 2250ms), 5.0);
    EXPECT_EQ(scaled.Frames(12), 3u);

    analyser::ScenarioClock updates(0);
    updates.Zero(3000, 4, t0);
    EXPECT_DOUBLE_EQ(updates.Seconds(5500, t0 + 1h), 2.5);
    EXPECT_EQ(updates.Frames(4), 0u);
}

} // namespace
