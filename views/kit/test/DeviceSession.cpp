/*
 * Opens a device for a test in steps that can each refuse, and undoes them on close. Open
 * connects, asks the check, starts the view, then attaches the LinkWatch and finally the display.
 * The watch's subscriptions reach the callback only through a shared Listener, whose lock also
 * guards cutting it off.
 */
#include "views/kit/test/DeviceSession.h"

#include "app/sdk/IDevice.h"

#include <mutex>

namespace testkit {

struct LinkWatch::Listener {
    void Call(const std::wstring& text, bool readingStopped)
    {
        // Held through the callback, so the watch's destructor waits for a running call; the
        // callback must therefore not destroy the watch itself.
        std::scoped_lock guard(lock);
        if (heard)
            heard(text, readingStopped);
    }
    std::mutex lock;
    Heard heard;
};

LinkWatch::LinkWatch(IDevice& device, Heard heard, bool disconnection, bool readingStopped)
    : m_device(device), m_listener(std::make_shared<Listener>())
{
    m_listener->heard = std::move(heard);
    const std::wstring name = device.GetName();
    // A lambda the device still holds neither keeps the listener alive nor touches a destroyed
    // one.
    std::weak_ptr<Listener> weak = m_listener;
    if (disconnection)
        m_subscriptions[0] = device.Subscribe(DevEvent::Disconnected, [weak, name](void*) {
            if (auto listener = weak.lock())
                listener->Call(L"设备【" + name + L"】连接已断开!", false);
        });
    if (readingStopped)
        m_subscriptions[1] = device.Subscribe(DevEvent::ReadingStopped, [weak, name](void*) {
            if (auto listener = weak.lock())
                listener->Call(L"设备【" + name + L"】已停止读取数据!", true);
        });
}

LinkWatch::~LinkWatch()
{
    {
        // Released before Unsubscribe, so a call waiting on this lock can go on and finds heard
        // empty.
        std::scoped_lock guard(m_listener->lock);
        m_listener->heard = nullptr;
    }
    for (std::string& id : m_subscriptions)
        if (!id.empty())
            m_device.Unsubscribe(id);
}

DeviceSession::DeviceSession(IDevice& device, std::wstring view, int mode, const Options& options)
    : m_device(device), m_view(std::move(view)), m_mode(mode), m_options(options)
{
}

std::unique_ptr<DeviceSession> DeviceSession::Open(IDevice& device, const std::wstring& view, int mode,
                                                   IBase& display, Lost lost)
{
    Options options;
    options.display = &display;
    return Open(device, view, mode, options, std::move(lost));
}

std::unique_ptr<DeviceSession> DeviceSession::Open(IDevice& device, const std::wstring& view, int mode,
                                                   const Options& options, Lost lost)
{
    // The check runs only after a successful Connect; an empty one counts as agreement.
    if (!device.Connect(view) || (options.check && !options.check()))
        return nullptr;
    void* controller = nullptr;
    // The controller is asked for only when the option requires it, and only the yes or no is
    // used.
    const bool startsView =
        !options.viewNeedsController || device.QueryInterface(IID_DEV_CONTROLLER, &controller);
    if (startsView && !device.StartView(view, mode, true))
        return nullptr;
    std::unique_ptr<DeviceSession> session(new DeviceSession(device, view, mode, options));
    if (options.disconnectionEnds || options.readingStoppedEnds)
        session->m_watch = std::make_unique<LinkWatch>(
            device,
            [lost = std::move(lost)](const std::wstring& text, bool) {
                if (lost)
                    lost(text);
            },
            options.disconnectionEnds, options.readingStoppedEnds);
    // Added last, so every refusal above returns with no display to take off.
    if (options.display)
        device.AddDisplay(options.display);
    return session;
}

DeviceSession::~DeviceSession()
{
    // Started in mode 3, a closeMode of -1 stops the view in 3, and a closeMode of 5 stops it in
    // 5.
    if (!m_keepView)
        m_device.StopView(m_view, m_options.closeMode < 0 ? m_mode : m_options.closeMode);
    // Reset by hand, since as a member it would otherwise go only after RemoveDisplay.
    m_watch.reset();
    if (m_options.display)
        m_device.RemoveDisplay(m_options.display);
}

} // namespace testkit
