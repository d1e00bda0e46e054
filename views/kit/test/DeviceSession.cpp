#include "views/kit/test/DeviceSession.h"

#include "app/sdk/IDevice.h"

#include <mutex>

namespace testkit {

// The callback the device's events reach. Unsubscribing does not wait for a listener the device's thread
// is running, so the callback is cut off under this lock before the session goes: a late event finds
// nothing to call.
struct DeviceSession::Listener {
    void Call(const std::wstring& text)
    {
        std::scoped_lock guard(lock);
        if (lost)
            lost(text);
    }
    std::mutex lock;
    Lost lost;
};

DeviceSession::DeviceSession(IDevice& device, std::wstring view, int mode, const Options& options)
    : m_device(device), m_view(std::move(view)), m_mode(mode), m_options(options),
      m_listener(std::make_shared<Listener>())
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
    if (!device.Connect(view) || (options.check && !options.check()))
        return nullptr;
    void* controller = nullptr;
    const bool startsView =
        !options.viewNeedsController || device.QueryInterface(IID_DEV_CONTROLLER, &controller);
    if (startsView && !device.StartView(view, mode, true))
        return nullptr;
    std::unique_ptr<DeviceSession> session(new DeviceSession(device, view, mode, options));
    session->m_listener->lost = std::move(lost);
    const std::wstring name = device.GetName();
    std::weak_ptr<Listener> weak = session->m_listener;
    if (options.disconnectionEnds)
        session->m_subscriptions[0] = device.Subscribe(DevEvent::Disconnected, [weak, name](void*) {
            if (auto listener = weak.lock())
                listener->Call(L"设备【" + name + L"】连接已断开!");
        });
    if (options.readingStoppedEnds)
        session->m_subscriptions[1] = device.Subscribe(DevEvent::ReadingStopped, [weak, name](void*) {
            if (auto listener = weak.lock())
                listener->Call(L"设备【" + name + L"】已停止读取数据!");
        });
    if (options.display)
        device.AddDisplay(options.display);
    return session;
}

DeviceSession::~DeviceSession()
{
    if (!m_keepView)
        m_device.StopView(m_view, m_options.closeMode < 0 ? m_mode : m_options.closeMode);
    {
        std::scoped_lock guard(m_listener->lock);
        m_listener->lost = nullptr;
    }
    for (std::string& id : m_subscriptions)
        if (!id.empty())
            m_device.Unsubscribe(id);
    if (m_options.display)
        m_device.RemoveDisplay(m_options.display);
}

} // namespace testkit
