// A scenario's own update rate: the analyser starts with it (its measurement mode following), a later :RATE
// still changes it, and rates that are no whole positive number of milliseconds are refused. Also the
// shipped characteristic-curve scenario: seven levels of 40 frames each on channel 1 at 250 ms.

#include "sim/CommandTable.h"
#include "sim/Faults.h"
#include "sim/analyser/AnalyserInstrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace sim;

// memcpy reads the double from an offset that need not be aligned for it. Nothing checks bounds
// here, so at + 8 must lie within b.
double F64At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    double v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Takes the scenario by value and moves it on, so a caller that passes std::move gives its own up.
// The enable list gets one entry, matching the single element.
analyser::AnalyserOptions OneElement(analyser::Scenario scenario)
{
    analyser::AnalyserOptions options;
    options.blocks.elements = 1;
    options.blocks.groups = 1;
    options.blocks.channelEnable.assign(1, 1);
    options.scenario = std::move(scenario);
    return options;
}

TEST(QwSimScenarioRate, RatesThatAreNoWholeMillisecondsAreRefused)
{
    struct Case {
        const char* rate;
        bool accepted;
    };
    // The rate text is pasted unquoted into the JSON, so 250 arrives as a number and only the case
    // with its own quotes arrives as a string. 1e12 is whole and positive but exceeds 4294967295,
    // the most a 32-bit count holds.
    const Case cases[] = {{"250", true},  {"1", true},          {"0", false},   {"-250", false},
                          {"2.5", false}, {"\"250ms\"", false}, {"1e12", false}};
    for (const Case& c : cases) {
        std::string error;
        const std::string json =
            std::string(R"({"rate": )") + c.rate + R"(, "segments": [{"t": 0, "P": [1]}]})";
        const auto scenario = analyser::Scenario::Parse(json, error);
        EXPECT_EQ(scenario.has_value(), c.accepted) << c.rate << " " << error;
        if (scenario) {
            EXPECT_EQ(scenario->rateMs(), static_cast<std::uint32_t>(std::stod(c.rate)));
        }
    }
    std::string error;
    // A missing rate is no error, unlike a rate of 0: parsing succeeds and rateMs() tests false.
    EXPECT_FALSE(analyser::Scenario::Parse(R"({"segments": []})", error)->rateMs());
}

TEST(QwSimScenarioRate, TheAnalyserStartsWithTheScenariosRate)
{
    std::string error;
    auto scenario = analyser::Scenario::Parse(R"({"rate": 250, "segments": [{"t": 0, "P": [1]}]})", error);
    ASSERT_TRUE(scenario) << error;
    FaultPlan faults;
    analyser::AnalyserInstrument instrument(OneElement(std::move(*scenario)), faults);
    EXPECT_EQ(*instrument.commands().settingValue(":RATE"), "250MS");
    // The normal measurement at 250 ms.
    EXPECT_EQ(instrument.modeCode(), 2u);
    // The mode must follow a later command as well as the scenario's rate: 250 ms reads back as
    // mode 2, 1000 ms as mode 4.
    instrument.commands().dispatch(ParseCommand(":RATE 1000MS"));
    EXPECT_EQ(*instrument.commands().settingValue(":RATE"), "1000MS");
    EXPECT_EQ(instrument.modeCode(), 4u);

    // Without a rate of its own the mode's rate stays.
    auto plain = analyser::Scenario::Parse(R"({"segments": [{"t": 0, "P": [1]}]})", error);
    analyser::AnalyserInstrument other(OneElement(std::move(*plain)), faults);
    EXPECT_EQ(*other.commands().settingValue(":RATE"), "100MS");
    EXPECT_EQ(other.modeCode(), 1u);
}

TEST(QwSimScenarioRate, TheCurveScenarioPlaysSevenLevelsOfFortyFrames)
{
    std::string error;
    auto scenario = analyser::Scenario::Load(std::string(SIM_SCENARIOS) + "/curve.json", error);
    ASSERT_TRUE(scenario) << error;
    FaultPlan faults;
    analyser::AnalyserInstrument instrument(OneElement(std::move(*scenario)), faults);
    CommandTable& t = instrument.commands();
    EXPECT_EQ(*t.settingValue(":RATE"), "250MS");
    // An unmatched command yields an empty Reply, so the missing match is never dereferenced.
    const auto send = [&t](const std::string& text) {
        std::optional<CommandTable::Match> m = t.dispatch(ParseCommand(text));
        return m ? m->reply : Reply{};
    };
    // Level, lambda: the default curve's value except 9500 W, where the curve asks 1.
    const double levels[7][2] = {{1000, 1},     {5000, 1},    {9500, 0.998}, {14250, 0.95},
                                 {17100, 0.92}, {19000, 0.9}, {20000, 0.9}};
    // Seven levels of 40 frames make 280; the five extra passes check that the last level holds
    // after the scenario's end.
    for (int frame = 0; frame < 7 * 40 + 5; ++frame) {
        // Each pass is one frame: the header query goes first, its reply unused, then the block is
        // fetched.
        send(":SYSTem:QWDAta:HDR?");
        const std::vector<std::uint8_t> ex = send(":SYSTem:QWDAta:EX?").block;
        // Frames 0 to 39 give level 0 and frame 279 gives 6; frame 280 would give 7, so it is held
        // at 6.
        const int level = std::min(frame / 40, 6);
        // The block's leading 32-bit words hold the offsets of its record tables. With one element
        // no record stride is added, only the value's place within the record.
        const double p = F64At(ex, U32At(ex, 0) + 152);
        const double lambda = F64At(ex, U32At(ex, 4) + 16);
        // The power tolerance scales with the level, 0.001 W at 1000 W and 0.02 W at 20000 W,
        // while lambda's is absolute.
        ASSERT_NEAR(p, levels[level][0], 1e-6 * levels[level][0]) << frame;
        ASSERT_NEAR(lambda, levels[level][1], 1e-9) << frame;
    }
}

} // namespace
