// The power meters' and the data recorder's property windows on the simulated QW46 and MXR900:
// TraitboxHost plays the user under an X server of the test's own, and after it has exited the simulator
// is asked, by its own queries, what the window set. The screens go to traitbox_qw46_host.png and
// traitbox_mxr900_host.png in the build folder's screenshots.
#include "devprop/tests/HostRun.h"
#include "tests/support/SimProcess.h"
#include "tests/support/XServer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

using hostrun::Ask;
using hostrun::HostRun;
using hostrun::RunHost;

namespace {

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

// The simulator with --verbose, its stderr in a file of the test's own: every command it took.
class LoggedSim {
public:
    explicit LoggedSim(std::vector<std::string> args)
    {
        char path[] = "/tmp/orvix-pm-live-XXXXXX";
        const int fd = ::mkstemp(path);
        m_log = path;
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        args.push_back("--verbose");
        m_sim = std::make_unique<support::SimProcess>(args);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(fd);
    }
    ~LoggedSim()
    {
        m_sim.reset();
        std::remove(m_log.c_str());
    }
    support::SimProcess& sim() { return *m_sim; }
    std::string log() const
    {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::unique_ptr<support::SimProcess> m_sim;
    std::string m_log;
};

} // namespace

TEST(PowerMeterLive, SettingsRangesAndStorageReachTheMeter)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.128";
    support::SimProcess sim({"--address", address, "--model", "QW46"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Ask(address, port, ":STORe:FILesize 65536", false);
    const std::string sizeBefore = Ask(address, port, ":STORe:FILesize?");
    const HostRun run =
        RunHost(x, address, port,
                {"--model", "QW46", "--do", "shot:" TRAITBOX_SHOTS_DIR "/traitbox_qw46_host.png",
                 // The averaging, scaling, crest factor and storage sub-sections open as the user opens them.
                 "--do", "click:node43", "--do", "click:node44", "--do", "click:node45", "--do",
                 "click:node54", "--do", "select:avgcount=#2", "--do", "type:vt_2_edit=1.5", "--do",
                 "text?:vt_2_edit", "--do", "click:cf6", "--do", "wait:300", "--do", "click:vmin", "--do",
                 "text?:vdisplay", "--do", "click:cmin", "--do", "text?:cdisplay",
                 // 300 V unticked in the crest factor 6 voltage menu shows in the dialog; ticked there, back
                 // in the menu.
                 "--do", "click:vconfig", "--do", "click:vcurrent", "--do", "menu:300V", "--do",
                 "checked:7019", "--do", "mark:7013=300V", "--do", "click:7019", "--do", "click:1", "--do",
                 "wait:200", "--do", "mark:7013=300V",
                 // The storage dialog refuses the sizes outside 32 to 65536 KB and sends nothing then.
                 "--do", "click:storageset", "--do", "text:7026=31", "--do", "click:1", "--do",
                 "text:7026=65537", "--do", "click:1", "--do", "close", "--do", "click:storagereset",
                 // The meter stays connected through the reset, and the storage dialog then shows 32 KB.
                 "--do", "enabled:disconnect_dev", "--do", "click:storageset", "--do", "text?:7026", "--do",
                 "close"});
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_NE(run.output.find("connected\n"), std::string::npos) << run.output;
    // Averaging count position 2 is 32; "1.5" typed into the VT ratio of element 2 stays as typed.
    EXPECT_EQ(Ask(address, port, ":MEASure:AVERaging:COUNt?"), "32");
    EXPECT_DOUBLE_EQ(std::stod(Ask(address, port, ":INPut:SCALing:VT:ELEMent2?")), 1.5);
    EXPECT_NE(run.output.find("text vt_2_edit [1.5]"), std::string::npos) << run.output;
    // Crest factor 6, then the smallest voltage range: 7.5 V, sent as 8 and shown as "7.5 ".
    EXPECT_EQ(Ask(address, port, ":INPut:CFACtor?"), "6");
    EXPECT_EQ(Ask(address, port, ":INPut:VOLTage:RANGe?"), "7.5");
    EXPECT_NE(run.output.find("text vdisplay [7.5 ]"), std::string::npos) << run.output;
    // The smallest current range of crest factor 6 is sent as 2.500000MA and shown as 2.5 mA.
    EXPECT_EQ(Ask(address, port, ":SIMulator:CURRent:RANGe:TEXT?"), "2.500000MA");
    EXPECT_EQ(Ask(address, port, ":INPut:CURRent:RANGe?"), "0.0025");
    EXPECT_NE(run.output.find("text cdisplay [2.5 ]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("checked 7019 0\nstep mark:7013=300V\nmark 7013 300V 0\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.rfind("mark 7013 300V 1\n"), std::string::npos) << run.output;
    // Both refused sizes told the user, and the size is the meter's own until the reset sets 32 KB.
    EXPECT_EQ(Count(run.output, "box 存储提示: 请确保文件介于32K到64M(即32~65536)"), 2u) << run.output;
    EXPECT_EQ(sizeBefore, "65536");
    EXPECT_EQ(Ask(address, port, ":STORe:FILesize?"), "32768");
    EXPECT_NE(run.output.find("enabled disconnect_dev 1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("text 7026 [32]\n"), std::string::npos) << run.output;
    // The storage reset stores its items on element 1, in its order, each with its harmonic orders. The
    // meter's storage words name no harmonic distortion factor over all orders (items 34, 35, 36).
    const char* expected[] = {
        "P,1,ON,0",        "S,1,ON,0",        "Q,1,ON,0",        "PF,1,ON,0",        "Angle,1,ON,0",
        "Upeak(+),1,ON,0", "Upeak(-),1,ON,0", "Ipeak(+),1,ON,0", "Ipeak(-),1,ON,0",  "Ppeak(+),1,ON,0",
        "Ppeak(-),1,ON,0", "Ufreq,1,ON,0",    "Ifreq,1,ON,0",    "IntegTime,1,ON,0", "Wh,1,ON,0",
        "Wh(+),1,ON,0",    "Wh(-),1,ON,0",    "Ah,1,ON,0",       "Ah(+),1,ON,0",     "Ah(-),1,ON,0",
        "Math,1,ON,0",     "PFk(1),1,ON,1",   "Uthd,1,ON,0",     "Ithd,1,ON,0",      "UHfreq,1,ON,0",
        "IHfreq,1,ON,0",   "U,1,ON,0",        "I,1,ON,0",        "Order,1,ON,0",     "Uk,1,ON,50",
        "Ik,1,ON,50",      "Pk,1,ON,50",      "Uhdfk,1,ON,50",   "Ihdfk,1,ON,50",    "Phdfk,1,ON,50",
        "Udegree,1,ON,50", "Idegree,1,ON,50",
    };
    std::string log;
    for (const char* item : expected)
        log += (log.empty() ? "" : ";") + std::string(item);
    EXPECT_EQ(Ask(address, port, ":SIMulator:STORe:ITEM:LOG?"), log);
    EXPECT_TRUE(fs::exists(TRAITBOX_SHOTS_DIR "/traitbox_qw46_host.png"));
}

TEST(PowerMeterLive, ARefusedStorageStartFlashesItsFailure)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.129";
    support::SimProcess sim({"--address", address, "--model", "QW46"});
    ASSERT_TRUE(sim.started());
    Ask(address, sim.port(), ":SIMulator:STORe:REFuse 1", false);
    ASSERT_EQ(Ask(address, sim.port(), ":SIMulator:STORe:REFuse?"), "1");
    const HostRun run = RunHost(x, address, sim.port(),
                                {"--model", "QW46", "--status", "startstorage", "--do", "click:node54",
                                 "--do", "click:startstorage", "--do", "wait:1500"});
    ASSERT_EQ(run.code, 0) << run.output;
    const size_t failed = run.output.find(" 失败\n");
    ASSERT_NE(failed, std::string::npos) << run.output;
    const size_t failedAt = run.output.rfind("status ", failed);
    const size_t back = run.output.find(" 存储\n", failed);
    ASSERT_NE(back, std::string::npos) << run.output;
    const size_t backAt = run.output.rfind("status ", back);
    const long t1 = std::stol(run.output.substr(failedAt + 7));
    const long t2 = std::stol(run.output.substr(backAt + 7));
    EXPECT_GE(t2 - t1, 300) << run.output;
    EXPECT_LE(t2 - t1, 500) << run.output;
    EXPECT_EQ(Ask(address, sim.port(), ":STORe:STATe?"), "0");
}

TEST(PowerMeterLive, TheStorageDialogSendsTheItemsAsTicked)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.136";
    support::SimProcess sim({"--address", address, "--model", "QW46"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Ask(address, port, ":STORe:ITEM U,1,ON,0", false);
    ASSERT_EQ(Ask(address, port, ":STORe:ITEM? U,1"), "1");
    // The meter's 电压 shows ticked; 电流 is ticked by hand; the harmonic 电压 opens its orders, order 1
    // is taken off there. Only what is ticked is stored, the orders with the harmonic voltage.
    const HostRun run =
        RunHost(x, address, port, {"--model", "QW46",
                                   "--do",    "click:node54",
                                   "--do",    "click:storageset",
                                   "--do",    "checked:7013",
                                   "--do",    "shot:" TRAITBOX_SHOTS_DIR "/traitbox_qw46_storage.png",
                                   "--do",    "click:7014",
                                   "--do",    "click:7044",
                                   "--do",    "click:7013",
                                   "--do",    "click:1",
                                   "--do",    "click:1"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("checked 7013 1\n"), std::string::npos) << run.output;
    EXPECT_EQ(Ask(address, port, ":STORe:ITEM? U,1"), "1");
    EXPECT_EQ(Ask(address, port, ":STORe:ITEM? I,1"), "1");
    for (const char* off : {"P,1", "Q,1", "S,1", "PF,1", "Angle,1", "Upeak(+),1", "Ipeak(+),1", "Uk,2"})
        EXPECT_EQ(Ask(address, port, std::string(":STORe:ITEM? ") + off), "0") << off;
    std::string orders;
    for (int k = 2; k <= 50; ++k)
        orders += "," + std::to_string(k);
    const std::string log = Ask(address, port, ":SIMulator:STORe:ITEM:LOG?");
    EXPECT_NE(log.find(";Uk,1,ON" + orders + ";"), std::string::npos) << log;
    EXPECT_NE(log.find(";Ik,1,OFF,0;"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(TRAITBOX_SHOTS_DIR "/traitbox_qw46_storage.png"));
}

TEST(PowerMeterLive, AScalingTextThatIsNoNumberSendsNothing)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.137";
    LoggedSim logged({"--address", address, "--model", "QW46"});
    ASSERT_TRUE(logged.sim().started());
    const int port = logged.sim().port();
    const HostRun run = RunHost(x, address, port,
                                {"--model", "QW46", "--do", "click:node44", "--do", "type:vt_1_edit=inf",
                                 "--do", "text?:vt_1_edit", "--do", "type:ct_3_edit=nan", "--do",
                                 "text?:ct_3_edit", "--do", "type:sf_2_edit=2.5"});
    ASSERT_EQ(run.code, 0) << run.output;
    // Neither reached the meter; leaving the edit shows the meter's own ratio again. A number goes.
    const std::string log = logged.log();
    EXPECT_EQ(log.find("SCALING:VT:ELEMENT1 "), std::string::npos) << log;
    EXPECT_EQ(log.find("SCALING:CT:ELEMENT3 "), std::string::npos) << log;
    EXPECT_NE(log.find(":INPUT:SCALING:SFACtor:ELEMENT2 2.500000\n"), std::string::npos) << log;
    EXPECT_NE(run.output.find("text vt_1_edit [1]\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("text ct_3_edit [1]\n"), std::string::npos) << run.output;
    EXPECT_DOUBLE_EQ(std::stod(Ask(address, port, ":INPut:SCALing:VT:ELEMent1?")), 1.0);
}

TEST(PowerMeterLive, IntegrationSettingsStopAndResetARunningIntegrator)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.138";
    support::SimProcess sim({"--address", address, "--model", "QW46"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Ask(address, port, ":INTEGrate:STARt", false);
    ASSERT_EQ(Ask(address, port, ":INTEGrate:STATe?"), "START");
    // While it integrates the ranges are locked; the settings stop and reset it, then set the repeat mode
    // and 1:02:03, and the buttons show the reset state with the ranges free again.
    const HostRun run = RunHost(x, address, port, {"--model", "QW46",
                                                   "--do",    "enabled:vmax",
                                                   "--do",    "enabled:stop_integ",
                                                   "--do",    "click:set_integ",
                                                   "--do",    "select:32888=#1",
                                                   "--do",    "text:32889=1",
                                                   "--do",    "text:32890=2",
                                                   "--do",    "text:32891=3",
                                                   "--do",    "click:1",
                                                   "--do",    "enabled:start_integ",
                                                   "--do",    "enabled:stop_integ",
                                                   "--do",    "enabled:reset_integ",
                                                   "--do",    "enabled:set_integ",
                                                   "--do",    "enabled:vmax"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("enabled vmax 0\nstep enabled:stop_integ\nenabled stop_integ 1\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("enabled start_integ 1\nstep enabled:stop_integ\nenabled stop_integ 0\nstep "
                              "enabled:reset_integ\nenabled reset_integ 0\nstep enabled:set_integ\nenabled "
                              "set_integ 1\nstep enabled:vmax\nenabled vmax 1\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(Ask(address, port, ":INTEGrate:STATe?"), "RESET");
    EXPECT_EQ(Ask(address, port, ":INTEGrate:TIMer?"), "1,2,3");
    EXPECT_EQ(Ask(address, port, ":INTEGrate:MODE?"), "CONTINUOUS");
}

TEST(RecorderLive, TriggerAndChannelSettingsStayOnTheRecorder)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const std::string address = "127.0.3.130";
    support::SimProcess sim({"--address", address, "--model", "MXR900"});
    ASSERT_TRUE(sim.started());
    const int port = sim.port();
    Ask(address, port, ":set:trigger:voltagemin:param:0.5", false);
    ASSERT_DOUBLE_EQ(std::stod(Ask(address, port, ":qurey:trigger:voltagemin")), 0.5);
    const HostRun run =
        RunHost(x, address, port,
                {"--model", "MXR900", "--do", "text?:mxrminv", "--do", "type:mxrminv=500mV", "--do",
                 "select:mxrsample=#1", "--do", "shot:" TRAITBOX_SHOTS_DIR "/traitbox_mxr900_host.png"});
    ASSERT_EQ(run.code, 0) << run.output;
    ASSERT_NE(run.output.find("connected\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("text mxrminv [500.000000 mV]"), std::string::npos) << run.output;
    // The minimum typed in millivolts reaches the recorder as half a volt, not 500 V.
    EXPECT_DOUBLE_EQ(std::stod(Ask(address, port, ":qurey:trigger:voltagemin")), 0.5);
    // The second scale of the list is 200 kHz, kept for the channel.
    EXPECT_EQ(Ask(address, port, ":qurey:channel:sacle"), "200000");
    EXPECT_TRUE(fs::exists(TRAITBOX_SHOTS_DIR "/traitbox_mxr900_host.png"));
}
