#pragma once

// A compliance test's hold on its analyser for one run: opened, the device is connected, the test's view
// runs in the test's mode, the test hears the device's disconnection and the end of its reading (a LinkWatch
// of the session's own, unless the test's watch hears the device for longer), and the test's display takes
// the device's frames (through OnFrame, the shared immutable frame). Closing undoes it in that order: the
// view stops, the listeners go, the display is taken off the device; once the destructor returns the
// device calls neither the listeners nor the display again.
//
// Threads: open and close, and a watch's making and end, on the window thread. The lost and heard
// callbacks run on the device's thread: they must only post.

#include <functional>
#include <memory>
#include <string>

class IBase;
class IDevice;

namespace testkit {

// The device's disconnection and the end of its reading, heard for a test from the watch's making to its
// end. Unsubscribing does not wait for a listener the device's thread is running, so the callback is cut
// off under a lock before the watch goes: once the destructor returns, the callback is never called again.
class LinkWatch {
public:
    // Called on the device's thread with the text to show and whether the reading stopped (else the link
    // ended).
    using Heard = std::function<void(const std::wstring& text, bool readingStopped)>;

    LinkWatch(IDevice& device, Heard heard, bool disconnection = true, bool readingStopped = true);
    ~LinkWatch();
    LinkWatch(const LinkWatch&) = delete;
    LinkWatch& operator=(const LinkWatch&) = delete;

    IDevice& Device() const { return m_device; }

private:
    struct Listener;
    IDevice& m_device;
    std::shared_ptr<Listener> m_listener;
    std::string m_subscriptions[2];
};

class DeviceSession {
public:
    // Called on the device's thread with the text to show when the device's link ends or its reading
    // stops while the session is open.
    using Lost = std::function<void(const std::wstring& text)>;

    // How a test holds its device beyond the defaults.
    struct Options {
        // The display the session adds to the device; null when the test's own display, which the host
        // already registered (with the frame sizes the host fits to it), hands the frames on itself: a
        // second display would have every frame arrive twice.
        IBase* display = nullptr;
        // Asked once connected, before the view starts: false leaves the view unstarted and opens no
        // session (the device stays connected, as after a refused view).
        std::function<bool()> check;
        // The view is started only on a device with a controller (IID_DEV_CONTROLLER); without one the
        // session opens on the connection alone.
        bool viewNeedsController = false;
        // Whether the end of the device's reading ends the session's test (lost); a test that goes on
        // through a pause of the reading hears only the disconnection.
        bool readingStoppedEnds = true;
        // Whether the device's disconnection ends the session's test (lost); false where the test hears
        // its device otherwise (a watch of its own held beyond the session, or its own judgement).
        bool disconnectionEnds = true;
        // The mode the close stops the view in, where the test's own stop names another than the one it
        // started in; -1: the mode it started in. The close never disconnects: that is the test's close.
        int closeMode = -1;
    };

    // nullptr when the device cannot connect, the check refuses or the device refuses the view in this
    // mode; the device (or the check) has told the user why. display is the caller's and outlives the
    // session.
    static std::unique_ptr<DeviceSession> Open(IDevice& device, const std::wstring& view, int mode,
                                               IBase& display, Lost lost);
    static std::unique_ptr<DeviceSession> Open(IDevice& device, const std::wstring& view, int mode,
                                               const Options& options, Lost lost);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    IDevice& Device() const { return m_device; }
    // The close leaves the test's view running on the analyser (a start the user abandoned keeps the
    // analyser ready for the next); the listeners and the display still go.
    void KeepView() { m_keepView = true; }

private:
    DeviceSession(IDevice& device, std::wstring view, int mode, const Options& options);

    IDevice& m_device;
    const std::wstring m_view;
    const int m_mode;
    const Options m_options;
    std::unique_ptr<LinkWatch> m_watch;
    bool m_keepView = false;
};

} // namespace testkit
