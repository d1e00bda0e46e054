#pragma once

#include <cstdint>
#include <string>

namespace compat::winmsg {
struct MSG;
}
class ITraitbox;

// A plain function that sees every message the program's message loop dispatches; non-zero when it
// consumed the message. Components hand one out through IComponent::GetMessageHook, view plug-ins through
// their descriptor; the host runs them in registration order.
using MessageHook = int (*)(compat::winmsg::MSG* msg);

// Lifecycle interfaces shared by the application object, the tool plug-ins and the device property panel.
// One vtable: slots 0 to 4 mean the same in all of them.
class IComponentMessage {
public:
    // Slot 0. Message 0 with an IDevice pointer as param: that device's settings changed or were read
    // again. param is pointer-sized because it carries a pointer. Returns 1 when handled; callers ignore
    // the result. Called on the caller's thread.
    virtual int OnMessage(int msg, std::intptr_t param) = 0;

protected:
    ~IComponentMessage() = default;
};

class IComponent : public IComponentMessage {
public:
    // Slot 1: the component's message hook, or null.
    virtual MessageHook GetMessageHook() = 0;
    // Slot 2: the version text.
    virtual std::wstring GetVersion() = 0;
    // Slot 3: called once after loading; 1 on success.
    virtual int Init() = 0;
    // Slot 4: called once at shut-down; 1.
    virtual int Exit() = 0;

protected:
    ~IComponent() = default;
};

// The application object's services. There is exactly one, living until the program exits, so it has no
// virtual destructor and is never released.
class IApp : public IComponent {
public:
    // Slot 5: the program folder, with a trailing '/'. Owned by the application object.
    virtual const wchar_t* GetAppFolder() = 0;
    // Slot 6: the device property panel object (app/shell/sdk/ITraitbox.h), or null when the panel
    // library did not load.
    virtual ITraitbox* GetPropertyProvider() = 0;
    // Slot 7: posts a found instrument to the main frame (which owns and frees the record it receives).
    // Callable from any thread; never waits. Returns 0.
    virtual int PostSearchedDevice(const std::wstring& model, const wchar_t* address, int port,
                                   int sevenChannel) = 0;
    // Slot 8: posts a copy of text to the main frame's status bar. Callable from any thread; never waits.
    virtual void PostStatusText(const std::wstring& text) = 0;

protected:
    ~IApp() = default;
};
