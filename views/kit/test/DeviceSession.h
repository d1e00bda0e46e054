#pragma once

// A compliance test's hold on its analyser for one run: opened, the device is connected, the test's view
// runs in the test's mode, the test hears the device's disconnection and the end of its reading, and the
// test's display takes the device's frames (through OnFrame, the shared immutable frame). Closing undoes it
// in that order: the view stops, the listeners go, the display is taken off the device; once the
// destructor returns the device calls neither the listeners nor the display again.
//
// Threads: open and close on the window thread. The lost callback runs on the device's thread: it must
// only post.

#include <functional>
#include <memory>
#include <string>

class IBase;
class IDevice;

namespace testkit {

class DeviceSession {
public:
    // Called on the device's thread with the text to show when the device's link ends or its reading
    // stops while the session is open.
    using Lost = std::function<void(const std::wstring& text)>;

    // nullptr when the device cannot connect or refuses the view in this mode; the device has told the user
    // why. display is the caller's and outlives the session.
    static std::unique_ptr<DeviceSession> Open(IDevice& device, const std::wstring& view, int mode,
                                               IBase& display, Lost lost);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    IDevice& Device() const { return m_device; }

private:
    struct Listener;
    DeviceSession(IDevice& device, std::wstring view, int mode, IBase& display);

    IDevice& m_device;
    const std::wstring m_view;
    const int m_mode;
    IBase& m_display;
    std::shared_ptr<Listener> m_listener;
    std::string m_subscriptions[2];
};

} // namespace testkit
