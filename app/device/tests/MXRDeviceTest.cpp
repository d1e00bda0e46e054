// The data-recorder device and its controller over the real stack against the simulator program playing
// the recorder: a device connects only to a 6-element recorder, the connection failures with their texts,
// the controller's settings on the link, its local operations and the disconnect on a lost link, and what
// a recording's information and the integration settings give the derived-value calculator.
#include "app/device/DeviceManager.h"
#include "app/device/MXRDevice.h"
#include "app/device/tests/TestHost.h"
#include "app/record/Frame.h"
#include "app/sdk/IRecordSet.h"
#include "app/scpi/MXRDataCalculator.h"
#include "app/scpi/MXRScpiComm.h"
#include "base/MemBuffer.h"
#include "tests/support/SimProcess.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace devtest;
using namespace std::chrono_literals;

namespace {

// A recorder view's display: accepts or declines, and counts the calls it gets.
class FakeDisplay final : public IQwDisplay {
public:
    explicit FakeDisplay(bool accept) : m_accept(accept) {}
    bool QueryInterface(int id, void** out) override
    {
        void* found = id == IID_DISPLAY ? static_cast<IQwDisplay*>(this) : nullptr;
        if (out)
            *out = found;
        return found != nullptr;
    }
    int Attach(const void*, QwInfo* info) override
    {
        attached = info;
        return m_accept ? 1 : 0;
    }
    void Show(QwInfo* info) override { shown = info; }
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    void Hide() override { ++hidden; }
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}
    QwInfo* attached = nullptr;
    QwInfo* shown = nullptr;
    int hidden = 0;

private:
    bool m_accept;
};

struct Rig {
    explicit Rig(const std::wstring& deviceModel, std::vector<std::string> simArgs = {}) : model(deviceModel)
    {
        std::vector<std::string> args{"--model", "MXR900"};
        args.insert(args.end(), simArgs.begin(), simArgs.end());
        sim = std::make_unique<support::SimProcess>(args);
        info.name = L"recorder";
        info.model = model.c_str();
        info.ethernet.SetHost("127.0.0.1");
        info.ethernet.port = sim->started() ? sim->port() : 0;
        info.host = &host;
        for (DevEvent e :
             {DevEvent::SettingsChanged, DevEvent::Group3Changed, DevEvent::Group4Changed,
              DevEvent::Group5Changed, DevEvent::Group6Changed, DevEvent::Connected, DevEvent::Disconnected})
            device.Subscribe(e, [this, e](void*) {
                std::scoped_lock l(lock);
                events.push_back(static_cast<int>(e));
            });
    }
    bool create() { return device.Create(&info); }
    bool hasStatus(const std::wstring& text) const
    {
        auto s = host.Status();
        return std::find(s.begin(), s.end(), text) != s.end();
    }
    std::vector<int> takeEvents()
    {
        std::scoped_lock l(lock);
        std::vector<int> out;
        out.swap(events);
        return out;
    }

    std::wstring model;
    compat::winmsg::HeadlessUser user;
    MainWindow mainWindow;
    TestHost host;
    std::unique_ptr<support::SimProcess> sim;
    DeviceCreateInfo info;
    std::mutex lock;
    std::vector<int> events;
    MXRDevice device;
};

} // namespace

