// The QW760-family device and its controller against the simulator program over loopback: connecting
// and reading the settings, the channel-count correction, the poll interval, view arbitration, updates
// reaching displays and the data callback, and the controller's failure rule.
#include "app/device/tests/DisplayDouble.h"
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "app/device/tests/FakeFamily.h"
#include "app/device/tests/TestHost.h"
#include "app/sdk/IRecordSet.h"
#include "tests/support/SimProcess.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace devtest;
using namespace std::chrono_literals;

namespace {

// A display that counts the updates it gets and keeps the element count of the last one.
class CountingDisplay final : public DisplayDouble<IQwDisplay> {
public:
    int Attach(const void*, QwInfo* info) override
    {
        attachedWith = info;
        return 1;
    }
    void Show(QwInfo*) override { ++shows; }
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX* extended, int headerLength, int,
                int) override
    {
        if (extended && headerLength > 0)
            ++updates;
        compat::winmsg::WakeWaiters();
    }
    void Hide() override { ++hides; }
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

    QwInfo* attachedWith = nullptr;
    std::atomic<int> shows{0};
    std::atomic<int> updates{0};
    std::atomic<int> hides{0};
};

// A record set that logs what is done with it and ends itself on Release, as the record code's sets do.
class LoggingRecordSet final : public IRecordSet {
public:
    LoggingRecordSet(std::uint32_t version, std::vector<std::string>& log) : m_version(version), m_log(log) {}
    std::uint32_t GetRecordCount() override { return 0; }
    std::uint32_t GetCurrentIndex() override { return 0; }
    int SetCurrentIndex(std::uint32_t) override { return 0; }
    int MoveNext() override { return 1; }
    QW_FRAME* ReadCurrentFrame() override { return nullptr; }
    void Release() override
    {
        m_log.push_back("release");
        delete this;
    }
    std::uint32_t GetVersion() override { return m_version; }
    int ReadHeader() override
    {
        m_log.push_back("header");
        return 1;
    }

private:
    std::uint32_t m_version;
    std::vector<std::string>& m_log;
};

struct Bench : AnalyserBench<device::QwDevice> {
    explicit Bench(std::vector<std::string> args, const wchar_t* model = L"QW760", int seven = 0)
        : AnalyserBench(std::move(args), L"analyser", model, seven)
    {
    }
};

} // namespace

TEST(QwDevice, ModelGivesChannelsAndGroups)
{
    struct Case {
        const wchar_t* model;
        int seven;
        int channels;
        int groups;
    };
    for (const Case& c : {Case{L"QW760", 1, 7, 3}, Case{L"QW760", 0, 6, 3}, Case{L"QW760mini", 1, 4, 2},
                          Case{L"QW720", 0, 4, 2}, Case{L"QW770", 1, 7, 3}}) {
        device::QwDevice device;
        DeviceCreateInfo info;
        info.model = c.model;
        info.senvenChannel = c.seven;
        ASSERT_TRUE(device.Create(&info));
        EXPECT_EQ(device.ChannelCount(), c.channels);
        EXPECT_EQ(device.GroupCount(), c.groups);
        ASSERT_NE(device.Record(), nullptr);
        EXPECT_EQ(device.Record()->channel(), static_cast<uint32_t>(c.channels));
        // The record names the model before the instrument is asked.
        const std::wstring model(c.model);
        EXPECT_EQ(device.Record()->text(qwinfo::device_name), std::string(model.begin(), model.end()));
        EXPECT_TRUE(device.Close(true));
    }
}

