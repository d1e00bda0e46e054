// The data-recorder device and its controller over the real stack against the simulator program playing
// the recorder: a device connects only to a 6-element recorder, the connection failures with their texts,
// the controller's settings on the link, its local operations and the disconnect on a lost link.
#include "app/device/DeviceManager.h"
#include "app/device/MXRDevice.h"
#include "app/device/tests/TestHost.h"
#include "app/scpi/MXRDataCalculator.h"
#include "app/scpi/MXRScpiComm.h"
#include "base/MemBuffer.h"
#include "tests/support/SimProcess.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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
    EXPECT_EQ(memory.GetSize(), 320u);

    IRecordSet* set = reinterpret_cast<IRecordSet*>(&memory);
    EXPECT_EQ(rig.device.OpenRecordFile(L"/tmp/none.rec", &set), MXRDevice::kNoRecordSet);
    EXPECT_EQ(set, nullptr);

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

TEST(MXRDeviceTest, TheDeviceListCreatesAStoredRecorderThroughTheFactory)
{
    compat::winmsg::HeadlessUser user;
    TestHost host;
    const std::string path = DeviceManager::DefaultFilePath();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<devices>\n"
                           "<dev type=\"MXR900\" name=\"recorder\" id=\"Name1\" senvenChannel=\"0\" "
                           "comtype=\"0\" ETHERNET_IP=\"127.0.0.2\" ETHERNET_PORT=\"5025\" "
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
