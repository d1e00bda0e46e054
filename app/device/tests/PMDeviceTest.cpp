// The power-meter device and its controller over the real stack against the simulator program playing a
// power meter: connect and model check, the poll interval from the meter's rate, both records of every
// poll to every view in attach order, view removal, data faults and the return to local operation.
#include "app/device/PMDevice.h"
#include "app/device/tests/FakeFamily.h"
#include "app/device/tests/TestHost.h"
#include "app/scpi/PMScpiComm.h"
#include "app/scpi/PmMeasureData.h"
#include "comm/TransportParams.h"
#include "sim/powermeter/PowerMeterInstrument.h"
#include "tests/support/SimProcess.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace devtest;
using namespace std::chrono_literals;

namespace {

// Every call a view gets, in the order the device made them.
struct CallLog {
    std::mutex lock;
    std::vector<std::string> calls;
    void add(std::string call)
    {
        {
            std::scoped_lock l(lock);
            calls.push_back(std::move(call));
        }
        compat::winmsg::WakeWaiters();
    }
    std::vector<std::string> snapshot()
    {
        std::scoped_lock l(lock);
        return calls;
    }
    int count(const std::string& call)
    {
        auto c = snapshot();
        return static_cast<int>(std::count(c.begin(), c.end(), call));
    }
};

class FakePMView final : public IPMView {
public:
    FakePMView(std::string name, CallLog& log) : m_name(std::move(name)), m_log(log) {}
    bool QueryInterface(int id, void** out) override
    {
        void* found = id == IID_PM_VIEW ? static_cast<IPMView*>(this) : nullptr;
        if (out)
            *out = found;
        return found != nullptr;
    }
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) override
    {
        if (data)
            firstU = data->normal[0][qw40::kU];
        m_log.add(m_name + ".numeric");
    }
    void OnADData(const Utility::SmartPtr<qw40::ADData>& data) override
    {
        if (data)
            samples = data->channels[0].sampleCount;
        m_log.add(m_name + ".wave");
    }
    std::atomic<double> firstU{0};
    std::atomic<int> samples{0};

private:
    std::string m_name;
    CallLog& m_log;
};

// Answers nothing to the power-meter interface.
class OtherView final : public IBase {
public:
    bool QueryInterface(int, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
};

// The simulator with its received commands in a file.
struct LoggedSim {
    LoggedSim(const std::string& model)
    {
        char path[] = "/tmp/orvix-pmdev-sim-XXXXXX";
        const int fd = mkstemp(path);
        logPath = path;
        const int saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        sim = std::make_unique<support::SimProcess>(std::vector<std::string>{"--model", model, "--verbose"});
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(fd);
    }
    ~LoggedSim()
    {
        sim.reset();
        std::remove(logPath.c_str());
    }
    std::string log() const
    {
        std::ifstream in(logPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sets the meter's update rate over a link of its own, closed again before the device connects.
    void setRate(const char* seconds)
    {
        SCPI_COMM::PMScpiComm comm(L"127.0.0.1");
        ASSERT_EQ(comm.Connect(MakeTcpParamBlock("127.0.0.1", sim->port()), 0), 0);
        const int cap = 16;
        ASSERT_EQ(comm.SetRate(seconds, &cap), 0);
        int ms = 0;
        ASSERT_EQ(comm.GetRate(&ms), 0);
        comm.Disconnect();
    }
    std::unique_ptr<support::SimProcess> sim;
    std::string logPath;
};

struct Rig {
    explicit Rig(const std::string& simModel, const std::wstring& deviceModel)
        : model(deviceModel), sim(simModel)
    {
        info.name = L"meter";
        info.model = model.c_str();
        info.ethernet.SetHost("127.0.0.1");
        info.ethernet.port = sim.sim->started() ? sim.sim->port() : 0;
        info.host = &host;
    }
    bool create() { return device.Create(&info); }
    bool hasStatus(const std::wstring& text) const
    {
        auto s = host.Status();
        return std::find(s.begin(), s.end(), text) != s.end();
    }

    std::wstring model;
    compat::winmsg::HeadlessUser user;
    MainWindow mainWindow;
    TestHost host;
    LoggedSim sim;
    DeviceCreateInfo info;
    PMDevice device;
};

} // namespace

TEST(PMDeviceTest, PollsAtTheMetersRateAndFeedsEveryViewInAttachOrder)
{
    Watchdog watchdog(120s, "the power-meter device test");
    Rig rig("QW46", L"QW46");
    ASSERT_TRUE(rig.sim.sim->started());
    rig.sim.setRate("0.5");
    ASSERT_TRUE(rig.create());
    CallLog calls;
    FakePMView first("first", calls), second("second", calls);
    OtherView other;
    rig.device.AddDisplay(&first);
    rig.device.AddDisplay(&other); // ignored
    rig.device.AddDisplay(&second);
    EXPECT_EQ(rig.device.ViewCount(), 2u);

    ASSERT_TRUE(rig.device.Connect(L"view"));
    EXPECT_TRUE(rig.device.IsConnected());
    EXPECT_EQ(rig.device.PollInterval(), 470); // rate - 30 at connect
    EXPECT_TRUE(rig.hasStatus(L"连接设备成功!"));

    // Faster for the rest of the test: the interval follows the rate in each read cycle.
    const int cap = 8;
    EXPECT_EQ(rig.device.Controller().SetRate("0.1", &cap), 0);
    ASSERT_TRUE(rig.device.StartView(L"list", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return calls.count("second.wave") >= 2; }, 30s));
    EXPECT_EQ(rig.device.PollInterval(), 80); // rate - 20 while reading
    const std::vector<std::string> c = calls.snapshot();
    ASSERT_GE(c.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + 8),
              (std::vector<std::string>{"first.numeric", "first.wave", "second.numeric", "second.wave",
                                        "first.numeric", "first.wave", "second.numeric", "second.wave"}));
    // The simulator's voltage drifts from reading to reading: the view got the one of some reading.
    const double u = first.firstU.load();
    unsigned reading = 0;
    while (reading < 1000 &&
           std::abs(sim::powermeter::NormalValue(1, 1, reading) - u) > 1e-6 * u) // sent as %.6E
        ++reading;
    EXPECT_LT(reading, 1000u) << u;
    EXPECT_EQ(second.samples.load(), 1024);

