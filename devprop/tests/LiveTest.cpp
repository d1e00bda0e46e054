// The panel on the simulated analyser: TraitboxHost plays the user under an X server of the test's own,
// and after it has exited the simulator is asked, by its own queries, what the panel set.
#include "devprop/tests/HostRun.h"
#include "tests/support/SimProcess.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using hostrun::Ask;
using hostrun::HostRun;
using hostrun::RunHost;

namespace {

std::string ListLine(const std::string& output, const std::string& list)
{
    const size_t at = output.rfind("list " + list + " ");
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A simulated analyser on a free port that logs every command it receives (--verbose) into a file of the
// test's own; stopped when the test ends.
class LoggedSim {
public:
    LoggedSim(const std::string& address, const std::string& logName, const std::string& options)
        : m_log(fs::path(std::getenv("ORVIX_DATA_DIR")) / logName)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = support::Spawn(
            {"sh", "-c", "exec \"$0\" --verbose --address " + address + " --port 0 " + options + " 2>\"$1\"",
             support::SimProcess::programPath(), m_log.string()},
            {}, out[1]);
        ::close(out[1]);
        m_out = out[0];
        std::string first;
        char c;
        while (m_pid > 0 && ::read(m_out, &c, 1) == 1 && c != '\n')
            first.push_back(c);
        if (first.rfind(' ') != std::string::npos)
            m_port = std::atoi(first.substr(first.rfind(' ') + 1).c_str());
    }
    ~LoggedSim() { Stop(); }
    LoggedSim(const LoggedSim&) = delete;
    LoggedSim& operator=(const LoggedSim&) = delete;

    int port() const { return m_port; }
    void Stop()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            support::WaitForExit(m_pid, 20s);
            m_pid = -1;
        }
        if (m_out >= 0)
            ::close(m_out);
        m_out = -1;
    }
    // The log's lines from line `from` on (the simulator writes each as it takes the command).
    std::vector<std::string> Lines(size_t from = 0) const
    {
        std::ifstream in(m_log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
        return lines;
    }

private:
    fs::path m_log;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
};

// Every setting command among the logged lines, one a line: each command that is no query, in any case of
// its letters (the instrument takes them so), less what the device sends of its own accord: the clear and
// the storage stop and reset of connecting, and the bracket in which it reads an element's current range
// through the other input (the switch over, the range query, the switch back).
std::string SettingsSent(const std::vector<std::string>& logged)
{
    static const std::string prefix = "qwsim: ";
    std::vector<std::string> commands;
    for (const std::string& line : logged)
        if (line.compare(0, prefix.size(), prefix) == 0 && line.size() > prefix.size() &&
            (line[prefix.size()] == ':' || line[prefix.size()] == '*'))
            commands.push_back(line.substr(prefix.size()));
    auto sensorSwitch = [](const std::string& command, std::string& element, std::string& state) {
        static const std::string stem = ":INPUT:CURRENT:EXTSENSOR:ELEMENT";
        const std::string upper = Upper(command);
        if (upper.compare(0, stem.size(), stem) != 0 || upper.find(' ') == std::string::npos)
            return false;
        element = upper.substr(stem.size(), upper.find(' ') - stem.size());
        state = upper.substr(upper.rfind(' ') + 1);
        return true;
    };
    static const std::vector<std::string> own = {"*CLS", ":STORE:STOP", ":STORE:RESET"};
    std::string settings;
    for (size_t i = 0; i < commands.size(); ++i) {
        std::string first, back, on, off;
        if (i + 2 < commands.size() && sensorSwitch(commands[i], first, on) &&
            sensorSwitch(commands[i + 2], back, off) && first == back && on != off &&
            Upper(commands[i + 1]) == ":INPUT:CURRENT:RANGE:ELEMENT" + first + "?") {
            i += 2;
            continue;
        }
        const std::string upper = Upper(commands[i]);
        if (upper.find('?') != std::string::npos || std::ranges::find(own, upper) != own.end())
            continue;
        settings += commands[i] + "\n";
    }
    return settings;
}

} // namespace