TEST(QwDevice, ConnectsReadsSettingsAndCorrectsTheChannelCount)
{
    Watchdog watchdog(120s, "connect");
    Bench b({"--elements", "4"}, L"QW760", 1);
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    EXPECT_EQ(b.device.ChannelCount(), 7);
    EventLog log(b.device);
    ASSERT_TRUE(b.device.Connect(L"view"));
    EXPECT_TRUE(b.device.IsConnected());
    EXPECT_EQ(b.device.ChannelCount(), 4);
    EXPECT_EQ(b.device.GroupCount(), 2);
    EXPECT_EQ(b.device.Comm()->GetChannelCount(), 4);
    ASSERT_NE(b.device.Record(), nullptr);
    EXPECT_EQ(b.device.Record()->channel(), 4u);
    EXPECT_EQ(b.device.Record()->get(qwinfo::crest_factor), 3) << "the displays' full scales need it";
    EXPECT_EQ(b.PopupCount(L"创建或搜索到的设备通道数不一致，已临时修正设备通道数!"), 1);
    EXPECT_EQ(b.PopupCount(L"连接设备成功!"), 1);
    EXPECT_GT(log.Count(2), 0);
    EXPECT_GT(log.Count(7), 0);
    EXPECT_TRUE(b.device.Close(true));
}

