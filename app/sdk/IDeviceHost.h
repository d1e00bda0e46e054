#pragma once

#include "app/sdk/DisplayHostTable.h"

#include <functional>
#include <memory>
#include <string>

class IDevice;
class IConnectingDialog;
class IComponentMessage;

// What a device needs of the program around it beyond the main window's messages (which it reaches through
// compat/winmsg: the popup, the can-close notice and the message box). The application object implements
// it and hands it to every device it creates (DeviceCreateInfo::host); tests give a double. It lives
// longer than every device.
class IDeviceHost {
public:
    // A copy of text goes to the main frame's status bar. Any thread; never waits.
    virtual void PostStatusText(const std::wstring& text) = 0;
    // One line at level INFO in the application log. Any thread.
    virtual void AddAppLog(const std::wstring& text) = 0;
    // The busy cursor on (true) or back to the arrow (false). Any thread; never waits.
    virtual void SetWaitCursor(bool waiting) = 0;
    // The device goes away: the device property panel stops showing it when it does (and nothing happens
    // when the panel did not load). User-interface thread.
    virtual void DetachFromPropertyPanel(IDevice* device) = 0;
    // A new connecting dialog for one device, or null when the program has none (the device then waits for
    // its connect worker without a window). User-interface thread.
    virtual std::unique_ptr<IConnectingDialog> CreateConnectingDialog() = 0;
    // Waits on the user-interface thread until done() is true, keeping every window painting and showing a
    // busy state. Meanwhile it serves the sends of other threads to this thread's windows
    // (compat::winmsg::ServePendingSends) and asks done() again whenever compat::winmsg::WakeThread() is
    // called for this thread or compat::winmsg::WakeWaiters() is called. Used by a device for a call on its
    // link that has to wait its turn (IDevice.h).
    virtual void WaitForCall(const std::function<bool()>& done) = 0;
    // The application object, which a device tells that its settings changed or were read again
    // (OnMessage(0, device), on the device's thread), or null when there is none to tell.
    virtual IComponentMessage* Application() { return nullptr; }

    // What an analyser device hands its terminal displays through its display host table; a program
    // without them (a test, a tool) leaves both null and the table's entries absent or silent.
    // - A display settings store over the file `file` in the folder `folder` ("Current/", "Default/") of
    //   the program's configuration folder, read-only or read-write. The device holds it for its whole life
    //   (the displays reach it through the table without the device knowing when), so the store must not
    //   depend on anything that ends before the device. User-interface thread.
    virtual std::shared_ptr<DisplayConfiger> OpenDisplayStore(const std::string& /*folder*/,
                                                              const std::string& /*file*/, bool /*readOnly*/)
    {
        return nullptr;
    }
    // - The function behind the table's request entry: request 19 answers a text by name from the
    //   program's language document (DisplayTextRequest), every other request 0. It must stay callable as
    //   long as any device lives.
    virtual DisplayRequestFunction DisplayRequests() { return nullptr; }

protected:
    ~IDeviceHost() = default;
};