    // A view taken off the list (through the device interface, as a view plug-in does) is not called
    // again; the other goes on.
    static_cast<IDevice&>(rig.device).RemoveDisplay(&first);
    const int firstCalls = calls.count("first.wave");
    const int secondCalls = calls.count("second.wave");
    ASSERT_TRUE(
        compat::winmsg::WaitServingSends([&] { return calls.count("second.wave") >= secondCalls + 2; }, 30s));
    EXPECT_EQ(calls.count("first.wave"), firstCalls);

    // Closing stops reading, sends the meter back to local operation and keeps the views.
    EXPECT_TRUE(rig.device.Close(false));
    EXPECT_FALSE(rig.device.IsConnected());
    EXPECT_EQ(rig.device.ViewCount(), 1u);
    EXPECT_NE(rig.sim.log().find("qwsim: :COMMUNICATE:REMOTE OFF"), std::string::npos);
    EXPECT_EQ(rig.host.Detached().size(), 1u);
}

TEST(PMDeviceTest, AMeterOfAnotherModelFailsTheModelCheck)
{
    Rig rig("QW41", L"QW45");
    ASSERT_TRUE(rig.create());
    EXPECT_FALSE(rig.device.Connect(L"view"));
    EXPECT_FALSE(rig.device.IsConnected());
    EXPECT_TRUE(rig.hasStatus(L"获取设备信息失败,请确认设备类型是否匹配,网络是否稳定!"));
    EXPECT_EQ(rig.device.PollInterval(), 30); // never set
}

TEST(PMDeviceTest, AReplyOfTheWrongShapeIsReportedEachPollWithoutViewsOrDisconnect)
{
    // A model name outside the family accepts any meter, and lays out a one-element frame: a QW46 answers
    // with three elements' values.
    Rig rig("QW46", L"QW4X");
    ASSERT_TRUE(rig.create());
    CallLog calls;
    FakePMView view("view", calls);
    rig.device.AddDisplay(&view);
    ASSERT_TRUE(rig.device.Connect(L"view"));
    ASSERT_TRUE(rig.device.StartView(L"list", 0, true));
    const std::wstring fault = L"终端设备数据异常,请检查设备配置状态!";
    auto faults = [&] {
        auto s = rig.host.Status();
        return std::count(s.begin(), s.end(), fault);
    };
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return faults() >= 3; }, 30s));
    EXPECT_TRUE(rig.device.IsConnected());
    EXPECT_TRUE(calls.snapshot().empty());
    EXPECT_TRUE(rig.device.Close(true));
}

