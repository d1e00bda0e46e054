// The lift tests' instrument control against the simulator over loopback: the set-up command by command
// in its order, a refused setting stopping it, the stop in each integration state, and the input
// information (mixing flag, wiring, the cards' lowest ranges) the measurement page reads.
#include "views/liftgauge/core/QWControl.h"

#include "app/device/IDevController.h"
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"
#include "tests/support/Watchdog.h"
#include "views/liftgauge/core/Channels.h"
#include "views/liftgauge/core/Wiring.h"
#include "views/liftgauge/core/tests/RefusingDevice.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace liftgauge;
using liftgauge::refusing::RefusingController;
using liftgauge::refusing::RefusingDevice;
using namespace std::chrono_literals;

namespace {

using Bench = devtest::AnalyserBench<device::QwDevice>;

// The settings the instrument was sent, upper-case: its history without the queries.
std::vector<std::string> Headers(const std::string& history)
{
    std::vector<std::string> out;
    std::istringstream in(history);
    for (std::string w; in >> w;) {
        if (w.back() == '?')
            continue;
        for (char& c : w)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back(w);
    }
    return out;
}

std::vector<std::string> Settings(Bench& b)
{
    return Headers(b.Ask(":SIMulator:HISTory?"));
}

// The set-up as the instrument should have received it, written out from the order of the steps.
std::vector<std::string> ExpectedSetUp(int elements)
{
    std::vector<std::string> out = {":INP:INTE", ":INPUT:WIRING", ":INTEGRATE:MODE", ":RATE"};
    for (int e = 1; e <= elements; ++e) {
        const std::string n = std::to_string(e);
        for (const char* h :
             {":INPUT:CURRENT:EXTSENSOR:ELEMENT", ":INPUT:VOLTAGE:RANGE:ELEMENT",
              ":INPUT:CURRENT:RANGE:ELEMENT", ":INPUT:CURRENT:SRATIO:ELEMENT",
              ":INPUT:FILTER:CURRENT:FREQUENCY:ELEMENT", ":INPUT:FILTER:VOLTAGE:FREQUENCY:ELEMENT",
              ":INPUT:FILTER:CURRENT:LINE:ELEMENT", ":INPUT:FILTER:VOLTAGE:LINE:ELEMENT"})
            out.push_back(h + n);
        out.push_back(":INPUT:SCALING:STATE:ALL");
        for (const char* h :
             {":INPUT:SCALING:SFACTOR:ELEMENT", ":INPUT:SCALING:CT:ELEMENT", ":INPUT:SCALING:PT:ELEMENT"})
            out.push_back(h + n);
    }
    out.push_back(":INTEGRATE:START");
    out.push_back(":INP:LEAV");
    return out;
}

LIFT_TEST_SETTINGS Configured()
{
    LIFT_TEST_SETTINGS s;
    s.wiring = {3, 3, 3, 0, 0, 0, 0};
    s.updateRateMs = 250;
    for (auto& ch : s.channels) {
        SetChannelDefaults(ch, 1);
        ch.voltageFreqFilter = ch.currentFreqFilter = 1; // 500 Hz
        ch.voltageLineFilter = 1;                        // 100 kHz
        ch.currentLineFilter = 3;                        // 1 kHz
        ch.ptRatio = 2;
    }
    s.channels[1].sensorOn = 1;
    s.channels[1].sensorRatio = 0.5f;
    s.channels[1].currentRange = 1;
    return s;
}

} // namespace

