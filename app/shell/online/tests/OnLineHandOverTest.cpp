// The hand-over of online frames from the devices' threads to the user-interface thread, driven by the
// test itself: two stand-in devices whose records the test delivers, so every step is in the test's hands.
#include "app/sdk/tests/StubDevice.h"
#include "app/shell/online/COnLineTestingDlg.h"
#include "base/ManualResetEvent.h"
#include "base/records/QwDataEx.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <mutex>
#include <thread>

using namespace online;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("OnLineHandOverTests"));

// An Ethernet analyser that connects and starts at once and measures nothing by itself.
class StandInDevice final : public sdktest::StubDevice {
public:
    explicit StandInDevice(std::wstring name) : m_name(std::move(name)) {}
    std::wstring GetId() override { return m_name; }
    std::wstring GetName() override { return m_name; }
    bool Connect(const std::wstring&) override { return true; }
    bool StartView(const std::wstring&, int, bool) override { return true; }
    bool StopView(const std::wstring&, int) override { return true; }
    bool Disconnect(const std::wstring&) override { return true; }
    bool IsConnected() override { return true; }
    std::string Subscribe(DevEvent, std::function<void(void*)>) override { return "1"; }

private:
    std::wstring m_name;
};

struct Rig {
    Rig()
        : a(L"A QW-IP 127.0.1.186"), b(L"B QW-IP 127.0.1.187"),
          dlg(OnLineHost{[this] {
                             return std::vector<IDevice*>{&a, &b};
                         },
                         {}})
    {
        dlg.NotifyDeviceListChanged();
        dlg.findChild<QComboBox*>("1020")->setCurrentIndex(1);
        dlg.OnConnectButton();
        dlg.StartTest();
    }
    // Delivers one record of a device, as its acquisition thread does.
    void Deliver(StandInDevice& device) { dlg.OnDeviceRecord(device.GetName(), &record); }
    static void RunEvents()
    {
        for (int k = 0; k < 3; ++k)
            QApplication::processEvents(QEventLoop::AllEvents);
    }

    StandInDevice a, b;
    QW_DATA_EX record;
    COnLineTestingDlg dlg;
};

} // namespace

TEST(OnLineHandOver, OneUpdateOfEachDeviceMakesOneFrame)
{
    Rig rig;
    ASSERT_TRUE(rig.dlg.IsRunning());
    rig.Deliver(rig.a);
    rig.Deliver(rig.a); // the surplus update of a device whose half is in is ignored
    Rig::RunEvents();
    EXPECT_EQ(rig.dlg.FramesShown(), 0);
    rig.Deliver(rig.b);
    Rig::RunEvents();
    EXPECT_EQ(rig.dlg.FramesShown(), 1);
    rig.Deliver(rig.b);
    rig.Deliver(rig.a);
    Rig::RunEvents();
    EXPECT_EQ(rig.dlg.FramesShown(), 2);
}

TEST(OnLineHandOver, AFrameOfAnEarlierRunIsNeitherShownNorStoredInTheNext)
{
    Rig rig;
    // Both halves are in and the frame is on its way to the user-interface thread when the test is
    // stopped and started again before that thread gets to it.
    rig.Deliver(rig.a);
    rig.Deliver(rig.b);
    rig.dlg.StopTest();
    rig.dlg.StartTest();
    ASSERT_TRUE(rig.dlg.IsRunning());
    // The new run's first half is in.
    rig.Deliver(rig.a);
    Rig::RunEvents();
    EXPECT_EQ(rig.dlg.FramesShown(), 0);
    // The old frame did not free the new run's halves: device 1's next update is still ignored and
    // device 2's completes the frame.
    rig.Deliver(rig.b);
    Rig::RunEvents();
    EXPECT_EQ(rig.dlg.FramesShown(), 1);
}

TEST(OnLineHandOver, AFrameIsHandedOverOnlyOnceBothHalvesAreWritten)
{
    Rig rig;
    // Device 1's thread is held inside the writing of its half while device 2's update comes in whole.
    Utility::ManualResetEvent inFill(false), release(false);
    rig.dlg.SetFillHook([&](int d) {
        if (d == 0) {
            inFill.Set();
            release.Wait(100000);
        }
    });
    std::thread device1([&] { rig.Deliver(rig.a); });
    ASSERT_TRUE(inFill.Wait(100000));
    rig.Deliver(rig.b);
    Rig::RunEvents();
    EXPECT_EQ(rig.dlg.FramesShown(), 0) << "a frame was handed over with device 1's half still being written";
    release.Set();
    device1.join();
    Rig::RunEvents();
    EXPECT_EQ(rig.dlg.FramesShown(), 1);
    rig.dlg.StopTest();
    rig.dlg.SetFillHook({});
}
