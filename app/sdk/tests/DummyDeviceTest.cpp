// A device, a display and a record set as another library would write them against the SDK headers only.
#include "app/sdk/DeviceEntry.h"
#include "app/sdk/IAllocator.h"
#include "app/sdk/IBase.h"
#include "app/sdk/IComponent.h"
#include "app/sdk/IDevice.h"
#include "app/sdk/IDisplay.h"
#include "app/sdk/IRecordSet.h"
#include "base/ReleasePtr.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#ifdef QT_VERSION
#error "the SDK must not pull in Qt"
#endif

namespace {

// A live view with two interface parts besides IBase: each QueryInterface answer is the pointer of the
// asked part, which the caller uses without a cast.
class DummyView final : public IQwDisplay, public IQw750Display {
public:
    // Answers only for IID_DISPLAY. Even IID_SELF gets false and a null pointer, so a device can
    // reach this view solely as a display.
    bool QueryInterface(int id, void** out) override
    {
        void* part = nullptr;
        // The cast has to come before the conversion to void*. The two interface bases lie at
        // different addresses inside the object, and the caller reads the void* back as an
        // IQwDisplay without adjusting it.
        if (id == IID_DISPLAY)
            part = static_cast<IQwDisplay*>(this);
        // A null out turns the call into a pure question. Otherwise out is written on refusal too,
        // so the caller never keeps a stale pointer.
        if (out)
            *out = part;
        return part != nullptr;
    }
    // Logs the call before answering, so a declined attach still shows up in calls. The answer is
    // whatever the test put in accept.
    int Attach(const void* host, QwInfo* info) override
    {
        calls.push_back("attach");
        hostTable = host;
        attachedInfo = info;
        return accept;
    }
    void Show(QwInfo*) override { calls.push_back("show"); }
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override
    {
        calls.push_back("data");
    }
    void Hide() override { calls.push_back("hide"); }
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}
    // The QW750 overloads log nothing and decline, so a call that went to the wrong part would be
    // missing from calls. Hide, OnKey and OnChange have the same signature in both interfaces, so
    // the single overrides above serve both parts.
    int Attach(const void*, IQwInfo*) override { return 0; }
    void Show(IQwInfo*) override {}
    void OnData(const void*, int) override {}

    // Non-zero accepts; a test sets 0 before AddDisplay to play a view that declines.
    int accept = 1;
    const void* hostTable = nullptr;
    QwInfo* attachedInfo = nullptr;
    std::vector<std::string> calls;
};

// An object that answers nothing but itself.
class PlainObject final : public IBase {
public:
    bool QueryInterface(int id, void** out) override
    {
        if (out)
            *out = id == IID_SELF ? this : nullptr;
        return id == IID_SELF;
    }
};

