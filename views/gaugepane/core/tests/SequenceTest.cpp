// The configuration's application and the test's rate and integration steps against the simulator over
// loopback: a QW46 power meter (its command history) and a QW760 analyser (its settings read back).
#include "views/gaugepane/core/InstrumentSteps.h"

#include "app/device/IDevController.h"
#include "app/device/PMDevice.h"
#include "app/scpi/PMScpiComm.h"
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/sdk/IPMDevController.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace gaugepane;
using namespace std::chrono_literals;

namespace {

// The settings commands of the history: the polls of the device left out.
std::vector<std::string> SettingHeaders(const std::string& history)
{
    std::vector<std::string> out;
    std::istringstream in(history);
    std::string header;
    // Extraction splits at white space, so each header of the history arrives as one word.
    while (in >> header) {
        std::string upper;
        // toupper is undefined for negative values, hence the cast to unsigned char first.
        for (char c : header)
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // rfind with position 0 matches only at the start of the word, so this drops headers by
        // their prefix and keeps one that merely contains it further on.
        if (upper.rfind(":NUM", 0) == 0 || upper.rfind(":STOR", 0) == 0 || upper.rfind("*", 0) == 0 ||
            upper.rfind(":COMM", 0) == 0)
            continue;
        out.push_back(upper);
    }
    return out;
}

MeasureSettings Settings(int family, int powerMinutes, int powerSeconds)
{
    // Family 1 goes with the power meter and 0 with the analyser in the tests below. The ratio of
    // 2.5 is one the meter test can recognise when it reads it back.
    MeasureSettings s;
    s.family = family;
    s.stabilityMinutes = 5;
    s.powerMinutes = powerMinutes;
    s.powerSeconds = powerSeconds;
    s.transformerRatio = 2.5;
    return s;
}

} // namespace

TEST(GaugepaneSequence, TheMeterGetsItsInputAndTimerCommandByCommand)
{
    Watchdog watchdog(180s, "the power-meter sequence test");
    struct Case {
        int minutes, seconds;
        const char* timer;
    };
    // The timer is hours, minutes, seconds and runs one second longer than the power test: 10 min
    // become 0,10,1, and 9 min 59 s carry over into 0,10,0.
    for (const Case c : {Case{10, 0, "0,10,1"}, Case{9, 59, "0,10,0"}}) {
        // A fresh simulator for each case, so settings left by the first cannot satisfy the
        // second.
        devtest::AnalyserBench<PMDevice> b({"--model", "QW46"}, L"meter", L"QW46");
        ASSERT_TRUE(b.Connect());
        auto* meter = sdk::QueryAs<IPMDevController>(&b.device, IID_DEV_CONTROLLER);
        ASSERT_NE(meter, nullptr);
        // Cleared after connecting, so the history holds what ApplySettings sends and not the
        // commands of the connection itself.
        b.Tell(":SIMulator:HISTory:CLEar");
        compat::winmsg::HeadlessUser user;
        // Any question raised while the settings are applied is answered with OK, since nobody is
        // there to press it.
        user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
        MeasureSettings s = Settings(1, c.minutes, c.seconds);
        const InputChoice choice{1, 0, 7, -1}; // channel 1, switch off, "1A" of the crest-factor-3 list
        EXPECT_EQ(ApplySettings(s, choice, {&b.device, nullptr, meter}, nullptr).result, kApplyDone);
        // The whole list is compared, so order and repeats count: the integration mode is set at
        // the start and again right before the timer.
        EXPECT_EQ(
            SettingHeaders(b.Ask(":SIMulator:HISTory?")),
            (std::vector<std::string>{":INTEGRATE:MODE", ":INTEGRATE:MODE?", ":INPUT:MODE", ":INPUT:MODE?",
                                      ":HARMONICS:DISPLAY:STATE", ":HARMONICS:DISPLAY:STATE?",
                                      ":INPUT:CFACTOR?", ":INPUT:CURRENT:RANGE", ":INPUT:CURRENT:SRATIO:ALL",
                                      ":INTEGRATE:MODE", ":INTEGRATE:TIMER"}));
        EXPECT_EQ(b.Ask(":INTEGrate:TIMer?"), c.timer);
        // The replies show that the values arrived, which the headers alone cannot: range 1 is the
        // chosen "1A", and the ratio is the 2.5 from Settings.
        EXPECT_EQ(b.Ask(":INPut:CURRent:RANGe?"), "1");
        EXPECT_EQ(b.Ask(":INPut:CURRent:SRATio:ELEMent1?"), "2.500000");
    }
}

TEST(GaugepaneSequence, TheMetersRateIsRestoredAsItsTableText)
{
    Watchdog watchdog(120s, "the power-meter rate test");
    devtest::AnalyserBench<PMDevice> b({"--model", "QW46"}, L"meter", L"QW46");
    ASSERT_TRUE(b.Connect());
    auto* meter = sdk::QueryAs<IPMDevController>(&b.device, IID_DEV_CONTROLLER);
    const int capacity = 16;
    // The meter starts at a rate other than the test's, or restoring it would change nothing that
    // could be seen.
    ASSERT_EQ(meter->SetRate("500MS", &capacity), 0);
    const TestDevice target{&b.device, nullptr, meter};
    int saved = 0;
    SetTestRate(1, target, saved);
    // The saved rate is in milliseconds, while the meter replies in seconds: 500 here is 0.5 in
    // the reply after the restore.
    EXPECT_EQ(saved, 500);
    EXPECT_EQ(b.Ask(":RATE?"), "1");
    RestoreRate(1, target, saved);
    EXPECT_EQ(b.Ask(":RATE?"), "0.5");
    // A rate the table has no text for is left at the test's rate.
    SetTestRate(1, target, saved);
    // 300 ms is such a rate: the restore sends nothing that changes the meter, which stays at the
    // 1 s just set.
    RestoreRate(1, target, 300);
    EXPECT_EQ(b.Ask(":RATE?"), "1");
}

TEST(GaugepaneSequence, TheAnalyserGetsItsInputAndTimer)
{
    Watchdog watchdog(180s, "the analyser sequence test");
    // The same two durations as for the meter, with the same expected timers: the extra second and
    // its carry hold for both kinds of instrument.
    for (const auto& [minutes, seconds, timer] : {std::tuple{10, 0, "0,10,1"}, std::tuple{9, 59, "0,10,0"}}) {
        devtest::AnalyserBench<device::QwDevice> b({}, L"analyser", L"QW760");
        ASSERT_TRUE(b.Connect());
        auto* analyser = sdk::QueryAs<device::IDevController>(&b.device, IID_DEV_CONTROLLER);
        ASSERT_NE(analyser, nullptr);
        compat::winmsg::HeadlessUser user;
        user.AnswerWith([](const compat::winmsg::Question&) { return compat::winmsg::IDOK; });
        MeasureSettings s = Settings(0, minutes, seconds);
        // Channel 2, direct input, the third range (1 A) of table 1 (lowest range 10 mA).
        const InputChoice choice{2, 0, 4, 1};
        // The analyser's controller goes in the second place and the meter's stays null, the
        // reverse of the meter tests; the family in the settings has to match.
        EXPECT_EQ(ApplySettings(s, choice, {&b.device, analyser, nullptr}, nullptr).result, kApplyDone);
        // Checked by reading the settings back, so this test fixes the final state and not the
        // order of the commands.
        EXPECT_EQ(b.Ask(":INTEGrate:TIMer?"), timer);
        EXPECT_EQ(b.Ask(":INTEGrate:MODE?"), "NORM");
    }
}