TEST(MXRDeviceTest, ConnectsToTheSixElementRecorderAndServesItsSettings)
{
    Watchdog watchdog(120s, "the recorder device test");
    Rig rig(L"MXR900");
    ASSERT_TRUE(rig.sim->started());
    ASSERT_TRUE(rig.create());
    ASSERT_NE(rig.device.Record(), nullptr);
    EXPECT_EQ(rig.device.Record()->channel(), 6u);
    EXPECT_EQ(rig.device.Record()->max_element_group(), 3u);
    EXPECT_EQ(rig.device.Record()->get(qwinfo::ext_ratio).value(5), 1.0);
    ASSERT_NE(rig.device.Calculator(), nullptr);
    EXPECT_EQ(rig.device.Calculator()->SamplingRate(), 200000.0);

    ASSERT_TRUE(rig.device.Connect(L"panel"));
    EXPECT_TRUE(rig.device.IsConnected());
    EXPECT_TRUE(rig.hasStatus(L"连接设备成功!"));
    EXPECT_EQ(rig.takeEvents(), (std::vector<int>{7}));
    EXPECT_TRUE(rig.device.StartView(L"any", 5, true));

    MXRDevController& ctl = rig.device.Controller();
    char text[64] = {};
    int length = sizeof text;
    ASSERT_EQ(ctl.GetVersion(text, &length), 0);
    EXPECT_STREQ(text, "MXR900,V1.2.0");
    length = sizeof text;
    ASSERT_EQ(ctl.GetHardVersion(text, &length), 0);
    EXPECT_STREQ(text, "HW2.0");
    length = sizeof text;
    ASSERT_EQ(ctl.GetRecorderState(text, &length), 0);
    EXPECT_STREQ(text, "stop");
    int value = -1;
    ASSERT_EQ(ctl.GetBoardNumber(&value), 0);
    EXPECT_EQ(value, 6);
    int list[MXRScpiComm::kMaxChannelListEntries] = {};
    int count = 0;
    ASSERT_EQ(ctl.GetChannels(list, &count, true), 0);
    EXPECT_EQ(count, 12);
    ASSERT_EQ(ctl.SelectChannel(3), 0);
    ASSERT_EQ(ctl.SetChannelLineFilter(3), 0);
    ASSERT_EQ(ctl.GetChannelLineFilter(&value), 0);
    EXPECT_EQ(value, 1); // "1000" is inside "100000": the recorder's containment rule
    ASSERT_EQ(ctl.SetTriggerMode(2), 0);
    ASSERT_EQ(ctl.GetTriggerMode(&value), 0);
    EXPECT_EQ(value, 2);
    double volts = 0;
    ASSERT_EQ(ctl.SetTriggerVoltageMin(-2.5), 0);
    ASSERT_EQ(ctl.GetTriggerVoltageMin(&volts), 0);
    EXPECT_EQ(volts, -2.5);
    EXPECT_EQ(ctl.GetTriggerType(nullptr), 12);

    // Live reading reads nothing for this family; the poll interval follows the record's update rate.
    EXPECT_EQ(rig.device.UpdatePollInterval(), 20);
    rig.device.Record()->set(qwinfo::update_rate, 500u);
    EXPECT_EQ(rig.device.UpdatePollInterval(), 490);
    EXPECT_EQ(rig.device.GetUpdateRate(), 500);

    EXPECT_TRUE(rig.device.Close(false));
    EXPECT_FALSE(rig.device.IsConnected());
}