// Lives as a member of DummyDevice, so a pointer obtained through IID_DEV_CONTROLLER is valid only
// as long as the device.
class DummyController final : public IDevController {
public:
    bool QueryInterface(int, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    // Checks the buffer before the first write, so a refused call (result 1) leaves the caller's
    // bytes untouched. Success writes exactly three bytes, whatever larger length is passed.
    int GetElementInstalledList(std::uint8_t* buffer, int length) override
    {
        if (!buffer || length < 3)
            return 1;
        buffer[0] = 1;
        buffer[1] = 0;
        buffer[2] = 1;
        return 0;
    }
    int GetSystemVersionCardMotor(char* motor) override
    {
        *motor = '0';
        return 0;
    }
};

// Must be created with new, because Release deletes the object. The private destructor keeps stack
// objects and a direct delete from compiling.
class DummyRecordSet final : public IRecordSet {
public:
    explicit DummyRecordSet(int* releases) : m_releases(releases) {}
    std::uint32_t GetRecordCount() override { return 3; }
    std::uint32_t GetCurrentIndex() override { return m_index; }
    int SetCurrentIndex(std::uint32_t index) override
    {
        if (index >= GetRecordCount())
            return 0;
        m_index = index;
        return 1;
    }
    int MoveNext() override
    {
        // With three records the cursor goes 0, 1, 2 and back to 0: from 2, (2 + 1) % 3 is 0.
        m_index = (m_index + 1) % GetRecordCount();
        return 1;
    }
    QW_FRAME* ReadCurrentFrame() override { return nullptr; }
    void Release() override
    {
        // The counter belongs to the creator and must outlive the set. It is raised before the
        // delete because m_releases is itself a member of the object being destroyed.
        ++*m_releases;
        delete this;
    }
    std::uint32_t GetVersion() override { return kRecordVersionIndexed; }
    int ReadHeader() override { return 0; }

private:
    ~DummyRecordSet() override = default;
    int* m_releases;
    std::uint32_t m_index = 0;
};

// The display-list behaviour every analyser device shares, enough to show the contract of AddDisplay.
class DummyDevice final : public IDevice {
public:
    // The controller is a separate member object, not a base of the device, so its address can be
    // had only through this query and not by casting the device pointer.
    bool QueryInterface(int id, void** out) override
    {
        void* part = nullptr;
        if (id == IID_SELF)
            part = static_cast<IDevice*>(this);
        else if (id == IID_DEV_CONTROLLER)
            part = static_cast<IDevController*>(&m_controller);
        if (out)
            *out = part;
        return part != nullptr;
    }
    bool Create(const DeviceCreateInfo*) override { return true; }
    std::wstring GetModel() override { return L"QW760"; }
    std::wstring GetId() override { return L"dev-1"; }
    void SetName(const std::wstring& name) override { m_name = name; }
    std::wstring GetName() override { return m_name; }
    void SetConnectInfo(const std::wstring&, int, const TCP_PARAM&, const GPIB_PARAM&, const RS232_PARAM&,
                        const USB_PARAM&) override
    {
    }
    void GetConnectInfo(std::wstring&, int&, TCP_PARAM&, GPIB_PARAM&, RS232_PARAM&, USB_PARAM&) override {}
    void SetIpAddress(const std::wstring&) override {}
    std::wstring GetIpAddress() override { return L"127.0.0.1"; }
    bool Connect(const std::wstring&) override { return false; }
    bool StartView(const std::wstring&, int, bool) override { return false; }
    bool StopView(const std::wstring&, int) override { return true; }
    bool Disconnect(const std::wstring&) override { return true; }
    bool IsConnected() override { return false; }
    int GetState() override { return 0; }
    bool SetState(int) override { return false; }
    // Each call allocates a new set that the caller owns and gives back through Release, which
    // raises recordSetReleases of this device.
    int OpenRecordFile(const wchar_t*, IRecordSet** out) override
    {
        *out = new DummyRecordSet(&recordSetReleases);
        return 0;
    }
    int Reserved19() override { return 0; }
    void Reserved20() override {}
    int GetInfoData(int, Utility::MemBuffer**, int) override { return 9; }
    int GetInfoDataEx(int, Utility::MemBuffer**, int) override { return 9; }
    void AddDisplay(IBase* view) override
    {
        auto* display = sdk::QueryAs<IQwDisplay>(view, IID_DISPLAY);
        if (!display)
            return;
        // The lock is held across Attach and Show, and std::mutex is not recursive: a view must
        // not call AddDisplay, Feed or Close from inside those two calls.
        std::scoped_lock lock(m_displayLock);
        // The display joins the list only after it accepts, so Feed and Close never reach one that
        // declined. The list holds plain pointers without ownership; the view has to stay alive
        // until Close empties the list.
        if (display->Attach(&m_hostTable, nullptr)) {
            display->Show(nullptr);
            m_displays.push_back(display);
        }
    }
    void AddAnalysis(IBase* analysis) override
    {
        if (analysis)
            m_analyses.push_back(analysis);
    }
    bool Close(bool) override
    {
        std::scoped_lock lock(m_displayLock);
        for (auto* d : m_displays)
            d->Hide();
        m_displays.clear();
        return true;
    }
    std::string Subscribe(DevEvent, std::function<void(void*)>) override { return "sub-1"; }
    int Unsubscribe(const std::string& id) override { return id == "sub-1" ? 0 : 1; }
    void SetDataCallback(std::function<void(const std::wstring&, void*)>) override {}

    // Copies the list under the lock and delivers after releasing it, so a view may call back into
    // the device from OnData. The records are null with length 0, which suits only views that
    // don't read them.
    void Feed()
    {
        std::vector<IQwDisplay*> copy;
        {
            std::scoped_lock lock(m_displayLock);
            copy = m_displays;
        }
        for (auto* d : copy)
            d->OnData(nullptr, nullptr, nullptr, 0, 0, 0);
    }
    std::size_t DisplayCount() const { return m_displays.size(); }