TEST(PanelLive, ChoicesReachTheInstrumentAndFillingSendsNothing)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.96";
    support::SimProcess sim({"--address", address, "--elements", "4", "--cards", "5A,5A,50A,50A"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    const std::string before = Ask(address, port, ":INPut:VOLTage:RANGe:ELEMent4?");
    const HostRun run =
        RunHost(x, address, port, {"--do", "lists",
                                   "--do", "select:VRangeUIIndex=所有单元",
                                   "--do", "select:VRangeUI=300V",
                                   "--do", "select:VlineFilterUIIndex=单元2",
                                   "--do", "select:VlineFilterUI=10KHz",
                                   "--do", "select:updaRateUI=500ms",
                                   "--do", "select:pllSrouceUI=I3",
                                   "--do", "select:CRangeUIIndex=通道4",
                                   "--do", "lists",
                                   "--do", "shot:" TRAITBOX_SHOTS_DIR "/traitbox_qw760_host.png"});
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_NE(run.output.find("connected\n"), std::string::npos) << run.output;
    // The mixed cards: element 4's 50 A card lists its own ranges.
    EXPECT_EQ(ListLine(run.output, "CRangeUI").substr(0, 38), "list CRangeUI [1A|3A|5A|15A|30A|50A] =")
        << run.output;
    // Each choice, read back by its own query.
    for (int e = 1; e <= 4; ++e)
        EXPECT_DOUBLE_EQ(
            std::stod(Ask(address, port, ":INPut:VOLTage:RANGe:ELEMent" + std::to_string(e) + "?")), 300.0)
            << e;
    EXPECT_NE(std::stod(before), 300.0);
    EXPECT_EQ(Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent2?"), "10KHZ");
    EXPECT_EQ(Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent1?"), "OFF");
    EXPECT_EQ(Ask(address, port, ":RATE?"), "500MS");
    EXPECT_EQ(Ask(address, port, ":HARMonics1:PLLSource?"), "I3");
    EXPECT_TRUE(fs::exists(TRAITBOX_SHOTS_DIR "/traitbox_qw760_host.png"));
    // Connected again, the PLL list shows what harmonic group 1 holds, the source the panel set; the
    // instrument's setting without a group is another one, untouched.
    const HostRun again = RunHost(x, address, port, {"--do", "lists"});
    ASSERT_EQ(again.code, 0) << again.output;
    EXPECT_EQ(ListLine(again.output, "pllSrouceUI"), "list pllSrouceUI [U1|I1|U2|I2|U3|I3|U4|I4] = I3")
        << again.output;
    EXPECT_EQ(Ask(address, port, ":HARMonics:PLLSource?"), "U1");
}

// A value list the window leaves without a selection takes the user's first choice like any other: the
// update rate the instrument runs at is none of the list's, and under 所有单元 the elements' voltage line
// filters differ.
TEST(PanelLive, AListWithoutASelectionSendsTheFirstChoice)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.93";
    support::SimProcess sim({"--address", address, "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Ask(address, port, ":RATE 300MS", false);
    Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent2 10kHz", false);
    ASSERT_EQ(Ask(address, port, ":RATE?"), "300MS");
    ASSERT_EQ(Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent2?"), "10KHZ");
    const HostRun run = RunHost(x, address, port,
                                {"--do", "select:VlineFilterUIIndex=所有单元", "--do", "lists", "--do",
                                 "select:VlineFilterUI=1KHz", "--do", "select:updaRateUI=1s"});
    ASSERT_EQ(run.code, 0) << run.output;
    // Both lists stood without a selection before the choice.
    EXPECT_EQ(ListLine(run.output, "VlineFilterUI"), "list VlineFilterUI [1KHz|10KHz|100KHz|OFF] = ")
        << run.output;
    EXPECT_EQ(ListLine(run.output, "updaRateUI").substr(ListLine(run.output, "updaRateUI").rfind(" = ")),
              " = ")
        << run.output;
    for (int e = 1; e <= 4; ++e)
        EXPECT_EQ(Ask(address, port, ":INPut:FILTer:VOLTage:LINE:ELEMent" + std::to_string(e) + "?"), "1KHZ")
            << e;
    EXPECT_EQ(Ask(address, port, ":RATE?"), "1000MS");
}

// The current range goes to the element chosen as the kind of range the list shows: with the sensor
// switched on for ΣA, element 4 (not on the sensor) lists and takes its card's own ranges; and a range
// chosen for ΣA over cards of 5 A and 50 A is that range on each element, not the one at the same place
// among another card's ranges.
TEST(PanelLive, TheChosenCurrentRangeReachesTheChosenElements)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.92";
    support::SimProcess sim({"--address", address, "--elements", "4", "--cards", "5A,5A,50A,50A"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    auto range = [&](const char* kind, int e) {
        return std::stod(
            Ask(address, port,
                std::string(":INPut:CURRent:RANGe:") + kind + ":ELEMent" + std::to_string(e) + "?"));
    };
    const double sensorBefore = range("EXTSensor", 4);
    const HostRun run = RunHost(x, address, port,
                                {"--do", "select:CRangeUIIndex=#0", "--do", "select:CRangeUI=1A", "--do",
                                 "select:ExtSensorUIIndex=#0", "--do", "select:ExtSensorUI=开", "--do",
                                 "select:CRangeUIIndex=通道4", "--do", "select:CRangeUI=15A", "--do", "lists",
                                 "--do", "shot:" TRAITBOX_SHOTS_DIR "/traitbox_qw760_ranges.png"});
    ASSERT_EQ(run.code, 0) << run.output;
    for (int e = 1; e <= 3; ++e) {
        EXPECT_DOUBLE_EQ(range("DIRect", e), 1.0) << e;
        EXPECT_EQ(Ask(address, port, ":INPut:CURRent:EXTSensor:ELEMent" + std::to_string(e) + "?"), "1") << e;
    }
    EXPECT_EQ(ListLine(run.output, "CRangeUI"), "list CRangeUI [1A|3A|5A|15A|30A|50A] = 15A") << run.output;
    EXPECT_DOUBLE_EQ(range("DIRect", 4), 15.0);
    EXPECT_DOUBLE_EQ(range("EXTSensor", 4), sensorBefore);
    EXPECT_EQ(Ask(address, port, ":INPut:CURRent:EXTSensor:ELEMent4?"), "0");
}

// A range chosen for a group goes to each element whose card has it; the user is told which kept their own.
TEST(PanelLive, AGroupRangeSomeCardsLackIsSaid)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.91";
    support::SimProcess sim({"--address", address, "--elements", "4", "--cards", "5A,5A,50A,50A"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    auto range = [&](int e) {
        return std::stod(Ask(address, port, ":INPut:CURRent:RANGe:DIRect:ELEMent" + std::to_string(e) + "?"));
    };
    const double before3 = range(3), before4 = range(4);
    ASSERT_NE(before3, 0.3);
    const HostRun run =
        RunHost(x, address, port, {"--do", "select:CRangeUIIndex=所有单元", "--do", "select:CRangeUI=300mA"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("box 设置提示: 通道3、通道4没有300mA量程,保持原量程\n"), std::string::npos)
        << run.output;
    EXPECT_DOUBLE_EQ(range(1), 0.3);
    EXPECT_DOUBLE_EQ(range(2), 0.3);
    EXPECT_DOUBLE_EQ(range(3), before3);
    EXPECT_DOUBLE_EQ(range(4), before4);
    // Every element has 1 A: nothing to say.
    const HostRun all =
        RunHost(x, address, port, {"--do", "select:CRangeUIIndex=所有单元", "--do", "select:CRangeUI=1A"});
    ASSERT_EQ(all.code, 0) << all.output;
    EXPECT_EQ(all.output.find("box "), std::string::npos) << all.output;
    for (int e = 1; e <= 4; ++e)
        EXPECT_DOUBLE_EQ(range(e), 1.0) << e;
}
TEST(PanelLive, MiniModelsAndEmptyCardSlots)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.97";
    support::SimProcess sim(
        {"--address", address, "--model", "QW760mini", "--elements", "4", "--channels", "1010"});
    ASSERT_TRUE(sim.started());
    const HostRun run = RunHost(x, address, sim.port(),
                                {"--model", "QW760mini", "--do", "lists", "--do", "select:updaRateUI=50ms"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(ListLine(run.output, "updaRateUI").substr(0, 28), "list updaRateUI [50ms|100ms|") << run.output;
    EXPECT_EQ(ListLine(run.output, "syncSrouceUI").substr(0, 36), "list syncSrouceUI [U1|I1|U3|I3|NONE]")
        << run.output;
    EXPECT_EQ(ListLine(run.output, "pllSrouceUI").substr(0, 30), "list pllSrouceUI [U1|I1|U3|I3]")
        << run.output;
    EXPECT_EQ(Ask(address, sim.port(), ":RATE?"), "50MS");
}

TEST(PanelLive, IntegrationRefusesOutsideTheNormalDisplayModes)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.98";
    support::SimProcess sim({"--address", address, "--elements", "4"});
    ASSERT_TRUE(sim.started());
    Ask(address, sim.port(), ":DISPlay:MODE HARMONIC", false);
    ASSERT_EQ(Ask(address, sim.port(), ":DISPlay:MODE?"), "HARMONIC");
    const HostRun run = RunHost(x, address, sim.port(),
                                {"--do", "click:configInteg", "--do", "click:7048", "--do", "select:7044=#1",
                                 "--do", "type:7046=5", "--do", "close"});
    ASSERT_EQ(run.code, 0) << run.output;
    size_t boxes = 0;
    for (size_t at = 0;
         (at = run.output.find("box 设置提示: 当前模式不为常规模式,积分设置失败!", at)) != std::string::npos;
         ++at)
        ++boxes;
    EXPECT_EQ(boxes, 3u) << run.output;
    // Nothing reached the instrument: no start, no mode, no timer.
    EXPECT_EQ(Ask(address, sim.port(), ":INTEGrate:STATe?"), "RESET");
    EXPECT_EQ(Ask(address, sim.port(), ":INTEGrate:MODE?"), "NORM");
    EXPECT_EQ(Ask(address, sim.port(), ":INTEGrate:TIMer1?"), "0,0,0");
}

// The integration dialog's buttons follow the simulator's state, and each press drives it: start from
// reset, stop while running, start again from stopped, reset, and a start after time-up resets first.
TEST(PanelLive, IntegrationDialogFollowsTheInstrumentsStates)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.99";
    support::SimProcess sim({"--address", address, "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    const std::vector<std::string> buttons = {"--do",         "enabled:7048", "--do",
                                              "enabled:7013", "--do",         "enabled:7014"};
    // Runs the dialog: the buttons' states as it opens, the presses, the buttons' states after them.
    auto dialog = [&](const std::vector<std::string>& presses) {
        std::vector<std::string> args = {"--do", "click:configInteg"};
        args.insert(args.end(), buttons.begin(), buttons.end());
        for (const std::string& press : presses)
            args.insert(args.end(), {"--do", "click:" + press});
        args.insert(args.end(), buttons.begin(), buttons.end());
        args.insert(args.end(), {"--do", "close"});
        const HostRun run = RunHost(x, address, port, args);
        EXPECT_EQ(run.code, 0) << run.output;
        std::string enabled;
        for (size_t at = 0; (at = run.output.find("enabled ", at)) != std::string::npos; at += 8)
            enabled += run.output.substr(at + 13, 1);
        return enabled; // start, stop, reset as the dialog opened, then after the presses
    };
    struct Step {
        std::vector<std::string> presses;
        const char* buttons;
        const char* state;
    };
    const Step steps[] = {
        {{"7048"}, "100010", "START"},         // reset: start; running: only stop
        {{"7013"}, "010101", "STOP"},          // reset is shut while it runs; stopped
        {{"7048"}, "101010", "START"},         // a stopped integration starts again
        {{"7013", "7014"}, "010100", "RESET"}, // stop, then reset
    };
    for (const Step& step : steps) {
        EXPECT_EQ(dialog(step.presses), step.buttons) << step.presses.front();
        EXPECT_EQ(Ask(address, port, ":INTEGrate:STATe?"), step.state) << step.presses.front();
    }
    // Time-up: start is shut until a reset.
    Ask(address, port, ":INTEGrate:TIMer 0,0,1", false);
    Ask(address, port, ":INTEGrate:STARt", false);
    ASSERT_TRUE(support::WaitUntil([&] { return Ask(address, port, ":INTEGrate:STATe?") == "TIMEUP"; }));
    Ask(address, port, ":INTEGrate:TIMer 0,0,0", false);
    EXPECT_EQ(dialog({}), "001001");
    EXPECT_EQ(Ask(address, port, ":INTEGrate:STATe?"), "TIMEUP");
    EXPECT_EQ(dialog({"7014", "7048"}), "001010");
    EXPECT_EQ(Ask(address, port, ":INTEGrate:STATe?"), "START");
}

// Every rate of the update-rate list reaches the instrument and the list shows what it answers.
TEST(PanelLive, EveryUpdateRateIsTakenAndShown)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.100";
    support::SimProcess sim({"--address", address, "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const std::vector<std::string> rates = {"10ms", "50ms", "100ms", "200ms", "250ms", "500ms",
                                            "1s",   "2s",   "5s",    "10s",   "20s"};
    std::vector<std::string> args;
    for (const std::string& rate : rates)
        args.insert(args.end(), {"--do", "select:updaRateUI=" + rate, "--do", "lists"});
    const HostRun run = RunHost(x, address, sim.port(), args);
    ASSERT_EQ(run.code, 0) << run.output;
    size_t at = 0;
    for (const std::string& rate : rates) {
        at = run.output.find("list updaRateUI ", at);
        ASSERT_NE(at, std::string::npos) << rate << "\n" << run.output;
        const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
        EXPECT_EQ(line.substr(line.rfind(" = ") + 3), rate) << line;
        ++at;
    }
    EXPECT_EQ(Ask(address, sim.port(), ":RATE?"), "20S");
}

// Filling lists sends nothing: the simulator logs every command, and a session that refreshes the window
// and moves every element list (each refills its value list) leaves no setting in the log, whatever its
// header and the case of its letters.
TEST(PanelLive, FillingTheListsSendsNoSetting)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.95";
    LoggedSim sim(address, "filling_sim.log", "--elements 4 --cards 5A,5A,50A,50A");
    ASSERT_GT(sim.port(), 0);
    const HostRun run =
        RunHost(x, address, sim.port(),
                {"--do", "lists", "--do", "select:ExtSensorUIIndex=#1", "--do", "select:VRangeUIIndex=#1",
                 "--do", "select:CRangeUIIndex=#2", "--do", "select:VlineFilterUIIndex=#2", "--do",
                 "select:ClineFilterUIIndex=#4", "--do", "select:syncSrouceIndex=#2", "--do", "lists"});
    sim.Stop();
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_NE(run.output.find("list VRangeUI ["), std::string::npos) << run.output;
    const std::vector<std::string> lines = sim.Lines();
    EXPECT_NE(std::ranges::find(lines, "qwsim: link accepted"), lines.end());
    EXPECT_EQ(SettingsSent(lines), "");
}

// Each group's current-range list shows and sends the ranges of its own sensor switch, wherever the
// switch's list stands: with ΣA (elements 1 to 3) on the sensor and the switch's list moved on to element 4
// (off the sensor), ΣA lists the sensor's ranges and a choice sets the sensor range of elements 1 to 3, and
// nothing else, where it listed the direct ranges and switched each element off the sensor and back around
// a direct range the panel then showed as set (the elements measuring on the sensor's 1 V all along).
TEST(PanelLive, EachGroupsCurrentRangeListFollowsItsOwnSensorSwitch)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.90";
    LoggedSim sim(address, "sensor_ranges_sim.log", "--elements 4 --cards 5A,5A,50A,50A");
    const int port = sim.port();
    ASSERT_GT(port, 0);
    auto range = [&](const char* kind, int e) {
        return std::stod(
            Ask(address, port,
                std::string(":INPut:CURRent:RANGe:") + kind + ":ELEMent" + std::to_string(e) + "?"));
    };
    const HostRun on =
        RunHost(x, address, port, {"--do", "select:ExtSensorUIIndex=#0", "--do", "select:ExtSensorUI=开"});
    ASSERT_EQ(on.code, 0) << on.output;
    std::vector<double> direct;
    for (int e = 1; e <= 4; ++e) {
        EXPECT_EQ(Ask(address, port, ":INPut:CURRent:EXTSensor:ELEMent" + std::to_string(e) + "?"),
                  e <= 3 ? "1" : "0")
            << e;
        direct.push_back(range("DIRect", e));
    }
    const double sensor4 = range("EXTSensor", 4);
    ASSERT_NE(range("EXTSensor", 1), 3.0);

    const size_t mark = sim.Lines().size();
    const HostRun run =
        RunHost(x, address, port,
                {"--do", "select:ExtSensorUIIndex=通道4", "--do", "select:CRangeUIIndex=通道4", "--do",
                 "lists", "--do", "select:CRangeUIIndex=#0", "--do", "lists", "--do", "select:CRangeUI=3V",
                 "--do", "lists", "--do", "shot:" TRAITBOX_SHOTS_DIR "/traitbox_qw760_sensor_ranges.png"});
    // The lists as they stood at each "lists": element 4 its card's ranges, ΣA the sensor's, then the choice.
    std::vector<std::string> shown;
    for (size_t at = run.output.find("list CRangeUI "); at != std::string::npos;
         at = run.output.find("list CRangeUI ", at + 1))
        shown.push_back(run.output.substr(at, run.output.find('\n', at) - at));
    ASSERT_EQ(shown.size(), 3u) << run.output;
    EXPECT_EQ(shown[0].substr(0, 38), "list CRangeUI [1A|3A|5A|15A|30A|50A] =") << run.output;
    EXPECT_EQ(shown[1].substr(0, 44), "list CRangeUI [30mV|100mV|300mV|1V|3V|10V] =") << run.output;
    EXPECT_EQ(shown[2], "list CRangeUI [30mV|100mV|300mV|1V|3V|10V] = 3V") << run.output;
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(SettingsSent(sim.Lines(mark)),
              ":INPUT:CURRENT:RANGE:ELEMent1 3V\n:INPUT:CURRENT:RANGE:ELEMent2 3V\n"
              ":INPUT:CURRENT:RANGE:ELEMent3 3V\n");
    // Read back: the sensor's range on ΣA, which stays on the sensor; the direct ranges and element 4 as
    // they were.
    for (int e = 1; e <= 4; ++e) {
        EXPECT_EQ(Ask(address, port, ":INPut:CURRent:EXTSensor:ELEMent" + std::to_string(e) + "?"),
                  e <= 3 ? "1" : "0")
            << e;
        EXPECT_DOUBLE_EQ(range("DIRect", e), direct[static_cast<size_t>(e - 1)]) << e;
    }
    for (int e = 1; e <= 3; ++e)
        EXPECT_DOUBLE_EQ(range("EXTSensor", e), 3.0) << e;
    EXPECT_DOUBLE_EQ(range("EXTSensor", 4), sensor4);
}

// The real-time fields of the integration dialog: month and day are held within their calendar limits
// and sent at each key, the year and the hour go as typed when their field is left.
TEST(PanelLive, IntegrationDatesAreClampedAsTypedAndSent)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.1.94";
    support::SimProcess sim({"--address", address, "--elements", "4"});
    ASSERT_TRUE(sim.started());
    const HostRun run =
        RunHost(x, address, sim.port(),
                {"--do", "click:configInteg", "--do", "select:7044=#2", "--do", "type:7059=13", "--do",
                 "type:7060=45", "--do", "type:7058=3000", "--do", "type:7049=23", "--do", "type:7062=0",
                 "--do", "type:7053=75", "--do", "close"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output.find("box "), std::string::npos) << run.output;
    // Month 13 became 12 and day 45 became 31 before they went out; year and hour as typed.
    EXPECT_EQ(Ask(address, sim.port(), ":INTEGrate:RTIMe:STARt?"), "3000,12,31,23,0,0");
    // End: month 0 became 1, minute 75 became 59.
    EXPECT_EQ(Ask(address, sim.port(), ":INTEGrate:RTIMe:END?"), "2026,1,2,0,59,0");
}
