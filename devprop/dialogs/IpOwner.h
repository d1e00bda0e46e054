#pragma once

#include <string>

namespace devprop {

class CDevIPAddress;

// What a property window offers the connection dialog: at OK the dialog hands itself back with the
// address it shows ("a.b.c.d"); the window reads the edited block out of it (GetDeviceConnectParams),
// applies it to its device and renames the device.
class IpOwner {
public:
    virtual void ApplyConnectParams(const std::wstring& address, CDevIPAddress* dialog) = 0;

protected:
    ~IpOwner() = default;
};

} // namespace devprop