    int recordSetReleases = 0;

private:
    std::wstring m_name = L"QW760-1";
    DummyController m_controller;
    int m_hostTable = 0;
    std::mutex m_displayLock;
    std::vector<IQwDisplay*> m_displays;
    std::vector<IBase*> m_analyses;
};

} // namespace

TEST(SdkInterfaces, QueryInterfaceFollowsTheRulesOfEveryObject)
{
    DummyDevice device;
    // Starts non-null so that the check below proves the refused query cleared it, rather than
    // finding a null that was there before.
    void* p = &device;
    EXPECT_FALSE(device.QueryInterface(8, &p)); // 8 names no interface
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(device.QueryInterface(IID_SELF, nullptr)); // only asks
    EXPECT_TRUE(sdk::Supports(&device, IID_DEV_CONTROLLER));
    EXPECT_FALSE(sdk::Supports(nullptr, IID_SELF));
    EXPECT_EQ(sdk::QueryAs<IDevice>(&device, IID_SELF), &device);

    auto* controller = sdk::QueryAs<IDevController>(&device, IID_DEV_CONTROLLER);
    ASSERT_NE(controller, nullptr);
    // The 9s mark untouched bytes: after the refused call with length 2 the first one must still
    // be 9, and after the call with length 3 the last one is 1.
    std::uint8_t installed[3] = {9, 9, 9};
    EXPECT_EQ(controller->GetElementInstalledList(installed, 2), 1);
    EXPECT_EQ(installed[0], 9);
    EXPECT_EQ(controller->GetElementInstalledList(installed, 3), 0);
    EXPECT_EQ(installed[2], 1);
}

TEST(SdkInterfaces, DeviceAttachesShowsFeedsAndHidesADisplayThroughItsInterfaceId)
{
    DummyDevice device;
    DummyView view;
    PlainObject plain;
    device.AddDisplay(&plain); // no display interface: ignored
    // Handed over through its other part: the answer is still the display part, adjusted by the object.
    device.AddDisplay(static_cast<IQw750Display*>(&view));
    ASSERT_EQ(device.DisplayCount(), 1u);
    EXPECT_NE(view.hostTable, nullptr);
    device.Feed();
    device.Close(true);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"attach", "show", "data", "hide"}));

    // A declined display is logged with attach alone: no show follows and the list stays empty.
    DummyView declining;
    declining.accept = 0;
    device.AddDisplay(static_cast<IQwDisplay*>(&declining));
    EXPECT_EQ(device.DisplayCount(), 0u);
    EXPECT_EQ(declining.calls, std::vector<std::string>{"attach"});
}

// The inner block ends the holder's life before the counter is read, so exactly one release must
// have happened by then. Inside it, index 3 is refused because the set has three records, and
// MoveNext from 2 wraps to 0.
TEST(SdkInterfaces, ReleasePtrGivesARecordSetBackExactlyOnce)
{
    DummyDevice device;
    IDevice& asDevice = device;
    {
        IRecordSet* raw = nullptr;
        ASSERT_EQ(asDevice.OpenRecordFile(L"/data/r1.qwd", &raw), 0);
        Utility::ReleasePtr<IRecordSet> set(raw);
        EXPECT_EQ(set->SetCurrentIndex(3), 0);
        set->SetCurrentIndex(2);
        set->MoveNext();
        EXPECT_EQ(set->GetCurrentIndex(), 0u);
        EXPECT_EQ(set->GetVersion(), 0xDFADFADFu);
    }
    EXPECT_EQ(device.recordSetReleases, 1);
    Utility::ReleasePtr<IRecordSet> empty; // an empty holder releases nothing
}

// The entry is declared without an initialiser, so the zeros have to come from the type itself and
// not from the way the test creates it.
TEST(SdkInterfaces, DeviceEntryStartsZeroed)
{
    DeviceEntry entry;
    EXPECT_EQ(entry.comtype, 0);
    EXPECT_EQ(entry.ip[15], 0);
    EXPECT_TRUE(entry.name.empty());
}
