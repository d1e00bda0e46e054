// The QW750 family's command panel on the simulated QW750: TraitboxHost plays the user through every
// setting dialog and sheet under an X server of the test's own, and after it has exited the simulator is
// asked, by its own queries, what reached it.
#include "devprop/tests/HostRun.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using hostrun::Ask;
using hostrun::HostRun;
using hostrun::RunHost;

namespace {

std::vector<std::string> Steps(std::initializer_list<const char*> steps)
{
    std::vector<std::string> args = {"--model", "QW750"};
    for (const char* step : steps)
        args.insert(args.end(), {"--do", step});
    return args;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

// The simulator's headers since its history was cleared, upper case.
std::vector<std::string> History(const std::string& address, int port)
{
    std::string text = Ask(address, port, ":SIMulator:HISTory?");
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    std::vector<std::string> headers;
    for (size_t at = 0; at < text.size();) {
        const size_t blank = std::min(text.find(' ', at), text.size());
        headers.push_back(text.substr(at, blank - at));
        at = blank + 1;
    }
    return headers;
}

} // namespace

TEST(Qw750Panel, EveryDialogAndSheetReachesTheInstrument)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.16";
    support::SimProcess sim({"--address", address, "--model", "QW750"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    const std::string pt2Before = Ask(address, port, ":INPut:SCALing:PT:ELEMent2?");
    // Element 1 steps through 300 V only, so that the two boxes ticked below add to it.
    Ask(address, port, ":INPut:VOLTage:CONFig:ELEMent1 300V", false);
    const HostRun run = RunHost(
        x, address, port,
        Steps(
            {"click:hold", "shot:" TRAITBOX_SHOTS_DIR "/traitbox_qw750.png",
             // Update rate: two custom rates refused, then 300 ms.
             "click:updaRateUI", "select:7049=自定义", "type:7051=9", "click:7050", "type:7051=20001",
             "click:7050", "type:7051=300", "click:7050", "shot:" TRAITBOX_SHOTS_DIR "/qw750_update_rate.png",
             "click:7053",
             // Synchronisation of all elements.
             "click:syncCfg", "select:7133=所有单元", "select:7132=I2",
             "shot:" TRAITBOX_SHOTS_DIR "/qw750_sync.png", "click:7061",
             // PT of element 1, with its switch.
             "click:extCfg", "click:2007", "type:7105=2.5", "click:7108",
             "shot:" TRAITBOX_SHOTS_DIR "/qw750_scaling.png", "click:7061",
             // A voltage range of element 2 and a voltage range configuration of element 1.
             "click:configRange", "select:7054=单元2", "select:7056=300V", "select:7058=单元1", "click:7063",
             "click:7067", "click:7098", "shot:" TRAITBOX_SHOTS_DIR "/qw750_range.png", "click:7061",
             // A typed line frequency, a text that would add commands, and the frequency read back.
             "click:filterCfg", "select:7119=100Hz-100kHz", "type:2002=2500", "click:2006",
             "text:2002=100;*RST", "click:2006", "shot:" TRAITBOX_SHOTS_DIR "/qw750_filter.png", "click:7061",
             // Harmonic group 2 for element 3, and the normal harmonics' highest order.
             "click:harmicCfg", "type:7135=40", "click:7140", "select:navigator=谐波/IEC谐波",
             "select:7153=单元3", "select:7154=PLL2", "shot:" TRAITBOX_SHOTS_DIR "/qw750_harmonic.png",
             "click:1",
             // The timer of element 1.
             "click:configInteg", "shot:" TRAITBOX_SHOTS_DIR "/qw750_integration_control.png",
             "select:navigator=积分设置", "type:7174=1", "type:7175=2", "type:7176=3", "click:7187",
             "shot:" TRAITBOX_SHOTS_DIR "/qw750_integration_setting.png", "click:1",
             // 1P3W at element 1, 3P4W at element 3.
             "click:wringCfg", "click:2000", "shot:" TRAITBOX_SHOTS_DIR "/qw750_wiring_chooser.png",
             "click:10075", "click:2002", "click:10077", "shot:" TRAITBOX_SHOTS_DIR "/wiring_sheet.png",
             "select:navigator=补偿功能", "shot:" TRAITBOX_SHOTS_DIR "/qw750_wiring_compensation.png",
             "click:1"}));
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_NE(run.output.find("connected\n"), std::string::npos) << run.output;
    EXPECT_EQ(Ask(address, port, ":HOLD?"), "1");
    EXPECT_EQ(Count(run.output, "box 设置提示: 无效设置,请正确设置更新率(10ms~20000ms)!"), 2u) << run.output;
    EXPECT_EQ(Ask(address, port, ":RATE?"), "300MS");
    for (int e = 1; e <= 7; ++e)
        EXPECT_EQ(Ask(address, port, ":INPut:SYNChronize:ELEMent" + std::to_string(e) + "?"), "I2") << e;
    EXPECT_DOUBLE_EQ(std::stod(Ask(address, port, ":INPut:SCALing:PT:ELEMent1?")), 2.5);
    EXPECT_EQ(Ask(address, port, ":INPut:SCALing:PT:ELEMent2?"), pt2Before);
    EXPECT_EQ(Ask(address, port, ":INPut:SCALing:STATe:VOLTage:ELEMent1?"), "1");
    EXPECT_DOUBLE_EQ(std::stod(Ask(address, port, ":INPut:VOLTage:RANGe:ELEMent2?")), 300.0);
    EXPECT_DOUBLE_EQ(std::stod(Ask(address, port, ":INPut:VOLTage:RANGe:ELEMent1?")), 600.0);
    EXPECT_EQ(Ask(address, port, ":INPut:VOLTage:CONFig:ELEMent1?"),
              "1.500000E+00;1.500000E+01;3.000000E+02");
    // The typed frequency on element 1; the text with a command in it was refused and sent nothing.
    EXPECT_EQ(Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent1?"), "2.5KHZ");
    EXPECT_EQ(Count(run.output, "box 设置提示: 无效设置!"), 1u) << run.output;
    for (const std::string& header : History(address, port))
        EXPECT_EQ(header.find("RST"), std::string::npos) << header;
    EXPECT_EQ(Ask(address, port, ":HARMonics:NORMal:ORDer?"), "1,40");
    EXPECT_EQ(Ask(address, port, ":HARMonics:CONFigure:ELEMent3?"), "2");
    EXPECT_EQ(Ask(address, port, ":HARMonics:CONFigure:ELEMent1?"), "1");
    EXPECT_EQ(Ask(address, port, ":INTEGrate:TIMer1?"), "1,2,3");
    EXPECT_EQ(Ask(address, port, ":INPut:WIRing?"), "1P3W,3P4W,1P2W,1P2W");
    EXPECT_EQ(run.output.find("box 异常提示"), std::string::npos) << run.output;
    for (const char* shot : {"traitbox_qw750.png", "wiring_sheet.png"})
        EXPECT_TRUE(fs::exists(fs::path(TRAITBOX_SHOTS_DIR) / shot)) << shot;
}

// On a four-element instrument, settings for all elements and independent integration control reach the
// installed elements only: an element the instrument does not have is refused by it.
TEST(Qw750Panel, AllElementsMeansTheInstalledOnes)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.17";
    support::SimProcess sim({"--address", address, "--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Ask(address, port, ":INTEGrate:INDependent ON", false);
    Ask(address, port, ":SIMulator:HISTory:CLEar", false);
    const HostRun run =
        RunHost(x, address, port,
                Steps({"click:configRange", "select:7055=所有单元", "select:7057=#3", "click:7059",
                       "click:7061", "click:configInteg", "select:7159=所有单元", "click:7154", "click:1"}));
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output.find("box "), std::string::npos) << run.output;
    for (const std::string& header : History(address, port))
        for (const char* beyond : {"ELEM5", "ELEM6", "ELEM7", "ELEMENT5", "ELEMENT6", "ELEMENT7"})
            EXPECT_EQ(header.find(beyond), std::string::npos) << header;
    for (int e = 1; e <= 4; ++e) {
        EXPECT_EQ(Ask(address, port, ":INPut:CURRent:EXTSensor:ELEMent" + std::to_string(e) + "?"), "1") << e;
        EXPECT_EQ(Ask(address, port, ":INTEGrate:STATe? " + std::to_string(e)), "START") << e;
    }
}

// Start, stop and reset for all elements together, from each state in which the page opens the button:
// the commands sent, in order, and the state they leave. (A state that changes between the display and
// the press is the table of SettingRulesTest.)
TEST(Qw750Panel, IntegrationCommandsFollowTheCommonState)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.18";
    support::SimProcess sim({"--address", address, "--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    struct Case {
        std::vector<const char*> setup; // brings the instrument into the state
        const char* button;             // 7154 start, 7155 stop, 7156 reset
        const char* commands;           // integration commands sent, in order
        const char* after;
    };
    const Case cases[] = {
        {{":INTEGrate:RESet"}, "7154", "STAR", "START"},
        {{":INTEGrate:RESet", ":INTEGrate:STARt", ":INTEGrate:STOP"}, "7154", "RES STAR", "START"},
        {{":INTEGrate:RESet", ":INTEGrate:STARt"}, "7155", "STOP", "STOP"},
        {{":INTEGrate:RESet", ":INTEGrate:STARt", ":INTEGrate:STOP"}, "7156", "RES", "RESET"},
    };
    for (const Case& c : cases) {
        for (const char* command : c.setup)
            Ask(address, port, command, false);
        Ask(address, port, ":SIMulator:HISTory:CLEar", false);
        const std::string button = std::string("click:") + c.button;
        const HostRun run =
            RunHost(x, address, port, Steps({"click:configInteg", button.c_str(), "click:1"}));
        ASSERT_EQ(run.code, 0) << run.output;
        EXPECT_EQ(run.output.find("box "), std::string::npos) << run.output;
        std::string sent;
        for (const std::string& header : History(address, port)) {
            if (header.find("INTEG") == std::string::npos || header.find('?') != std::string::npos)
                continue;
            const std::string last = header.substr(header.rfind(':') + 1);
            for (const char* word : {"STAR", "STOP", "RES"})
                if (last.rfind(word, 0) == 0)
                    sent += (sent.empty() ? "" : " ") + std::string(word);
        }
        EXPECT_EQ(sent, c.commands) << c.button << " after " << c.setup.size() << " setup commands";
        EXPECT_EQ(Ask(address, port, ":INTEGrate:STATe?"), c.after) << c.button;
    }
}

namespace {

std::string ListLine(const std::string& output, const std::string& list, size_t from = 0)
{
    const size_t at = output.find("list " + list + " ", from);
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

} // namespace

// Each element's current ranges follow its card, the sensor's ranges its switch; a current range
// configuration for all elements is refused while the cards differ.
TEST(Qw750Panel, RangeListsFollowEachElementsCard)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.19";
    support::SimProcess sim(
        {"--address", address, "--model", "QW750", "--elements", "4", "--cards", "50A,5A,50A,50A"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    const std::string currentConfigBefore = Ask(address, port, ":INPut:CURRent:CONFig:ELEMent1?");
    const HostRun run =
        RunHost(x, address, port,
                Steps({"click:configRange", "lists", "select:7055=单元2", "lists", "select:7062=所有单元",
                       "click:7099", "click:7059", "lists", "click:7061"}));
    ASSERT_EQ(run.code, 0) << run.output;
    const size_t second = run.output.find("step select:7055=单元2");
    const size_t third = run.output.find("step click:7059");
    ASSERT_NE(third, std::string::npos) << run.output;
    EXPECT_EQ(ListLine(run.output, "7057"), "list 7057 [1A|2A|5A|10A|20A|50A] = 5A") << run.output;
    EXPECT_EQ(ListLine(run.output, "7057", second),
              "list 7057 [10mA|20mA|50mA|100mA|200mA|500mA|1A|2A|5A] = 5A")
        << run.output;
    // The sensor's range as the instrument keeps it: 1 V.
    EXPECT_EQ(ListLine(run.output, "7057", third), "list 7057 [50mV|100mV|200mV|500mV|1V|2V|5V|10V] = 1V")
        << run.output;
    EXPECT_EQ(Count(run.output, "box 设置提示: 板卡类型不一致,无法设置所有单元!"), 1u) << run.output;
    EXPECT_EQ(Ask(address, port, ":INPut:CURRent:EXTSensor:ELEMent2?"), "1");
    EXPECT_EQ(Ask(address, port, ":INPut:CURRent:EXTSensor:ELEMent1?"), "0");
    EXPECT_EQ(Ask(address, port, ":INPut:CURRent:CONFig:ELEMent1?"), currentConfigBefore);
}

// With elements 1 and 3 installed the lists offer only theirs; a source the list does not offer (the
// external input) is named in the label while the list keeps its choice.
TEST(Qw750Panel, SynchronisationListsTheInstalledElements)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.20";
    support::SimProcess sim(
        {"--address", address, "--model", "QW750", "--elements", "4", "--channels", "1010"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Ask(address, port, ":INPut:SYNChronize:ELEMent1 EXT", false);
    Ask(address, port, ":INPut:SYNChronize:ELEMent3 U3", false);
    const HostRun run =
        RunHost(x, address, port,
                Steps({"click:syncCfg", "lists", "shot:" TRAITBOX_SHOTS_DIR "/qw750_sync_ext.png",
                       "select:7133=所有单元", "lists", "select:7132=NONE", "click:7061"}));
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(ListLine(run.output, "7133"), "list 7133 [单元1|单元3|所有单元] = 单元1") << run.output;
    EXPECT_EQ(ListLine(run.output, "7132"), "list 7132 [U1|I1|U3|I3|NONE] = U1") << run.output;
    // All elements differ: no selection.
    const size_t all = run.output.find("step select:7133=所有单元");
    EXPECT_EQ(ListLine(run.output, "7132", all), "list 7132 [U1|I1|U3|I3|NONE] = ") << run.output;
    EXPECT_EQ(Ask(address, port, ":INPut:SYNChronize:ELEMent1?"), "NONE");
    EXPECT_EQ(Ask(address, port, ":INPut:SYNChronize:ELEMent3?"), "NONE");
    EXPECT_EQ(Ask(address, port, ":INPut:SYNChronize:ELEMent2?"), "I1");
}

// On an instrument of fewer than seven elements a wiring names groups for its own elements only: groups
// for elements it does not have are refused by it, and the page would show a wiring it never took.
TEST(Qw750Panel, WiringNamesTheInstrumentsElementsOnly)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.21";
    support::SimProcess sim({"--address", address, "--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    const HostRun run =
        RunHost(x, address, port, Steps({"click:wringCfg", "click:2000", "click:10075", "click:1"}));
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output.find("box "), std::string::npos) << run.output;
    EXPECT_EQ(Ask(address, port, ":INPut:WIRing?"), "1P3W,1P2W,1P2W");
}

// Outside the normal display modes the integration is not operated: start and reset (the buttons the
// stopped state opens) tell the user and send no integration command.
TEST(Qw750Panel, IntegrationRefusedOutsideTheNormalModes)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.22";
    support::SimProcess sim({"--address", address, "--model", "QW750", "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    for (const char* mode : {"HARMONIC", "FLICKER", "FFT"}) {
        for (const char* command : {":INTEGrate:RESet", ":INTEGrate:STARt", ":INTEGrate:STOP"})
            Ask(address, port, command, false);
        Ask(address, port, std::string(":DISPlay:MODE ") + mode, false);
        Ask(address, port, ":SIMulator:HISTory:CLEar", false);
        const HostRun run =
            RunHost(x, address, port, Steps({"click:configInteg", "click:7154", "click:7156", "click:1"}));
        ASSERT_EQ(run.code, 0) << run.output;
        EXPECT_EQ(Count(run.output, "box 设置提示: 当前模式不为常规模式,积分设置失败!"), 2u)
            << mode << run.output;
        for (const std::string& header : History(address, port)) {
            if (header.find("INTEG") != std::string::npos) {
                EXPECT_NE(header.find('?'), std::string::npos) << mode << " " << header;
            }
        }
        EXPECT_EQ(Ask(address, port, ":INTEGrate:STATe?"), "STOP") << mode;
    }
}

// A typed line frequency is a whole number of hertz: the filter dialog shows the one the instrument holds
// as it opens, and after 应 用 the one it sent, in the edit and the label, so that applying the edit again
// sends the same frequency.
TEST(Qw750Panel, ATypedLineFrequencyIsShownAndKeptAsSent)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.23";
    support::SimProcess sim({"--address", address, "--model", "QW750"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent1 12345Hz", false);
    ASSERT_EQ(Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent1?"), "12.345KHZ");
    std::vector<const char*> steps = {"click:filterCfg", "text?:2002", "text?:7115"};
    for (const char* typed : {"type:2002=2550", "type:2002=150"})
        steps.insert(steps.end(), {typed, "click:2006", "text?:2002", "text?:7115", "click:2006"});
    steps.insert(steps.end(),
                 {"text?:2002", "shot:" TRAITBOX_SHOTS_DIR "/qw750_filter_typed.png", "click:7061"});
    std::vector<std::string> args = {"--model", "QW750"};
    for (const char* step : steps)
        args.insert(args.end(), {"--do", step});
    const HostRun run = RunHost(x, address, port, args);
    ASSERT_EQ(run.code, 0) << run.output;
    std::vector<std::string> shown;
    for (size_t at = 0; (at = run.output.find("\ntext ", at)) != std::string::npos; ++at)
        shown.push_back(run.output.substr(at + 1, run.output.find('\n', at + 1) - at - 1));
    EXPECT_EQ(shown, (std::vector<std::string>{"text 2002 [12345]", "text 7115 [12345Hz]", "text 2002 [2550]",
                                               "text 7115 [2550Hz]", "text 2002 [150]", "text 7115 [150Hz]",
                                               "text 2002 [150]"}))
        << run.output;
    EXPECT_EQ(Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent1?"), "0.15KHZ");
    EXPECT_EQ(run.output.find("box "), std::string::npos) << run.output;
}
