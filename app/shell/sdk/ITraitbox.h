#pragma once

#include "app/sdk/IComponent.h"

class IDevice;
class QWidget;

// The device property panel, the object the panel library's exported GetInterface() returns. Slots 0 to 4
// are those of IComponent: OnMessage(0, device) shows that device's changed state, Init runs once right
// after GetInterface, Exit once while the main frame closes. Every operation runs on the user-interface
// thread. The object belongs to its library.
class ITraitbox : public IComponent {
public:
    // Slot 5: shows the page of the device's family for it.
    virtual void AttachDevice(IDevice* device) = 0;
    // Slot 6: the panel's window (owned by the panel), or null; the main frame docks it.
    virtual QWidget* GetWindow() = 0;
    // Slot 7: when the panel shows this device, it stops showing it; otherwise nothing happens.
    virtual void DetachDevice(IDevice* device) = 0;

protected:
    ~ITraitbox() = default;
};

extern "C" {
using GetTraitboxInterfaceFunction = ITraitbox* (*)();
}
