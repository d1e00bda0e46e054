// The lift tests' instrument control against the simulator over loopback: the set-up command by command
// in its order, a setting the analyser refuses or reads back otherwise stopping it, the stop in each
// integration state, and the input information (mixing flag, wiring, the cards' lowest ranges) the
// measurement page reads.
#include "views/liftgauge/core/QWControl.h"

#include "app/device/IDevController.h"
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "base/MemBuffer.h"
#include "base/SmartPtr.h"
#include "tests/support/Watchdog.h"
#include "views/liftgauge/core/Channels.h"
#include "views/liftgauge/core/Wiring.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace liftgauge;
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
    EXPECT_TRUE(control.Refusal().setting.empty());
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

// A set-up step the simulated analyser does not take ends the set-up there: the analyser keeps its old
// value and closes its link, as an instrument that rejects a setting does, and the set-up names the step
// and what came back; nothing after it is sent and no integration is started.
TEST(LiftControl, AStepTheAnalyserDoesNotTakeStopsTheSetUpThere)
{
    Watchdog watchdog(180s, "the lift refusal test");
    Bench b({"--elements", "4"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(b.Connect());
    auto* c = sdk::QueryAs<device::IDevController>(&b.device, IID_DEV_CONTROLLER);
    ASSERT_NE(c, nullptr);
    CQWControl control;
    control.Attach(&b.device, 4);
    struct Case {
        const char* fault;
        const wchar_t* named;
        const wchar_t* answer;
        std::size_t sent; // the first commands of the set-up that reach the instrument, the refused one too
    };
    const std::vector<std::string> all = ExpectedSetUp(4);
    const std::size_t element = 12; // commands of one element
    const Case cases[] = {
        {"kind=refuse,target=wiring", L"接线方式", L"仪器无应答", 2},
        // The rate's query is asked again on the opened link: it reads the old rate back.
        {"kind=refuse,target=rate", L"更新率", L"仪器回读 500，应为 250", 4},
        // Element 2's current frequency filter: the fifth filter command.
        {"kind=refuse,target=filter,after=4", L"单元2 电流频率过滤器", L"仪器无应答", 4 + element + 5},
        // The current sensor ratio is a scaling setting too: element 1's fifth is its voltage ratio.
        {"kind=refuse,target=scaling,after=4", L"单元1 电压互感器比例", L"仪器无应答", 4 + element},
        // The integration's mode goes first, then its start.
        {"kind=refuse,target=integrate,after=1", L"积分启动", L"仪器无应答", all.size() - 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fault);
        b.Tell(":INTEGrate:RESet");
        b.Tell(":RATE 500MS");
        b.Tell(":SIMulator:HISTory:CLEar");
        b.Tell(std::string(":SIMulator:FAULt ") + k.fault);
        SetUpRefusal refusal;
        EXPECT_FALSE(control.ApplySettings(c, Configured(), &refusal));
        EXPECT_EQ(refusal.setting, k.named);
        EXPECT_EQ(refusal.answer, k.answer);
        if (!b.device.IsConnected()) {
            ASSERT_TRUE(b.device.Connect(L"view"));
        }
        EXPECT_EQ(Settings(b),
                  std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(k.sent)));
        EXPECT_EQ(b.Ask(":INTEGrate:STATe?"), "RESET");
        b.Tell(":SIMulator:FAULt:CLEar");
    }
    SetUpRefusal refusal;
    EXPECT_FALSE(control.ApplySettings(nullptr, Configured(), &refusal));
}

// A setting the analyser refuses as a bad argument keeps its old value and the link: it reads back as that
// value, and the set-up stops there with the value read and the one sent. A 3P4W block from element 4
// needs six elements.
TEST(LiftControl, ASettingReadBackOtherwiseStopsTheSetUpWithBothValues)
{
    Watchdog watchdog(180s, "the lift read-back test");
    Bench b({"--elements", "4"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(b.Connect());
    auto* c = sdk::QueryAs<device::IDevController>(&b.device, IID_DEV_CONTROLLER);
    ASSERT_NE(c, nullptr);
    CQWControl control;
    control.Attach(&b.device, 4);
    b.Tell(":INPut:WIRing 1P2W,1P2W,1P2W,1P2W");
    b.Tell(":SIMulator:HISTory:CLEar");
    LIFT_TEST_SETTINGS settings = Configured();
    settings.wiring = {0, 0, 0, 3, 3, 3, 0};
    SetUpRefusal refusal;
    EXPECT_FALSE(control.ApplySettings(c, settings, &refusal));
    EXPECT_EQ(refusal.setting, L"接线方式");
    EXPECT_EQ(refusal.answer, L"单元4 仪器回读 0，应为 3");
    EXPECT_EQ(Settings(b), (std::vector<std::string>{":INP:INTE", ":INPUT:WIRING"}));
}

// Start on the simulated analyser refusing an element's voltage line filter: it finds the refusal,
// withdraws the lift view from the device and names the step, and the integration never started; a
// set-up taken in full starts.
TEST(LiftControl, AStartWhoseSetUpIsRefusedWithdrawsTheView)
{
    Watchdog watchdog(180s, "the lift refused start");
    Bench b({"--elements", "4", "--cards", "5A,5A,5A,5A"}, L"analyser", L"QW760", 1);
    ASSERT_TRUE(b.Connect());
    CQWControl control;
    control.Attach(&b.device, 4);
    b.Tell(":SIMulator:HISTory:CLEar");
    // The fourth filter command: element 1's voltage line filter.
    b.Tell(":SIMulator:FAULt kind=refuse,target=filter,after=3");
    EXPECT_FALSE(control.Start(Configured()));
    EXPECT_EQ(control.Refusal().setting, L"单元1 电压线路滤波器");
    EXPECT_FALSE(control.Refusal().answer.empty());
    // The lift view let the device go: only the bench's own requester holds it.
    EXPECT_TRUE(b.device.Disconnect(L"view"));
    EXPECT_FALSE(b.device.IsConnected());
    ASSERT_TRUE(b.device.Connect(L"view"));
    const std::vector<std::string> sent = Settings(b);
    EXPECT_NE(std::find(sent.begin(), sent.end(), ":INPUT:FILTER:VOLTAGE:LINE:ELEMENT1"), sent.end());
    EXPECT_EQ(std::find(sent.begin(), sent.end(), ":INPUT:SCALING:STATE:ALL"), sent.end());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ":INTEGRATE:START"), 0);
    EXPECT_EQ(b.Ask(":INTEGrate:STATe?"), "RESET");
    b.Tell(":SIMulator:FAULt:CLEar");
    EXPECT_TRUE(control.Start(Configured()));
    EXPECT_TRUE(control.Refusal().setting.empty());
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
