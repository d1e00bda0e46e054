#pragma once

// The live reading of one view on one device: the view's name and display mode, the device it was attached
// to, the running flag that lets the device's updates into the view, and the device's connection events
// brought to the view's window. Every live view holds one; what the view does around its run (its
// instrument settings, its control pane, its storage) stays the view's own.
//
// Threads: Attach, Leave, Connect, StartView, Start, StopView, StopMeasure and Disconnect run on the
// window's thread. Handle runs on the acquisition thread: it calls its handler only while the run is on,
// and a stop (StopView, EndRun, the end a lost link makes) returns only once no handler runs any more, so
// nothing a stopped view shows comes from after its stop. The handler must not wait for the window's
// thread. The device's events come on the device's threads; Attach's callbacks run on the window's thread.

#include <QPointer>

#include <atomic>
#include <functional>
#include <string>
#include <utility>

class IBase;
class IDevice;
class QObject;
namespace device {
class IDevController;
}

namespace views {

// An analyser's controller (IID_DEV_CONTROLLER), or null without a device or controller.
device::IDevController* AnalyserControllerOf(IDevice* device);

class LiveRun {
public:
    // What the view hears of its device, on its window's thread.
    struct Events {
        // The device reported its link made.
        std::function<void()> connected;
        // The device's link ended (its Disconnected) or, where the view asked for it, its reading stopped.
        // The run has been ended by then (the device's StopView unless the view turned that off, running
        // cleared); wasRunning tells whether this end stopped a run. Each end is told once: a stopped
        // reading only when it stopped the run, and a Disconnected not after an end already told since the
        // last connection or start, so a link lost while running reaches the view once, with wasRunning.
        std::function<void(bool wasRunning)> ended;
    };

    // window receives the posted events; viewName is the name the view asks the device with.
    LiveRun(QObject* window, std::wstring viewName, int mode);
    ~LiveRun();
    LiveRun(const LiveRun&) = delete;
    LiveRun& operator=(const LiveRun&) = delete;

    // Leaves the device attached before (as Leave(nullptr)), then follows device's Connected and
    // Disconnected events, and ReadingStopped too when readingStoppedEnds. Nothing more without a device.
    void Attach(IDevice* device, Events events, bool readingStoppedEnds = false);
    // When the attached device is connected already: posts the connected callback to the window, as if the
    // device had just reported it (a view attached after the connection still lays itself out for it).
    void PostConnectedIfConnected();
    // Ends the event subscriptions (no callback of them runs afterwards) and, when view is not null,
    // removes view from the device's displays. The device stays known for the view's later calls.
    void Leave(IBase* view);

    IDevice* Device() const { return m_device; }
    const std::wstring& ViewName() const { return m_viewName; }
    int Mode() const { return m_mode; }
    // The display mode of the next StartView and StopView (a view whose family picks its mode).
    void SetMode(int mode) { m_mode = mode; }
    // Whether the end of the link calls the device's StopView (on by default).
    void SetStopViewOnEnd(bool stop) { m_stopViewOnEnd = stop; }

    // The device's Connect under the view's name: false without a device or on refusal.
    bool Connect();
    // The device's StartView in the view's mode with reading; the flag stays as it is.
    bool StartView();
    // The run is on: the device's updates reach the view from now on.
    void SetRunning()
    {
        m_endTold = false;
        m_running.store(true);
    }
    // Connect, StartView and SetRunning: whether the run is on.
    bool Start();
    // Ends the run (EndRun) and then tells the device (StopView in the view's mode).
    void StopView();
    // Ends the run without telling the device: running cleared, returns once no handler runs.
    void EndRun();
    // The device's Disconnect under the view's name.
    void Disconnect();
    // StopView, then Disconnect.
    void StopMeasure();
    bool IsRunning() const { return m_running.load(); }

    // Calls handle while the run is on; whether it was called. Acquisition thread.
    template <class Handler> bool Handle(Handler&& handle)
    {
        const Entry entry(*this);
        if (!m_running.load())
            return false;
        std::forward<Handler>(handle)();
        return true;
    }

private:
    // One handler in flight, from before it reads the flag until it has returned.
    class Entry {
    public:
        explicit Entry(LiveRun& run);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        LiveRun& m_run;
        const LiveRun* m_outer;
    };

    void OnConnected();
    void OnEnd(bool readingStopped, bool wasRunning);

    QPointer<QObject> m_window;
    const std::wstring m_viewName;
    int m_mode;
    bool m_stopViewOnEnd = true;
    bool m_endTold = false; // an end was told since the last connection or start (window thread)
    IDevice* m_device = nullptr;
    Events m_events;
    std::string m_subscriptions[3];
    std::atomic<bool> m_running{false};
    // Handlers in flight, and whether a stop waits for them to return. A stop waits serving the sends made
    // to its thread's windows: a handler's controller call that loses the link sends the device's popup to
    // the window thread, which must not be the one thing it waits for.
    std::atomic<int> m_inFlight{0};
    std::atomic<bool> m_waiting{false};
};

} // namespace views
