#include "views/host/LiveRun.h"

#include "app/device/IDevController.h"
#include "app/sdk/IDevice.h"
#include "compat/winmsg/WinMsg.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>

namespace views {

namespace {

// The run whose handler this thread is in, so that a handler that stops its own run does not wait for
// itself.
thread_local const LiveRun* t_handling = nullptr;

} // namespace

device::IDevController* AnalyserControllerOf(IDevice* device)
{
    void* controller = nullptr;
    if (!device || !device->QueryInterface(IID_DEV_CONTROLLER, &controller) || !controller)
        return nullptr;
    return static_cast<device::IDevController*>(static_cast<::IDevController*>(controller));
}

LiveRun::LiveRun(QObject* window, std::wstring viewName, int mode)
    : m_window(window), m_viewName(std::move(viewName)), m_mode(mode)
{
}

LiveRun::~LiveRun()
{
    Leave(nullptr);
}

void LiveRun::Attach(IDevice* device, Events events, bool readingStoppedEnds)
{
    Leave(nullptr);
    m_device = device;
    m_events = std::move(events);
    if (!device)
        return;
    // The callbacks come on the device's threads: they only post to the window, which may be gone by the
    // time the post is served (the subscriptions end before this object does).
    const auto post = [this](auto work) {
        return [this, work](void*) {
            if (QObject* window = m_window.data())
                QMetaObject::invokeMethod(window, work, Qt::QueuedConnection);
        };
    };
    m_subscriptions[0] = device->Subscribe(DevEvent::Connected, post([this] { OnConnected(); }));
    m_subscriptions[1] =
        device->Subscribe(DevEvent::Disconnected, post([this] { OnEnd(false, IsRunning()); }));
    if (readingStoppedEnds)
        m_subscriptions[2] =
            device->Subscribe(DevEvent::ReadingStopped, post([this] { OnEnd(true, IsRunning()); }));
}

void LiveRun::PostConnectedIfConnected()
{
    QObject* window = m_window.data();
    if (!window || !m_device || !m_device->IsConnected())
        return;
    QMetaObject::invokeMethod(
        window, [this] { OnConnected(); }, Qt::QueuedConnection);
}

void LiveRun::OnConnected()
{
    m_endTold = false;
    if (m_events.connected)
        m_events.connected();
}

void LiveRun::Leave(IBase* view)
{
    if (!m_device)
        return;
    for (std::string& id : m_subscriptions)
        if (!id.empty()) {
            m_device->Unsubscribe(id);
            id.clear();
        }
    if (view)
        m_device->RemoveDisplay(view);
}

void LiveRun::OnEnd(bool readingStopped, bool wasRunning)
{
    // A reading that stopped while the view was not reading is not the view's end; the link's end is (the
    // view shows the lost connection), unless the reading's stop that came with it was told already.
    if (readingStopped ? !wasRunning : m_endTold)
        return;
    m_endTold = true;
    EndRun();
    if (m_stopViewOnEnd && m_device)
        m_device->StopView(m_viewName, m_mode);
    if (m_events.ended)
        m_events.ended(wasRunning);
}

bool LiveRun::Connect()
{
    return m_device && m_device->Connect(m_viewName);
}

bool LiveRun::StartView()
{
    return m_device && m_device->StartView(m_viewName, m_mode, true);
}

bool LiveRun::Start()
{
    if (!Connect() || !StartView())
        return false;
    SetRunning();
    return true;
}

LiveRun::Entry::Entry(LiveRun& run) : m_run(run), m_outer(t_handling)
{
    m_run.m_inFlight.fetch_add(1);
    t_handling = &run;
}

LiveRun::Entry::~Entry()
{
    t_handling = m_outer;
    m_run.m_inFlight.fetch_sub(1);
    if (m_run.m_waiting.load())
        compat::winmsg::WakeWaiters();
}

void LiveRun::EndRun()
{
    m_running.store(false);
    // A handler that read the flag before it was cleared finishes before the stop returns (the flag and
    // the count are sequentially consistent: a handler counted after this sees the flag cleared).
    const int own = t_handling == this ? 1 : 0;
    m_waiting.store(true);
    while (!compat::winmsg::WaitServingSends([&] { return m_inFlight.load() <= own; },
                                             std::chrono::seconds(1))) {
    }
    m_waiting.store(false);
}

void LiveRun::StopView()
{
    EndRun();
    if (m_device)
        m_device->StopView(m_viewName, m_mode);
}

void LiveRun::Disconnect()
{
    if (m_device)
        m_device->Disconnect(m_viewName);
}

void LiveRun::StopMeasure()
{
    StopView();
    Disconnect();
}

} // namespace views