TEST(PMDeviceTest, TheControllerWrapsTheCommandsAndDisconnectsOnFailure)
{
    Rig rig("QW43", L"QW43");
    PMDevController& ctl = rig.device.Controller();
    int rate = -1;
    EXPECT_EQ(ctl.GetRate(&rate), 1); // before Create: no SCPI object, nothing sent
    void* out = nullptr;
    EXPECT_TRUE(rig.device.QueryInterface(IID_DEV_CONTROLLER, &out));
    EXPECT_EQ(out, static_cast<IPMDevController*>(&ctl));
    EXPECT_TRUE(ctl.QueryInterface(IID_SELF, &out));
    EXPECT_EQ(out, static_cast<IDevice*>(&rig.device));
    EXPECT_FALSE(ctl.QueryInterface(11, &out));
    EXPECT_EQ(out, nullptr);

    ASSERT_TRUE(rig.create());
    int first = 0, second = 0;
    EXPECT_EQ(ctl.GetModelClass(&first, &second), 0); // no traffic: the model name only
    EXPECT_EQ(first, 3);
    EXPECT_EQ(second, 1);
    ASSERT_TRUE(rig.device.Connect(L"panel"));
    std::vector<int32_t> ranges{1, 3};
    EXPECT_EQ(ctl.SetInputVoltageConfig(ranges), 0);
    EXPECT_EQ(ranges, (std::vector<int32_t>{1, 3}));
    int mode = -1;
    EXPECT_EQ(ctl.SetInputMode(1), 0);
    EXPECT_EQ(ctl.GetInputMode(mode), 0);
    EXPECT_EQ(mode, 1);
    // A refused text argument is a failure like any other: the device disconnects.
    const int cap = 16;
    EXPECT_EQ(ctl.SetRate("0.5\n*RST", &cap), 10);
    EXPECT_FALSE(rig.device.IsConnected());
    // The rate queries never disconnect: on a closed link they answer 11.
    EXPECT_EQ(ctl.GetRate(&rate), 11);
    EXPECT_EQ(ctl.SetRate("0.5", &cap), 11);

    Rig other("QW41", L"qw41");
    ASSERT_TRUE(other.create());
    EXPECT_EQ(other.device.Controller().GetModelClass(&first, &second), 1);
    EXPECT_EQ(first, 3);
}

TEST(PMDeviceTest, AViewDrivesTheMeterThroughTheSdkInterfaceAlone)
{
    // A view plug-in holds only the IDevice and asks it for its controller by number.
    Rig rig("QW46", L"QW46");
    ASSERT_TRUE(rig.create());
    IDevice* device = &rig.device;
    IPMDevController* ctl = sdk::QueryAs<IPMDevController>(device, IID_DEV_CONTROLLER);
    ASSERT_NE(ctl, nullptr);
    int elements = 0, kind = -1;
    EXPECT_EQ(ctl->GetModelClass(&elements, &kind), 0);
    EXPECT_EQ(elements, 3);
    EXPECT_EQ(kind, 1);
    ASSERT_TRUE(rig.device.Connect(L"view"));
    int wiring = -1, mode = -1, state = -1, hours = -1, minutes = -1, seconds = -1, rate = -1;
    EXPECT_EQ(ctl->SetInputWiring(3), 0);
    EXPECT_EQ(ctl->GetInputWiring(wiring), 0);
    EXPECT_EQ(wiring, 3);
    EXPECT_EQ(ctl->SetIntegrateMode(1), 0);
    EXPECT_EQ(ctl->GetIntegrateMode(mode), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(ctl->SetIntegrateTimer(2, 30, 15), 0);
    EXPECT_EQ(ctl->GetIntegrateTimer(&hours, &minutes, &seconds), 0);
    EXPECT_EQ(std::vector<int>({hours, minutes, seconds}), std::vector<int>({2, 30, 15}));
    EXPECT_EQ(ctl->IntegrateCommand(1), 0);
    EXPECT_EQ(ctl->GetIntegrateState(state), 0);
    EXPECT_EQ(state, 1);
    const int cap = 6;
    EXPECT_EQ(ctl->SetRate("0.25", &cap), 0);
    EXPECT_EQ(ctl->GetRate(&rate), 0);
    EXPECT_EQ(rate, 250);
    std::vector<double> values;
    EXPECT_EQ(ctl->GetNumericValues(values, false), 0);
    EXPECT_TRUE(rig.device.IsConnected());
    EXPECT_TRUE(rig.device.Close(true));
}

TEST(PMDeviceTest, ARateOf30MillisecondsOrLessPollsEvery30)
{
    Watchdog watchdog(120s, "the power-meter fast-rate test");
    Rig rig("QW41", L"QW41");
    ASSERT_TRUE(rig.sim.sim->started());
    rig.sim.setRate("0.02");
    ASSERT_TRUE(rig.create());
    CallLog calls;
    FakePMView view("view", calls);
    rig.device.AddDisplay(&view);
    ASSERT_TRUE(rig.device.Connect(L"view"));
    EXPECT_EQ(rig.device.PollInterval(), 30);
    ASSERT_TRUE(rig.device.StartView(L"list", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return calls.count("view.wave") >= 2; }, 30s));
    EXPECT_EQ(rig.device.PollInterval(), 30);
    EXPECT_TRUE(rig.device.Close(true));
}

