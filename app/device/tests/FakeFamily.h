#pragma once

// A device family of the tests: connects when told to, reads updates from a script (or builds one frame per
// read), and keeps an analyser-style display list. Everything else is DeviceBase's.

#include "app/device/DeviceBase.h"
#include "app/device/DisplayList.h"
#include "app/sdk/IDisplay.h"
#include "app/sdk/LiveFrame.h"
#include "compat/winmsg/WinMsg.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace devtest {

class FakeDevice : public DeviceBase {
public:
    ~FakeDevice() override
    {
        if (!IsClosing())
            Close(true);
    }

    bool Create(const DeviceCreateInfo* info) override { return createSucceeds && DeviceBase::Create(info); }
    bool StartView(const std::wstring& view, int mode, bool startReading) override
    {
        if (IsClosing() || !IsConnected() || ApplyMode(mode) != 0)
            return false;
        Views()[view] = mode;
        if (startReading)
            StartReading();
        return true;
    }
    int OpenRecordFile(const wchar_t*, IRecordSet**) override { return 3; }
    int GetInfoData(int, Utility::MemBuffer**, int) override { return 9; }
    void AddDisplay(IBase* view) override
    {
        displays.Add(sdk::QueryAs<IQwDisplay>(view, IID_DISPLAY), [](IQwDisplay* display) {
            if (!display->Attach(nullptr, nullptr))
                return false;
            display->Show(nullptr);
            return true;
        });
    }

    int GetUpdateRate() override { return 100; }
    bool ReadDeviceSettings() override { return true; }
    void ExecuteConnect() override
    {
        if (connectStep)
            connectStep();
        if (IsConnected())
            return;
        ++connectAttempts;
        if (throwOnConnect)
            throw std::runtime_error("the fake instrument fails");
        if (connectSucceeds) {
            ConnectSucceeded();
        } else {
            PostStatus(L"connecting failed");
            CloseConnection();
        }
    }
    void CloseConnection() override { ++linkCloses; }
    int UpdatePollInterval() override
    {
        if (pollStep)
            pollStep();
        SetPollInterval(pollMs);
        return pollMs;
    }
    bool ReadFrame() override
    {
        const int n = ++reads;
        compat::winmsg::WakeWaiters();
        bool result = true;
        if (readScript)
            result = readScript(n);
        else
            RunOnLink([this] {
                DeliverFrame();
                return 0;
            });
        compat::winmsg::WakeWaiters();
        return result;
    }
    int ApplyMode(int) override { return 0; }

    // One update: a frame built once and handed to every display.
    void DeliverFrame()
    {
        auto samples = QW_DATA::Create(2, 4);
        auto frame = QwLiveFrame::Make(QW_DATA_HDR::Create(2), samples ? std::move(*samples) : QW_DATA(),
                                       QW_DATA_EX());
        CallDataCallback(nullptr);
        displays.ForEach([&frame](IQwDisplay* display) { display->OnFrame(frame); });
        ++frames;
    }

    // Waits until ReadFrame has been called at least n times, serving the popups the acquisition thread
    // sends to this (the user-interface) thread meanwhile.
    bool WaitReads(int n, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return compat::winmsg::WaitServingSends([&] { return reads.load() >= n; }, limit);
    }

    using DeviceBase::DoDisconnect;
    using DeviceBase::Popup;

    std::atomic<bool> createSucceeds{true};
    std::atomic<bool> connectSucceeds{true};
    std::atomic<bool> throwOnConnect{false};
    std::atomic<int> pollMs{5};
    std::function<bool(int read)> readScript; // set before reading starts
    std::function<void()> connectStep;        // called first in every connect step; set before connecting
    std::function<void()> pollStep;           // called first in every poll-interval step; set before reading
    std::atomic<int> connectAttempts{0};
    std::atomic<int> linkCloses{0};
    std::atomic<int> reads{0};
    std::atomic<int> frames{0};
    std::atomic<bool> partsReleased{false}; // the family's information, blocks and controller are freed
    device::DisplayList<IQwDisplay> displays;

protected:
    void ReleaseFamilyParts() override
    {
        displays.Clear([](IQwDisplay* display) { display->Hide(); });
        partsReleased = true;
    }
};

inline IDevice* MakeFakeDevice()
{
    return new FakeDevice;
}

// Records the events of a device in the order they came, and lets a test wait for one.
class EventLog {
public:
    explicit EventLog(IDevice& device)
    {
        for (int e = 0; e <= 13; ++e)
            device.Subscribe(static_cast<DevEvent>(e), [this, e](void*) {
                {
                    std::scoped_lock lock(m_lock);
                    m_events.push_back(e);
                }
                compat::winmsg::WakeWaiters();
            });
    }
    std::vector<int> Events() const
    {
        std::scoped_lock lock(m_lock);
        return m_events;
    }
    int Count(int event) const
    {
        std::scoped_lock lock(m_lock);
        return static_cast<int>(std::count(m_events.begin(), m_events.end(), event));
    }
    // Waits as the user-interface thread does: serving the sends other threads make to it.
    bool WaitFor(int event, std::chrono::milliseconds limit = std::chrono::seconds(30)) const
    {
        return compat::winmsg::WaitServingSends([&] { return Count(event) > 0; }, limit);
    }
    void Clear()
    {
        std::scoped_lock lock(m_lock);
        m_events.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<int> m_events;
};

} // namespace devtest