TEST(MXRDeviceTest, ConnectsOnlyWithSixElementsOverEthernet)
{
    struct Case {
        std::wstring model;
        int comtype;
        std::vector<std::string> sim;
        std::wstring message;
    };
    const Case cases[] = {
        {L"MXR800", 0, {}, L"通道数不一致，请确认所连接的设备为 MXR800"},
        {L"mxr900", 0, {}, L"通道数不一致，请确认所连接的设备为 mxr900"}, // the model name compares exactly
        {L"MXR900", 2, {}, L"连接设备失败，请确认设备网络是否配置正确!"},
        {L"MXR900",
         0,
         {"--fault", "kind=drop,target=mxr.version"},
         L"获取设备信息失败，请确认设备网络是否稳定!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model.begin(), c.model.end()) + " comtype " + std::to_string(c.comtype));
        Rig rig(c.model, c.sim);
        ASSERT_TRUE(rig.sim->started());
        rig.info.comtype = c.comtype;
        ASSERT_TRUE(rig.create());
        EXPECT_FALSE(rig.device.Connect(L"panel"));
        EXPECT_FALSE(rig.device.IsConnected());
        EXPECT_TRUE(rig.hasStatus(c.message));
        EXPECT_TRUE(rig.takeEvents().empty());
        EXPECT_TRUE(rig.device.Close(true));
    }
}

TEST(MXRDeviceTest, AGetterWhoseLinkIsLostDisconnectsTheDevice)
{
    Rig rig(L"MXR900", {"--fault", "kind=drop,target=mxr.trigger.mode"});
    ASSERT_TRUE(rig.create());
    ASSERT_TRUE(rig.device.Connect(L"panel"));
    rig.takeEvents();
    int mode = -1;
    EXPECT_EQ(rig.device.Controller().GetTriggerMode(&mode), 11);
    EXPECT_EQ(mode, -1);
    EXPECT_FALSE(rig.device.IsConnected());
    EXPECT_EQ(rig.takeEvents(), (std::vector<int>{8}));
    EXPECT_TRUE(rig.device.Close(true));
}

TEST(MXRDeviceTest, LocalOperationsOfTheDeviceAndItsController)
{
    Rig rig(L"MXR900");
    MXRDevController& ctl = rig.device.Controller();
    int number = 0;
    EXPECT_EQ(ctl.GetBoardNumber(&number), 1); // before Create: no SCPI object
    void* out = nullptr;
    EXPECT_TRUE(rig.device.QueryInterface(IID_DEV_CONTROLLER, &out));
    EXPECT_EQ(out, static_cast<IMXRDevController*>(&ctl));
    EXPECT_TRUE(ctl.QueryInterface(IID_SELF, &out));
    EXPECT_EQ(out, static_cast<IDevice*>(&rig.device));
    ASSERT_TRUE(rig.create());

    const std::uint8_t* pairs = nullptr;
    int count = 0;
    EXPECT_EQ(ctl.GetChannelPairs(&pairs, &count), pairs);
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::vector<int>(pairs, pairs + 18),
              (std::vector<int>{0, 1, 1, 2, 3, 1, 4, 5, 1, 6, 7, 1, 8, 9, 1, 10, 11, 1}));
    const char longer[] = {5, 4, 0, 1, 0, 1, 2, 2, 1, 3, 3, 1, 4, 4, 1, 9, 9, 1, 7, 7, 7};
    EXPECT_EQ(ctl.SetChannelPairs(longer, 7), 0); // cut at 6 entries
    EXPECT_EQ(std::vector<int>(pairs, pairs + 18),
              (std::vector<int>{5, 4, 0, 1, 0, 1, 2, 2, 1, 3, 3, 1, 4, 4, 1, 9, 9, 1}));
    EXPECT_EQ(ctl.SetChannelPairs(nullptr, 1), 10);

    rig.takeEvents();
    EXPECT_EQ(ctl.SetExtRatios(nullptr, 6), 10);
    const double ratios[] = {2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ctl.SetExtRatios(ratios, 8), 0);
    EXPECT_EQ(rig.device.Record()->get(qwinfo::ext_ratio).toVector(),
              (std::vector<double>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(rig.takeEvents(), (std::vector<int>{3}));

    char text[8];
    int length = 8;
    EXPECT_EQ(ctl.GetVersion(nullptr, &length), 12);
    length = 0;
    EXPECT_EQ(ctl.GetVersion(text, &length), 12);

    Utility::MemBuffer memory;
    Utility::MemBuffer* buffer = &memory;
    EXPECT_EQ(rig.device.GetInfoData(7, &buffer, 0), 9);
    EXPECT_EQ(rig.device.GetInfoData(0, nullptr, 0), 10);
    ASSERT_EQ(rig.device.GetInfoData(0, &buffer, 0), 0);
    ASSERT_EQ(memory.GetSize(), 4u);
    EXPECT_EQ(*static_cast<const uint8_t*>(memory.GetBuffer()), 6);
    ASSERT_EQ(rig.device.GetInfoData(3, &buffer, 0), 0);
    // The 320 bytes of the mathematics section, then its twelve per-element arrays for the six elements:
    // vt, ct, sf, ext_ratio and four more of 8 bytes, ug, ig and one more of 4, one of 1 byte.
    EXPECT_EQ(memory.GetSize(), 320u + 6u * (8 * 8 + 3 * 4 + 1));

    IRecordSet* set = reinterpret_cast<IRecordSet*>(&memory);
    // A folder that cannot be read gives 1 and no set.
    EXPECT_EQ(rig.device.OpenRecordFile(L"/tmp/none.rec", &set), 1);
    EXPECT_EQ(set, nullptr);
    {
        // A recording at 1 MHz of elements 0 and 1: records of 10000 values, the calculator's header and
        // extended records in the frame.
        char tmpl[] = "/tmp/mxrdev-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const std::string folder = tmpl;
        const std::string cmd = "/usr/bin/python3 '" MXR_FIXTURE_WRITER "' '" + folder +
                                "' MXR900.mxs 1000000 65536 0:u0.db:0.01:ramp150000 1:i0.db:0.001:ramp150000 "
                                "2:u1.db:0.01:ramp150000 3:i1.db:0.001:ramp150000";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const std::string meta = folder + "/MXR900.mxs";
        ASSERT_EQ(rig.device.OpenRecordFile(std::wstring(meta.begin(), meta.end()).c_str(), &set), 0);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetRecordCount(), 2u);
        EXPECT_EQ(set->GetVersion(), 1u);
        EXPECT_EQ(rig.device.Calculator()->SamplingRate(), 1000000.0);
        const QW_FRAME* frame = set->ReadCurrentFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_NE(frame->hdr, nullptr);
        EXPECT_NE(frame->ex, nullptr);
        EXPECT_EQ(frame->frame_number, 0u);
        set->Release();
        set = nullptr;
        std::filesystem::remove_all(folder);
    }

    // A recording's information with the same element count is adopted; another count is not.
    QwInfo recorded = *QwInfo::Create(6, 3);
    recorded.set(qwinfo::update_rate, 250u);
    EXPECT_EQ(rig.device.UpdateMxrDeviceInfo(&recorded), 1);
    EXPECT_EQ(rig.device.GetUpdateRate(), 250);
    EXPECT_EQ(rig.takeEvents(), (std::vector<int>{2, 3, 4, 5}));
    QwInfo four = *QwInfo::Create(4, 2);
    EXPECT_EQ(rig.device.UpdateMxrDeviceInfo(&four), 0);
    EXPECT_EQ(rig.device.UpdateMxrDeviceInfo(nullptr), 0);
    EXPECT_TRUE(rig.takeEvents().empty());
    EXPECT_EQ(rig.device.Record()->channel(), 6u);
}

namespace {

// A recording's information as the record set hands it over: every element on, a compute mode, the
// integration running, and the update period of its records.
QwInfo RecordingInfo(uint32_t updateRateMs)
{
    QwInfo info = *QwInfo::Create(6, 3);
    for (uint32_t e = 0; e < 6; ++e)
        info.set(qwinfo::card_exist, e, int8_t{1});
    info.set(qwinfo::meas_mode, uint8_t{0});
    info.set(qwinfo::integ_flag, int8_t{2});
    info.set(qwinfo::update_rate, updateRateMs);
    return info;
}

// One update for the device's calculator, in the order the record set feeds it.
void Feed(MXRDataCalculator& calc, const std::vector<std::vector<double>>& u,
          const std::vector<std::vector<double>>& i)
{
    std::vector<const double*> uPtr, iPtr;
    for (size_t e = 0; e < u.size(); ++e) {
        uPtr.push_back(u[e].data());
        iPtr.push_back(i[e].data());
    }
    const auto n = static_cast<uint32_t>(u.front().size());
    if (!calc.HasSampleStore())
        calc.AllocSampleBuffers();
    calc.SetSamples(uPtr, iPtr, n);
    calc.PushSamples(uPtr, iPtr, n);
    calc.Compute();
    calc.FillHeader();
}

} // namespace

// The simulated recorder's signal, one 20 ms update of every element, over the device's own link; and the
// average powers it carries, as plain means of the sample products.
TEST(MXRDeviceTest, ARecordingsUpdatePeriodReachesTheCalculatorAndTheApplicationHearsOfIt)
{
    Watchdog watchdog(120s, "the recorder's recording information test");
    Rig rig(L"MXR900");
    MessageLog application;
    rig.host.application = &application;
    ASSERT_TRUE(rig.sim->started());
    ASSERT_TRUE(rig.create());
    ASSERT_TRUE(rig.device.Connect(L"panel"));

    constexpr uint32_t kPeriodMs = 20;
    constexpr uint32_t n = 4000; // 20 ms at 200000 samples per second
    std::vector<std::vector<double>> u(6), i(6);
    std::vector<double> mean(6), meanPositive(6), meanNegative(6);
    for (uint32_t e = 0; e < 6; ++e) {
        std::string reply;
        ASSERT_EQ(rig.device.Comm()->GetResponse(
                      ":simulator:samples? " + std::to_string(e) + ",0," + std::to_string(n), reply, true),
                  0);
        std::stringstream values(reply);
        std::string field;
        for (uint32_t k = 0; std::getline(values, field, ','); ++k)
            (k % 2 == 0 ? u[e] : i[e]).push_back(std::strtod(field.c_str(), nullptr));
        ASSERT_EQ(u[e].size(), n);
        ASSERT_EQ(i[e].size(), n);
        for (uint32_t k = 0; k < n; ++k) {
            const double p = u[e][k] * i[e][k];
            mean[e] += p / n;
            (p > 0 ? meanPositive[e] : meanNegative[e]) += p / n;
        }
    }

    const QwInfo recorded = RecordingInfo(kPeriodMs);
    rig.takeEvents();
    ASSERT_EQ(rig.device.UpdateMxrDeviceInfo(&recorded), 1);
    EXPECT_EQ(rig.takeEvents(), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(application.Count(&rig.device), 1);

    MXRDataCalculator& calc = *rig.device.Calculator();
    for (int update = 0; update < 3; ++update)
        Feed(calc, u, i);
    EXPECT_EQ(calc.UpdateCount(), 3);
    for (uint32_t e = 0; e < 6; ++e) {
        SCOPED_TRACE(e);
        const QwIntegChannel in = *calc.DataEx().get(qwdataex::integ_channel, e);
        EXPECT_NEAR(in.p_dc, mean[e], 1e-9 * std::fabs(mean[e]));
        EXPECT_NEAR(in.p_dc_f, meanPositive[e], 1e-9 * meanPositive[e]);
        EXPECT_NEAR(in.p_dc_n, meanNegative[e], -1e-9 * meanNegative[e]);
        EXPECT_GT(in.p_dc, 100.0); // a load of some hundred watts, not the "not a number" value
        EXPECT_LT(in.p_dc, 10000.0);
    }
    EXPECT_TRUE(rig.device.Close(true));
}

// The integration dialog's settings through the controller: the integration ends at the first update
// whose end reaches the integration time, counted in the recording's update periods.
TEST(MXRDeviceTest, TheIntegrationSettingsEndTheIntegrationAfterTheirTime)
{
    Rig rig(L"MXR900");
    ASSERT_TRUE(rig.create());
    MXRDevController& ctl = rig.device.Controller();
    MXRDataCalculator& calc = *rig.device.Calculator();

    int mode = -1, hours = -1, minutes = -1, seconds = -1;
    ASSERT_EQ(ctl.GetIntegration(&mode, &hours, &minutes, &seconds), 0);
    EXPECT_EQ(std::vector<int>({mode, hours, minutes, seconds}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(ctl.GetIntegration(&mode, nullptr, &minutes, &seconds), 12);

    struct Case {
        int mode, hours, minutes, seconds;
        uint32_t periodMs;
        int32_t updates; // the update count at which the integration ends
    };
    const Case cases[] = {
        {1, 0, 0, 1, 20, 50},         {0, 0, 0, 1, 300, 4}, // 1200 ms covers the second
        {0, 23, 59, 59, 1000, 86399}, {1, 0, 2, 0, 40, 3000}, {0, 0, 0, 0, 20, 0}, // no time: no end
        {0, 0, 0, 5, 0, 0}, // no period yet: the end cannot be counted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hours) + ":" + std::to_string(c.minutes) + ":" +
                     std::to_string(c.seconds) + " over " + std::to_string(c.periodMs) + " ms");
        // The settings and the recording may come in either order.
        const QwInfo recorded = RecordingInfo(c.periodMs);
        ASSERT_EQ(ctl.SetIntegration(c.mode, c.hours, c.minutes, c.seconds), 0);
        ASSERT_EQ(rig.device.UpdateMxrDeviceInfo(&recorded), 1);
        EXPECT_EQ(calc.Integration().limit, c.updates);
        EXPECT_EQ(calc.Integration().mode, c.mode);
        EXPECT_EQ(calc.Integration().periodMs, c.periodMs);
        ASSERT_EQ(ctl.SetIntegration(0, 0, 0, 0), 0);
        ASSERT_EQ(rig.device.UpdateMxrDeviceInfo(&recorded), 1);
        ASSERT_EQ(ctl.SetIntegration(c.mode, c.hours, c.minutes, c.seconds), 0);
        EXPECT_EQ(calc.Integration().limit, c.updates);
        EXPECT_EQ(calc.Integration().mode, c.mode);
    }

    // Values the dialog never gives are refused and change nothing.
    ASSERT_EQ(ctl.SetIntegration(1, 0, 0, 1), 0);
    for (const auto& bad : std::vector<std::vector<int>>{
             {2, 0, 0, 1}, {-1, 0, 0, 1}, {0, 24, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 60}, {0, -1, 0, 0}}) {
        EXPECT_EQ(ctl.SetIntegration(bad[0], bad[1], bad[2], bad[3]), 10);
    }
    ASSERT_EQ(ctl.GetIntegration(&mode, &hours, &minutes, &seconds), 0);
    EXPECT_EQ(std::vector<int>({mode, hours, minutes, seconds}), (std::vector<int>{1, 0, 0, 1}));

    // Repeating for 1 s over 250 ms updates: the fourth update ends the integration and starts it again.
    const QwInfo recorded = RecordingInfo(250);
    ASSERT_EQ(rig.device.UpdateMxrDeviceInfo(&recorded), 1);
    const std::vector<std::vector<double>> u(6, std::vector<double>(50, 10.0)),
        i(6, std::vector<double>(50, 2.0));
    for (int update = 1; update <= 3; ++update)
        Feed(calc, u, i);
    EXPECT_EQ(calc.UpdateCount(), 3);
    EXPECT_GT(calc.DataEx().get(qwdataex::integ_channel, 0)->wp, 0.0);
    Feed(calc, u, i);
    EXPECT_EQ(calc.UpdateCount(), 0);
    EXPECT_EQ(calc.DataEx().get(qwdataex::integ_channel, 0)->wp, 0.0);
    EXPECT_FALSE(calc.IsFinished());
    EXPECT_TRUE(rig.device.Close(true));
}

TEST(MXRDeviceTest, DisplaysSeeTheRecordAndAreHiddenOnClose)
{
    Rig rig(L"MXR900");
    ASSERT_TRUE(rig.create());
    FakeDisplay accepting(true), declining(false);
    rig.device.AddDisplay(&accepting);
    rig.device.AddDisplay(&declining);
    EXPECT_EQ(rig.device.DisplayCount(), 1u);
    EXPECT_EQ(accepting.attached, rig.device.Record());
    EXPECT_EQ(accepting.shown, rig.device.Record());
    EXPECT_EQ(declining.shown, nullptr);
    EXPECT_TRUE(rig.device.Close(true));
    EXPECT_EQ(accepting.hidden, 1);
    EXPECT_EQ(declining.hidden, 0);
    EXPECT_EQ(rig.device.DisplayCount(), 0u);
    EXPECT_EQ(rig.host.Detached().size(), 1u); // the property panel lets go of the device
}

// The record set hands over a recording's information on its own thread while displays read the record
// through the pointer they got at attach, without a lock: the record changes in place, its bytes stay
// where they were, and the texts a display found in it stay readable after the next recording's
// information came (each recording's record is gone once it was handed over, as the record set's is).
TEST(MXRDeviceTest, ARecordingsInformationIsAdoptedInPlace)
{
    Rig rig(L"MXR900");
    ASSERT_TRUE(rig.create());
    FakeDisplay display(true);
    rig.device.AddDisplay(&display);
    const QwInfo* record = display.attached;
    ASSERT_EQ(record, rig.device.Record());
    const std::uint8_t* bytes = record->bytes().data();
    const uint64_t size = record->size();
    auto adopt = [&](const char* name, uint32_t rate) {
        QwInfo recording = RecordingInfo(rate);
        recording.setText(qwinfo::device_name, name);
        return rig.device.UpdateMxrDeviceInfo(&recording);
    };
    ASSERT_EQ(adopt("recording A", 20), 1);
    const QwInfo::StringTable& seen = record->strings();
    ASSERT_EQ(adopt("recording B", 40), 1);
    EXPECT_EQ(record->bytes().data(), bytes);
    EXPECT_EQ(record->size(), size);
    EXPECT_EQ(record->get(qwinfo::update_rate), 40u);
    EXPECT_EQ(record->text(qwinfo::device_name), "recording B");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "recording A"), seen.end());
    EXPECT_EQ(rig.device.Calculator()->Integration().periodMs, 40);
    EXPECT_TRUE(rig.device.Close(true));
}

TEST(MXRDeviceTest, TheDeviceListCreatesAStoredRecorderThroughTheFactory)
{
    compat::winmsg::HeadlessUser user;
    TestHost host;
    const std::string path = DeviceManager::DefaultFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n"
                           "<dev type=\"MXR900\" name=\"recorder\" id=\"Name1\" senvenChannel=\"0\" "
                           "comtype=\"0\" ETHERNET_IP=\"127.0.1.210\" ETHERNET_PORT=\"5025\" "
                           "GPIB_BoardIndex=\"0\" GPIB_PrimaryAddr=\"0\" GPIB_SecondAddr=\"0\" "
                           "GPIB_TimeOut=\"0\" GPIB_Eot=\"0\" GPIB_Eos=\"0\" RS232_comNum=\"1\" "
                           "RS232_baudRate=\"9600\" RS232_byteSize=\"8\" RS232_parity=\"0\" "
                           "RS232_stopBits=\"1\" RS232_ctrl=\"0\" USB_claimInterfaceNum=\"0\" "
                           "USB_vendorID=\"0\" USB_productID=\"0\" />\n</devices>\n";
    DeviceManager list(path, &host, L"/opt/orvix");
    list.RegisterModel(L"MXR900", MakeMXRDevice);
    list.LoadDeviceList();
    std::unique_ptr<IDevice> stored(list.NextStoredDevice());
    ASSERT_NE(stored, nullptr);
    auto* recorder = dynamic_cast<MXRDevice*>(stored.get());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->GetName(), L"recorder");
    ASSERT_NE(recorder->Record(), nullptr);
    EXPECT_EQ(recorder->Record()->channel(), 6u);
    EXPECT_NE(recorder->Comm(), nullptr);
    EXPECT_TRUE(stored->Close(true));
}