TEST(LiftControl, StartSendsTheSetUpInItsOrderAndStopReleasesTheInstrument)
{
    Watchdog watchdog(180s, "the lift set-up test");
    Bench b({"--elements", "4", "--cards", "5A,5A,5A,5A"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(b.Connect());
    CQWControl control;
    control.Attach(&b.device, 4);
    b.Tell(":SIMulator:HISTory:CLEar");
    ASSERT_TRUE(control.Start(Configured()));
    EXPECT_TRUE(control.RefusedSetting().empty());
    EXPECT_EQ(Settings(b), ExpectedSetUp(4));
    EXPECT_EQ(b.Ask(":INPut:WIRing?"), "3P4W,1P2W");
    EXPECT_EQ(b.Ask(":RATE?"), "250MS");
    EXPECT_EQ(b.Ask(":INTEGrate:STATe?"), "START");
    EXPECT_EQ(b.Ask(":INPut:CURRent:EXTSensor:ELEMent2?"), "1");
    EXPECT_EQ(b.Ask(":INPut:CURRent:EXTSensor:ELEMent1?"), "0");
    // The codes sent for 500 Hz on both frequency filters, 100 kHz and 1 kHz on the line filters, as the
    // instrument names what it took.
    EXPECT_EQ(b.Ask(":INPut:FILTer:VOLTage:FREQuency:ELEMent3?"), "500HZ");
    EXPECT_EQ(b.Ask(":INPut:FILTer:CURRent:FREQuency:ELEMent3?"), "500HZ");
    EXPECT_EQ(b.Ask(":INPut:FILTer:VOLTage:LINE:ELEMent3?"), "100KHZ");
    EXPECT_EQ(b.Ask(":INPut:FILTer:CURRent:LINE:ELEMent3?"), "1KHZ");

    b.Tell(":SIMulator:HISTory:CLEar");
    ASSERT_TRUE(control.Stop());
    // The lift view was the device's only view: the stop released the link too.
    EXPECT_FALSE(b.device.IsConnected());
    ASSERT_TRUE(b.device.Connect(L"view"));
    EXPECT_EQ(b.Ask(":INTEGrate:STATe?"), "RESET");
    for (int e = 1; e <= 4; ++e)
        EXPECT_EQ(b.Ask(":INPut:CURRent:EXTSensor:ELEMent" + std::to_string(e) + "?"), "0") << e;
}

TEST(LiftControl, StopEndsTheIntegrationByItsState)
{
    Watchdog watchdog(180s, "the lift stop test");
    struct Case {
        const char* before;            // what brings the integration into its state
        const char* state;             // as the instrument then says
        std::vector<std::string> sent; // the integration commands of the stop
    };
    const Case cases[] = {{":INTEGrate:STARt", "START", {":INTEGRATE:STOP", ":INTEGRATE:RESET"}},
                          {":INTEGrate:STOP", "STOP", {":INTEGRATE:RESET"}},
                          {"", "RESET", {}}};
    Bench b({"--elements", "4"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(b.Connect());
    CQWControl control;
    control.Attach(&b.device, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        b.Tell(":INTEGrate:RESet");
        if (*c.before) {
            b.Tell(":INTEGrate:STARt");
            b.Tell(c.before);
        }
        ASSERT_EQ(b.Ask(":INTEGrate:STATe?"), c.state);
        b.Tell(":INPut:CURRent:EXTSensor:ELEMent3 1");
        b.Tell(":SIMulator:HISTory:CLEar");
        ASSERT_TRUE(control.Stop());
        std::vector<std::string> expected = c.sent;
        for (int e = 1; e <= 4; ++e)
            expected.push_back(":INPUT:CURRENT:EXTSENSOR:ELEMENT" + std::to_string(e));
        EXPECT_EQ(Settings(b), expected);
        EXPECT_EQ(b.Ask(":INPut:CURRent:EXTSensor:ELEMent3?"), "0");
    }
    // Without a device nothing is started or stopped.
    CQWControl none;
    EXPECT_FALSE(none.Stop());
    EXPECT_FALSE(none.Start(Configured()));
}

// A command the instrument refuses (any result but 0, the "no such setting" 15 included) ends the set-up
// there: nothing after it is sent, no integration is started, and the refused setting is named.
TEST(LiftControl, ARefusedSettingStopsTheSetUp)
{
    Watchdog watchdog(180s, "the lift refusal test");
    Bench b({"--elements", "4"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(b.Connect());
    auto* c = sdk::QueryAs<device::IDevController>(&b.device, IID_DEV_CONTROLLER);
    ASSERT_NE(c, nullptr);
    CQWControl control;
    control.Attach(&b.device, 4);
    struct Case {
        const char* operation;
        int result;
        const wchar_t* named;
        std::size_t sent; // the first commands of the set-up that reach the instrument
    };
    const std::vector<std::string> all = ExpectedSetUp(4);
    const Case cases[] = {{"SetInputWiring", 15, L"接线方式", 1},
                          {"SetInputFilterCurrentFrequency", 15, L"单元1 电流频率过滤器", 8},
                          {"SetInputScaling", 4, L"单元1 缩放因数", 13},
                          {"IntegrateStart", 1, L"积分启动", all.size() - 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.operation);
        b.Tell(":INTEGrate:RESet");
        b.Tell(":SIMulator:HISTory:CLEar");
        RefusingController refusing(c, k.operation, k.result);
        std::wstring named;
        EXPECT_FALSE(control.ApplySettings(&refusing, Configured(), &named));
        EXPECT_EQ(named, k.named);
        EXPECT_EQ(Settings(b),
                  std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(k.sent)));
        EXPECT_EQ(b.Ask(":INTEGrate:STATe?"), "RESET");
    }
    std::wstring named;
    EXPECT_FALSE(control.ApplySettings(nullptr, Configured(), &named));
}

// Start on the simulated analyser behind a device whose controller refuses one operation: it finds the
// refusal, withdraws the lift view from the device and names the setting, and the integration never
// started.
TEST(LiftControl, AStartWhoseSetUpIsRefusedWithdrawsTheView)
{
    Watchdog watchdog(180s, "the lift refused start");
    Bench b({"--elements", "4"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(b.Connect());
    auto* c = sdk::QueryAs<device::IDevController>(&b.device, IID_DEV_CONTROLLER);
    ASSERT_NE(c, nullptr);
    RefusingController refusing(c, "SetInputFilterVoltageLine", 15);
    RefusingDevice device(b.device, refusing);
    CQWControl control;
    control.Attach(&device, 4);
    b.Tell(":SIMulator:HISTory:CLEar");
    EXPECT_FALSE(control.Start(Configured()));
    EXPECT_EQ(control.RefusedSetting(), L"单元1 电压线路滤波器");
    EXPECT_EQ(device.calls,
              (std::vector<std::wstring>{L"Connect", L"StartView", L"StopView", L"Disconnect"}));
    // The withdrawal let the link go with the lift view; the instrument kept what it was sent.
    if (!b.device.IsConnected()) {
        ASSERT_TRUE(b.device.Connect(L"view"));
    }
    const std::vector<std::string> sent = Settings(b);
    EXPECT_NE(std::find(sent.begin(), sent.end(), ":INPUT:FILTER:CURRENT:LINE:ELEMENT1"), sent.end());
    EXPECT_EQ(std::find(sent.begin(), sent.end(), ":INPUT:FILTER:VOLTAGE:LINE:ELEMENT1"), sent.end());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ":INTEGRATE:START"), 0);
    EXPECT_EQ(b.Ask(":INTEGrate:STATe?"), "RESET");
    // A set-up taken in full starts.
    RefusingController none(c, "-", 0);
    RefusingDevice willing(b.device, none);
    control.Attach(&willing, 4);
    EXPECT_TRUE(control.Start(Configured()));
    EXPECT_TRUE(control.RefusedSetting().empty());
    EXPECT_EQ(willing.calls, (std::vector<std::wstring>{L"Connect", L"StartView"}));
    EXPECT_TRUE(control.Stop());
}

// What the measurement page reads of the instrument: the mixing flag, the wiring it was given and each
// element's lowest current range, which is its card's.
TEST(LiftControl, TheInputInformationCarriesTheWiringAndTheCardsLowestRanges)
{
    Watchdog watchdog(120s, "the lift input information test");
    Bench b({"--elements", "4", "--cards", "5A,5A,30A,2A"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(b.Connect());
    auto* c = sdk::QueryAs<device::IDevController>(&b.device, IID_DEV_CONTROLLER);
    ASSERT_NE(c, nullptr);
    const std::int32_t wiring[7] = {1, 1, 0, 0, 0, 0, 0};
    ASSERT_EQ(c->SetInputWiring(wiring, 4), 0);
    Utility::SmartPtr<Utility::MemBuffer> holder(new Utility::MemBuffer);
    Utility::MemBuffer* buffer = holder.get();
    ASSERT_EQ(b.device.GetInfoData(2, &buffer, 0), 0);
    bool mixing = true;
    WiringCodes codes{};
    std::array<float, 7> values{};
    ASSERT_TRUE(ReadInputInformation(static_cast<const std::uint8_t*>(buffer->GetBuffer()), buffer->GetSize(),
                                     4, mixing, codes, values));
    EXPECT_FALSE(mixing);
    EXPECT_EQ(codes, (WiringCodes{1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ((std::vector<float>(values.begin(), values.begin() + 4)),
              (std::vector<float>{0.01f, 0.01f, 0.3f, 0.003f}));
    // The lists the elements' range boxes take: 5 A cards list 1, the 30 A card list 2, the 2 A card list 0.
    EXPECT_EQ((std::vector<int>{GetRangeList(0, c, 0), GetRangeList(0, c, 2), GetRangeList(0, c, 3),
                                GetRangeList(1, c, 3), GetRangeList(0, nullptr, 0)}),
              (std::vector<int>{1, 2, 0, 4, -1}));
}
