#pragma once

// The program around a device, for tests: the host services (status texts, log, cursor, property panel,
// the connecting dialog, the waiting of user-interface calls), the application object the devices tell
// of their settings, and a headless main window that records every popup and can-close notice it is sent.
// Created on the test's thread, which plays the user-interface thread.

#include "app/sdk/IComponent.h"
#include "app/sdk/IConnectingDialog.h"
#include "app/sdk/IDeviceHost.h"
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/headless/HeadlessWindow.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace devtest {

class TestHost;

// The connecting dialog's double: a headless window that runs start and waits, serving the sends made to
// this thread, until the connect worker's WM_CONNECT_DONE arrives; or, while throws is set, fails right
// after start.
class TestConnectingDialog final : public IConnectingDialog {
public:
    TestConnectingDialog(std::atomic<int>& runs, std::atomic<bool>& throws) : m_runs(runs), m_throws(throws)
    {
    }
    void RunModal(const std::function<void(compat::winmsg::HWND)>& start) override
    {
        ++m_runs;
        compat::winmsg::HeadlessWindow window;
        start(window.hwnd());
        if (m_throws)
            throw std::runtime_error("the connecting dialog fails");
        for (;;) {
            compat::winmsg::ServePendingSends();
            auto msg = window.WaitPosted(std::chrono::milliseconds(5));
            if (msg && msg->message == compat::winmsg::WM_CONNECT_DONE)
                return;
        }
    }

private:
    std::atomic<int>& m_runs;
    std::atomic<bool>& m_throws;
};

// The application object as the devices see it: the devices it was told about (message 0).
class MessageLog final : public IComponentMessage {
public:
    int OnMessage(int msg, std::intptr_t param) override
    {
        std::scoped_lock lock(m_lock);
        if (msg == 0)
            m_devices.push_back(reinterpret_cast<IDevice*>(param));
        return 1;
    }
    int Count(IDevice* device) const
    {
        std::scoped_lock lock(m_lock);
        return static_cast<int>(std::count(m_devices.begin(), m_devices.end(), device));
    }

private:
    mutable std::mutex m_lock;
    std::vector<IDevice*> m_devices;
};

class TestHost final : public IDeviceHost {
public:
    // A test waiting (WaitServingSends) for a status text or a log line looks again when one arrives.
    void PostStatusText(const std::wstring& text) override
    {
        {
            std::scoped_lock lock(m_lock);
            m_status.push_back(text);
        }
        compat::winmsg::WakeWaiters();
        if (onStatus)
            onStatus(text);
    }
    void AddAppLog(const std::wstring& text) override
    {
        {
            std::scoped_lock lock(m_lock);
            m_log.push_back(text);
        }
        compat::winmsg::WakeWaiters();
    }
    void SetWaitCursor(bool waiting) override { waiting ? ++cursorsOn : ++cursorsOff; }
    void DetachFromPropertyPanel(IDevice* device) override
    {
        {
            std::scoped_lock lock(m_lock);
            m_detached.push_back(device);
        }
        if (onDetach)
            onDetach(device);
    }
    std::unique_ptr<IConnectingDialog> CreateConnectingDialog() override
    {
        return std::make_unique<TestConnectingDialog>(dialogRuns, dialogThrows);
    }
    void WaitForCall(const std::function<bool()>& done) override
    {
        ++callWaits;
        while (!compat::winmsg::WaitServingSends(done, std::chrono::seconds(60))) {
        }
    }

    IComponentMessage* Application() override { return application; }

    std::vector<std::wstring> Status() const
    {
        std::scoped_lock lock(m_lock);
        return m_status;
    }
    std::vector<std::wstring> Log() const
    {
        std::scoped_lock lock(m_lock);
        return m_log;
    }
    std::vector<IDevice*> Detached() const
    {
        std::scoped_lock lock(m_lock);
        return m_detached;
    }

    std::atomic<int> dialogRuns{0};
    std::atomic<bool> dialogThrows{false};
    // Called when the property panel is told that a device goes away (user-interface thread).
    std::function<void(IDevice*)> onDetach;
    // Called after each status text is kept, on the thread that posts it; set before the device runs.
    std::function<void(const std::wstring&)> onStatus;
    std::atomic<int> callWaits{0};
    // What the devices are given as the application object (none unless a test sets one).
    IComponentMessage* application = nullptr;
    std::atomic<int> cursorsOn{0};
    std::atomic<int> cursorsOff{0};

private:
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_status;
    std::vector<std::wstring> m_log;
    std::vector<IDevice*> m_detached;
};

// The main window while it lives: keeps the text of every popup and the value of every can-close notice.
class MainWindow {
public:
    MainWindow()
        : m_window([this](const compat::winmsg::MSG& msg) -> compat::winmsg::LRESULT {
              std::scoped_lock lock(m_lock);
              if (msg.message == compat::winmsg::WM_POPUP_TEXT && msg.lParam == compat::winmsg::kPopupIcon)
                  m_popups.emplace_back(reinterpret_cast<const wchar_t*>(msg.wParam));
              if (msg.message == compat::winmsg::WM_CAN_CLOSE && msg.lParam == compat::winmsg::kCanCloseMark)
                  m_canClose.push_back(static_cast<int>(msg.wParam));
              return 0;
          })
    {
        compat::winmsg::SetMainWindow(m_window.hwnd());
    }
    ~MainWindow() { compat::winmsg::SetMainWindow(nullptr); }

    std::vector<std::wstring> Popups() const
    {
        std::scoped_lock lock(m_lock);
        return m_popups;
    }
    std::vector<int> CanClose() const
    {
        std::scoped_lock lock(m_lock);
        return m_canClose;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::wstring> m_popups;
    std::vector<int> m_canClose;
    compat::winmsg::HeadlessWindow m_window;
};

// Holds the first disconnect step of a thread other than this one at its first status text until
// Release, so that a test can stop, connect and start again while what is left of the old link's
// disconnect waits.
class HeldDisconnectStep {
public:
    explicit HeldDisconnectStep(TestHost& host) : m_host(host)
    {
        host.onStatus = [this](const std::wstring& text) {
            if (std::this_thread::get_id() == m_ui || text != L"正在断开设备连接,请稍等..." || m_held)
                return;
            m_held = true;
            compat::winmsg::WakeWaiters();
            compat::winmsg::WaitServingSends([this] { return m_release.load(); }, std::chrono::seconds(60));
        };
    }
    HeldDisconnectStep(const HeldDisconnectStep&) = delete;
    HeldDisconnectStep& operator=(const HeldDisconnectStep&) = delete;
    // The host outlives the hold: its later status texts reach nobody.
    ~HeldDisconnectStep() { m_host.onStatus = nullptr; }
    // Waits, serving sends, until a step is held; false after `limit`.
    bool WaitHeld(std::chrono::milliseconds limit)
    {
        return compat::winmsg::WaitServingSends([this] { return m_held.load(); }, limit);
    }
    void Release()
    {
        m_release = true;
        compat::winmsg::WakeWaiters();
    }

private:
    TestHost& m_host;
    const std::thread::id m_ui = std::this_thread::get_id();
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
};

} // namespace devtest