// A controller call from a thread other than the user interface's (a download's) loses the link, and its
// disconnect step is still under way (held here at its first status text) while the panel disconnects and
// connects again: what is left of that step ends the old link, never the new one.
TEST(MXRDeviceTest, AnOldLinksFailedCallLeavesTheNextConnectionStanding)
{
    Watchdog watchdog(120s, "old link");
    Rig rig(L"MXR900", {"--fault", "kind=drop,target=mxr.trigger.mode"});
    ASSERT_TRUE(rig.sim->started());
    devtest::HeldDisconnectStep hold(rig.host);
    ASSERT_TRUE(rig.create());
    ASSERT_TRUE(rig.device.Connect(L"panel"));
    rig.takeEvents();
    int lost = 0;
    std::thread caller([&] {
        int mode = -1;
        lost = rig.device.Controller().GetTriggerMode(&mode);
    });
    ASSERT_TRUE(hold.WaitHeld(30s));
    EXPECT_TRUE(rig.device.Disconnect(L"panel"));
    ASSERT_TRUE(rig.device.Connect(L"panel"));
    hold.Release();
    compat::winmsg::JoinServingSends([&] { caller.join(); });
    EXPECT_EQ(lost, 11);

    EXPECT_TRUE(rig.device.IsConnected());
    int mode = -1;
    EXPECT_EQ(rig.device.Controller().GetTriggerMode(&mode), 0) << "the new link was closed";
    EXPECT_NE(mode, -1);
    EXPECT_TRUE(rig.device.IsConnected());
    const std::vector<int> events = rig.takeEvents();
    // Listeners take the disconnected event as the device's end: the old link's end, come after the new
    // connection, is not announced.
    EXPECT_EQ(std::count(events.begin(), events.end(), 8), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), 7), 1);
    EXPECT_TRUE(rig.device.Close(true));
}