TEST(PMDeviceTest, AnAddressThatFillsItsFieldNamesTheConnectionWithoutReadingPastIt)
{
    // A stored address of 16 characters has no NUL in its field, and every byte of the port after it is
    // set: the connection's name stops at the field's end.
    PMDevice device;
    TestHost host;
    DeviceCreateInfo info;
    info.name = L"meter";
    info.model = L"QW41";
    std::memset(info.ethernet.host, '7', sizeof info.ethernet.host);
    info.ethernet.port = 0x37373737;
    info.host = &host;
    EXPECT_TRUE(device.Create(&info));
    EXPECT_NE(device.Comm(), nullptr);
}

// A controller call from a thread other than the user interface's fails, and its disconnect step is still
// under way (held here at its first status text) while the view stops, connects and starts again on a new
// link: what is left of that step ends the old link, never the new one or its reading.
TEST(PMDeviceTest, AnOldLinksFailedCallLeavesTheNextConnectionReading)
{
    Watchdog watchdog(120s, "old link");
    Rig rig("QW46", L"QW46");
    ASSERT_TRUE(rig.sim.sim->started());
    std::atomic<int> disconnects{0};
    devtest::HeldDisconnectStep hold(rig.host);
    ASSERT_TRUE(rig.create());
    rig.device.Subscribe(DevEvent::Disconnected, [&](void*) {
        ++disconnects;
        compat::winmsg::WakeWaiters();
    });
    CallLog calls;
    FakePMView view("view", calls);
    rig.device.AddDisplay(&view);
    ASSERT_TRUE(rig.device.Connect(L"view"));
    ASSERT_TRUE(rig.device.StartView(L"view", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return calls.count("view.wave") >= 1; }, 30s));

    // A refused argument fails the call like a lost link.
    std::thread caller([&] {
        const int cap = 16;
        rig.device.Controller().SetRate("0.5\n*RST", &cap);
    });
    ASSERT_TRUE(hold.WaitHeld(30s));
    EXPECT_TRUE(rig.device.StopView(L"view", 0));
    ASSERT_TRUE(rig.device.Connect(L"view"));
    ASSERT_TRUE(rig.device.StartView(L"view", 0, true));
    hold.Release();
    compat::winmsg::JoinServingSends([&] { caller.join(); });
    // The views stop on the disconnected event: the old link's end, come after the new connection, is not
    // announced.
    EXPECT_EQ(disconnects.load(), 0);

    const int waves = calls.count("view.wave");
    EXPECT_TRUE(compat::winmsg::WaitServingSends([&] { return calls.count("view.wave") >= waves + 3; }, 30s))
        << "no updates on the new link";
    EXPECT_TRUE(rig.device.IsConnected());
    EXPECT_EQ(rig.device.GetState(), 1);
    EXPECT_EQ(disconnects.load(), 0);
    EXPECT_TRUE(rig.device.Close(true));
}