TEST(QwDevice, PollIntervalFollowsTheInstrumentsRate)
{
    Watchdog watchdog(120s, "poll interval");
    Bench b({"--elements", "6"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    ASSERT_TRUE(b.device.Connect(L"view"));
    auto& controller = b.device.Controller();
    struct Case {
        uint32_t rate;
        int interval;
    };
    for (const Case& c : {Case{50, 50}, Case{500, 450}, Case{100, 50}, Case{1000, 950}}) {
        ASSERT_EQ(controller.SetRate(c.rate), 0) << c.rate;
        EXPECT_EQ(b.device.PollInterval(), c.interval) << c.rate;
        EXPECT_EQ(b.device.UpdatePollInterval(), c.interval) << c.rate;
        EXPECT_EQ(b.device.Record()->get(qwinfo::update_rate), c.rate);
    }
    // Below 10 ms the instrument is told, but the record refuses and nothing is announced.
    EventLog log(b.device);
    EXPECT_EQ(controller.SetRate(5), 1);
    EXPECT_EQ(log.Count(2), 0);
    EXPECT_EQ(b.device.Record()->get(qwinfo::update_rate), 1000u);
    EXPECT_TRUE(b.device.IsConnected());
    EXPECT_TRUE(b.device.Close(true));
}

TEST(QwDevice, UpdatesReachDisplaysAndTheDataCallback)
{
    Watchdog watchdog(120s, "updates");
    Bench b({"--elements", "6"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    CountingDisplay display;
    b.device.AddDisplay(&display);
    EXPECT_EQ(display.attachedWith, b.device.Record());
    EXPECT_EQ(display.shows, 1);
    std::atomic<int> records{0};
    b.device.SetDataCallback([&](const std::wstring& name, void* record) {
        if (name == L"analyser" && record)
            ++records;
    });
    ASSERT_TRUE(b.device.Connect(L"view"));
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    EXPECT_TRUE(compat::winmsg::WaitServingSends([&] { return display.updates >= 3 && records >= 3; }, 60s));
    EXPECT_TRUE(b.device.Close(true));
    EXPECT_EQ(display.hides, 1);
}

// A view stopped and started again (停止, 开始) reads at once: at a one-minute update rate the acquisition
// thread sleeps almost a minute after each read, and the new start wakes it instead of waiting that out.
// The first update of the new start is allowed 10 s, a sixth of the old interval.
TEST(QwDevice, AViewStartedAgainReadsAtOnceAtASlowUpdateRate)
{
    Watchdog watchdog(120s, "restart at a slow rate");
    Bench b({"--elements", "4"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    CountingDisplay display;
    b.device.AddDisplay(&display);
    ASSERT_TRUE(b.device.Connect(L"view"));
    ASSERT_EQ(b.device.Controller().SetRate(60000), 0);
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return display.updates >= 1; }, 30s));
    ASSERT_EQ(b.device.PollInterval(), 59950);
    ASSERT_TRUE(b.device.StopView(L"view", 0)); // the last view: the device disconnects
    EXPECT_FALSE(b.device.IsConnected());
    const int seen = display.updates;
    ASSERT_TRUE(b.device.Connect(L"view"));
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    EXPECT_TRUE(compat::winmsg::WaitServingSends([&] { return display.updates > seen; }, 10s))
        << "no update within 10 s of the new start";
    EXPECT_EQ(b.device.PollInterval(), 59950);
    EXPECT_TRUE(b.device.Close(true));
}

// A view that goes away takes its display off the device first: once RemoveDisplay has returned, the
// acquisition thread never calls it again, while the displays that stay go on getting updates.
TEST(QwDevice, ARemovedDisplayIsCalledNoMore)
{
    Watchdog watchdog(120s, "remove display");
    Bench b({"--elements", "4"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    CountingDisplay leaving;
    CountingDisplay staying;
    b.device.AddDisplay(&leaving);
    b.device.AddDisplay(&staying);
    ASSERT_TRUE(b.device.Connect(L"view"));
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return leaving.updates >= 1; }, 60s));
    b.device.RemoveDisplay(&leaving);
    const int left = leaving.updates;
    const int seen = staying.updates;
    EXPECT_TRUE(compat::winmsg::WaitServingSends([&] { return staying.updates >= seen + 3; }, 60s));
    EXPECT_EQ(leaving.updates, left);
    EXPECT_TRUE(b.device.Close(true));
    EXPECT_EQ(leaving.hides, 0); // the device no longer holds it
    EXPECT_EQ(staying.hides, 1);
}

// A block the instrument sends but that cannot be decoded ends the update there: the status text, no
// further block asked for, nothing handed on, and the device stays connected.
TEST(QwDevice, AnUndecodableBlockEndsTheUpdateWithoutHandingAnythingOn)
{
    Watchdog watchdog(120s, "undecodable");
    Bench b({"--elements", "6"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    std::atomic<int> calls{0}, records{0};
    b.device.SetDataCallback([&](const std::wstring&, void* record) {
        ++calls;
        if (record)
            ++records;
    });
    ASSERT_TRUE(b.device.Connect(L"view"));
    const std::wstring badData = L"终端设备数据异常,请检查设备配置状态!";
    auto badDataTexts = [&] {
        const auto texts = b.host.Status();
        return std::count(texts.begin(), texts.end(), badData);
    };
    for (const char* block : {"ex", "sample"}) {
        // The refused block, and a drop armed on the sample query: asking for it after a refused
        // extended block would fail the read.
        ASSERT_EQ(b.Tell(std::string(":SIMulator:FAULt kind=short,bytes=8,target=") + block), 0) << block;
        if (std::string(block) == "ex") {
            ASSERT_EQ(b.Tell(":SIMulator:FAULt kind=drop,target=sample"), 0);
        }
        const auto before = badDataTexts();
        EXPECT_TRUE(b.device.ReadFrame()) << block;
        EXPECT_EQ(calls, 0) << block;
        EXPECT_EQ(badDataTexts(), before + 1) << block;
        EXPECT_TRUE(b.device.IsConnected()) << block;
        ASSERT_EQ(b.Tell(":SIMulator:FAULt:CLEar"), 0);
    }
    // The next update is whole again and goes to the callback.
    EXPECT_TRUE(b.device.ReadFrame());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(b.device.Close(true));
}

TEST(QwDevice, StartViewArbitratesModes)
{
    Watchdog watchdog(120s, "views");
    Bench b({"--elements", "6"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    ASSERT_TRUE(b.device.Connect(L"a"));
    EventLog log(b.device);
    ASSERT_TRUE(b.device.StartView(L"a", 0, false));
    // Both in the normal group: no box, no mode sent.
    EXPECT_TRUE(b.device.StartView(L"b", 9, false));
    EXPECT_TRUE(b.Boxes().empty());
    EXPECT_EQ(log.Count(13), 0);
    // FFT against running normal views: the box names every running view, nothing is sent.
    EXPECT_FALSE(b.device.StartView(L"c", 11, false));
    ASSERT_EQ(b.Boxes().size(), 1u);
    EXPECT_NE(b.Boxes()[0].find(L"\r\n\r\na\r\n\r\nb"), std::wstring::npos);
    int shown = -1;
    ASSERT_EQ(b.device.Controller().GetDisplayMode(shown), 0);
    EXPECT_EQ(shown, 0);
    // Alone, the view may switch the instrument: the mode goes out and the change is announced.
    b.device.StopView(L"a", 0);
    b.device.StopView(L"b", 9);
    ASSERT_TRUE(b.device.Connect(L"c"));
    EXPECT_TRUE(b.device.StartView(L"c", 11, false));
    ASSERT_EQ(b.device.Controller().GetDisplayMode(shown), 0);
    EXPECT_EQ(shown, 11);
    EXPECT_EQ(log.Count(13), 1);
    EXPECT_TRUE(b.device.Close(true));
}

// A second view in a mode that agrees with the running one's (histogram, then vector: both normal-group
// modes) joins the reading without a word, and its switch of the instrument's display to its own mode, as
// the views make once started, leaves the updates coming; the first view keeps them after the second
// stops.
TEST(QwDevice, ASecondViewOfAnAgreeingModeJoinsTheReading)
{
    Watchdog watchdog(120s, "agreeing views");
    Bench b({"--elements", "6", "--wander", "1"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    CountingDisplay display;
    b.device.AddDisplay(&display);
    ASSERT_TRUE(b.device.Connect(L"histogram"));
    ASSERT_TRUE(b.device.StartView(L"histogram", 8, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return display.updates >= 2; }, 60s));
    ASSERT_TRUE(b.device.Connect(L"vector"));
    EXPECT_TRUE(b.device.StartView(L"vector", 2, true));
    EXPECT_TRUE(b.Boxes().empty());
    EXPECT_EQ(b.device.Controller().SetDisplayMode(2), 0);
    const auto keepsComing = [&] {
        const int seen = display.updates.load();
        return compat::winmsg::WaitServingSends([&] { return display.updates >= seen + 3; }, 60s);
    };
    EXPECT_TRUE(keepsComing()) << "the updates stopped when the second view started";
    EXPECT_EQ(b.device.GetState(), 1);
    b.device.StopView(L"vector", 2);
    b.device.Disconnect(L"vector");
    EXPECT_TRUE(b.device.IsConnected());
    EXPECT_TRUE(keepsComing()) << "the first view's updates stopped with the second view";
    EXPECT_TRUE(b.Boxes().empty());
    EXPECT_TRUE(b.device.Close(true));
}

TEST(QwDevController, KeepsTheRecordInStepAndRefusesWhatItCannotKeep)
{
    Watchdog watchdog(120s, "controller");
    Bench b({"--elements", "4"}, L"QW720");
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    ASSERT_TRUE(b.device.Connect(L"view"));
    auto& c = b.device.Controller();
    QwInfo& r = *b.device.Record();
    EventLog log(b.device);

    EXPECT_EQ(c.SetInputCurrentAuto(1, 0), 0);
    EXPECT_EQ(r.get(qwinfo::c_auto_range).value(1), int8_t{0});
    EXPECT_EQ(log.Count(2), 1);
    // The element past the last one: sent, but the record cannot follow.
    EXPECT_EQ(c.SetInputCurrentAuto(4, 0), 1);
    EXPECT_EQ(c.SetInputCurrentAuto(-1, 0), 1);
    EXPECT_EQ(c.SetInputVoltageRange(2, 300.0f), 0);
    float range = 0;
    EXPECT_EQ(c.GetInputVoltageRange(2, range), 0);
    EXPECT_FLOAT_EQ(range, 300.0f);
    EXPECT_EQ(r.get(qwinfo::v_range).value(2), 300.0f);
    // The record keeps harmonic group 1's PLL source: group 2's and the form without a group (what the
    // harmonic pages read) are other settings of the instrument and leave it.
    EXPECT_EQ(c.SetHarmonicsPllSource(5, 0), 0);
    EXPECT_EQ(r.get(qwinfo::hrm_pll_src), 5);
    EXPECT_EQ(c.SetHarmonicsPllSource(4, 1), 0);
    int global = -1;
    EXPECT_EQ(c.GetHarmonicsPllSource(global, 0), 0);
    EXPECT_EQ(global, 0); // U1, untouched
    EXPECT_EQ(r.get(qwinfo::hrm_pll_src), 5);

    // Wiring: only as many kinds as the caller gave.
    const int32_t kinds[] = {1, 1};
    EXPECT_EQ(c.SetInputWiring(kinds, 2), 0);
    EXPECT_EQ(r.get(qwinfo::wiring).value(0), 1);

    // The local slots check what they read.
    unsigned char flag = 9;
    EXPECT_EQ(c.GetElementInstalled(4, &flag), 1);
    EXPECT_EQ(flag, 9);
    EXPECT_EQ(c.GetElementInstalled(0, &flag), 0);
    float minimum = 0;
    EXPECT_EQ(c.GetCachedElementValue1(7, &minimum), 1);
    uint8_t list[4];
    EXPECT_EQ(c.GetElementInstalledList(list, 3), 1);
    EXPECT_EQ(c.GetElementInstalledList(list, 4), 0);
    EXPECT_EQ(c.GetSystemVersionCardMotor(nullptr), 1);

    // Raw commands go out as they are.
    std::string reply;
    EXPECT_EQ(c.QueryRawCommand(":RATE?", reply, true), 0);
    EXPECT_FALSE(reply.empty());

    // The controller answers for itself and its device.
    EXPECT_EQ(sdk::QueryAs<::IDevController>(&b.device, IID_DEV_CONTROLLER),
              static_cast<::IDevController*>(&c));
    void* self = nullptr;
    EXPECT_TRUE(c.QueryInterface(IID_SELF, &self));
    EXPECT_EQ(self, static_cast<IDevice*>(&b.device));
    EXPECT_TRUE(b.device.Close(true));
}

TEST(QwDevController, ALinkThatDropsOnceKeepsTheDeviceAndAFailureDisconnects)
{
    Watchdog watchdog(120s, "failure rule");
    Bench b({"--elements", "4"}, L"QW720");
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    ASSERT_TRUE(b.device.Connect(L"view"));
    auto& c = b.device.Controller();
    // The instrument drops the link on the next reply: the exchange is re-opened and answers 17.
    ASSERT_EQ(b.Tell(":SIMulator:FAULt kind=drop,count=1"), 0);
    uint32_t rate = 0;
    EXPECT_EQ(c.GetRate(rate), 17);
    EXPECT_TRUE(b.device.IsConnected());
    EXPECT_EQ(c.GetRate(rate), 0);
    // The controller's own disconnect.
    EventLog log(b.device);
    EXPECT_EQ(c.Disconnect(0, 0), 1);
    EXPECT_FALSE(b.device.IsConnected());
    EXPECT_EQ(log.Count(8), 1);
    // With the link closed every exchange fails at once and disconnects again quietly.
    EXPECT_NE(c.GetRate(rate), 0);
    EXPECT_EQ(log.Count(8), 1);
    EXPECT_TRUE(b.device.Close(true));
}

TEST(QwDevice, ASimulatorKilledMidPollLeavesTheDeviceDisconnected)
{
    Watchdog watchdog(200s, "killed");
    Bench b({"--elements", "6"});
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    CountingDisplay display;
    b.device.AddDisplay(&display);
    EventLog log(b.device);
    ASSERT_TRUE(b.device.Connect(L"view"));
    ASSERT_TRUE(b.device.StartView(L"view", 0, true));
    ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return display.updates >= 2; }, 60s));
    b.sim.stop();
    EXPECT_TRUE(log.WaitFor(8, 90s));
    EXPECT_FALSE(b.device.IsConnected());
    EXPECT_TRUE(b.device.Close(true));
}

// What the user is told when the instrument cannot be reached, and when it dies while a view reads: the
// device, where it was sought, and why; never the text of a disconnect that somebody asked for.
TEST(QwDevice, AnUnreachableOrDeadInstrumentIsReportedWithItsAddressAndTheReason)
{
    Watchdog watchdog(200s, "unreachable or dead");
    {
        // A port nobody listens on any more: the simulator that had it has ended. The connect is refused,
        // and the warning says so.
        Bench b({"--elements", "6"});
        ASSERT_TRUE(b.sim.started());
        const std::wstring port = std::to_wstring(b.sim.port());
        b.sim.stop();
        ASSERT_TRUE(b.device.Create(&b.info));
        EXPECT_FALSE(b.device.Connect(L"view"));
        const auto boxes = b.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        const std::wstring head = L"连接设备【analyser】(网络 127.0.0.1:" + port +
                                  L")失败!\n原因: 连接设备失败，请确认设备网络是否配置正确!\n"
                                  L"该地址拒绝了连接: 那里没有程序在这个端口上接受连接。\n\n";
        EXPECT_EQ(boxes[0].rfind(head, 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(L"\n\n请根据设备类型检查以下信息：\n\n功率分析仪\n"), std::wstring::npos);
        EXPECT_TRUE(b.device.Close(true));
    }
    {
        // The simulator killed while the view reads: the link is lost, and the popup and the status bar say
        // which device, where, and that its reads failed.
        Bench b({"--elements", "6"});
        ASSERT_TRUE(b.sim.started());
        const std::wstring port = std::to_wstring(b.sim.port());
        ASSERT_TRUE(b.device.Create(&b.info));
        CountingDisplay display;
        b.device.AddDisplay(&display);
        EventLog log(b.device);
        ASSERT_TRUE(b.device.Connect(L"view"));
        ASSERT_TRUE(b.device.StartView(L"view", 0, true));
        ASSERT_TRUE(compat::winmsg::WaitServingSends([&] { return display.updates >= 2; }, 60s));
        b.sim.stop();
        ASSERT_TRUE(log.WaitFor(8, 90s));
        // Whichever exchange of the reading finds the link dead first, a poll or the rate query before it,
        // says why.
        const std::wstring head = L"设备【analyser】(网络 127.0.0.1:" + port + L")的连接已中断: ";
        const std::wstring tail = L",设备可能已关机或网络已断开!";
        const std::vector<std::wstring> lost = {head + L"连续 3 次读取实时数据失败" + tail,
                                                head + L"设备没有回应发给它的命令" + tail};
        const auto popups = b.window.Popups();
        const auto isLost = [&](const std::wstring& text) {
            return std::find(lost.begin(), lost.end(), text) != lost.end();
        };
        EXPECT_EQ(std::count_if(popups.begin(), popups.end(), isLost), 1);
        EXPECT_EQ(b.PopupCount(L"设备连接已断开!"), 0);
        const auto status = b.host.Status();
        EXPECT_EQ(std::count_if(status.begin(), status.end(), isLost), 1);
        EXPECT_TRUE(b.device.Close(true));
    }
}

// A record file opened for its device information only (no out-pointer): the header is read while the set
// is still there, and then the set is released; a set of an unknown version is released unread.
TEST(QwDevice, OpeningARecordFileReadsTheHeaderBeforeTheSetGoes)
{
    struct Case {
        std::uint32_t version;
        int factoryResult;
        bool wantsSet;
        int result;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {3003, 0, false, 0, {"header", "release"}},
        {0xDFADFADF, 0, false, 0, {"header", "release"}},
        {60000, 0, true, 0, {"header"}},
        {6003, 5, false, 5, {"release"}},
        {1234, 0, false, 4, {"release"}},
        {1234, 0, true, 4, {"release"}},
    };
    for (const Case& c : cases) {
        device::QwDevice device;
        DeviceCreateInfo info;
        info.model = L"QW760";
        ASSERT_TRUE(device.Create(&info));
        std::vector<std::string> log;
        int calls = 0;
        device::SetRecordSetFactory([&](const wchar_t*, IDevice*, QwInfo* record, IRecordSet** out) {
            ++calls;
            EXPECT_EQ(record, device.Record());
            *out = new LoggingRecordSet(c.version, log);
            return c.factoryResult;
        });
        IRecordSet* set = nullptr;
        EXPECT_EQ(device.OpenRecordFile(L"/tmp/any.qwd", c.wantsSet ? &set : nullptr), c.result) << c.version;
        EXPECT_EQ(log, c.log) << c.version;
        if (set)
            set->Release();
        EXPECT_EQ(device.OpenRecordFile(nullptr, &set), 2);
        EXPECT_EQ(calls, 1);
        device::SetRecordSetFactory({});
        EXPECT_TRUE(device.Close(true));
    }
}

// A display reads the record through the pointer it was given at attach, on a thread of its own and
// without the device's lock, while connects (one of them correcting the channel count), reconnects and
// adopted record-file information change the record: it never reads freed memory, and its pointer stays
// the device's record.
TEST(QwDevice, DisplaysReadTheRecordWhileConnectsAndRecordFilesChangeIt)
{
    Watchdog watchdog(200s, "record readers");
    Bench b({"--elements", "4"}, L"QW760", 1);
    ASSERT_TRUE(b.sim.started());
    ASSERT_TRUE(b.device.Create(&b.info));
    CountingDisplay display;
    b.device.AddDisplay(&display);
    ASSERT_NE(display.attachedWith, nullptr);

    const QwInfo* info = display.attachedWith;
    const std::uint8_t* buffer = info->bytes().data();
    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::atomic<unsigned> checksum{0};
    std::thread reader([&] {
        while (!stop) {
            // The whole record, byte by byte, and a text: what a display copying its settings touches.
            unsigned sum = 0;
            for (std::uint8_t byte : info->bytes())
                sum += byte;
            sum += static_cast<unsigned>(info->text(qwinfo::device_name).value_or("").size());
            checksum += sum;
            ++passes;
            compat::winmsg::WakeWaiters();
        }
    });
    // Each change waits for the reader to have read the record once more.
    auto readAgain = [&] {
        const int before = passes;
        return compat::winmsg::WaitServingSends([&] { return passes > before; }, 30s);
    };
    EXPECT_TRUE(readAgain());
    EXPECT_TRUE(b.device.Connect(L"view"));
    EXPECT_EQ(b.device.ChannelCount(), 4);
    EXPECT_TRUE(readAgain());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(b.device.Disconnect(L"view"));
        EXPECT_TRUE(b.device.Connect(L"view"));
        EXPECT_TRUE(readAgain());
    }
    // Record files of the same channel count with texts of their own.
    std::optional<QwInfo> files[2] = {QwInfo::Create(4, 2), QwInfo::Create(4, 2)};
    files[0]->setText(qwinfo::device_name, "file A");
    files[1]->setText(qwinfo::device_name, "file B");
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(b.device.UpdateDeviceInfo(&*files[i % 2]), 1);
    EXPECT_TRUE(readAgain());
    stop = true;
    reader.join();
    EXPECT_GT(checksum, 0u);
    EXPECT_EQ(display.attachedWith, b.device.Record());
    EXPECT_EQ(b.device.Record()->bytes().data(), buffer);
    EXPECT_EQ(b.device.Record()->text(qwinfo::device_name), "file B");
    EXPECT_TRUE(b.device.Close(true));
}
