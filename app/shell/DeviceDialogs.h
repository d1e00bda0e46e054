#pragma once

#include "app/sdk/DeviceEntry.h"

#include <string>

class IApp;
class QWidget;

namespace shell {

// The device label (also the duplicate test of the device list): the model's family prefix, "-", then the
// connection: "IP:<address>", "GPIB:<primary>_<secondary>", "COM:<n>", "USB:<interface>", or nothing
// for another connection type.
std::wstring MakeDeviceLabel(const DeviceEntry& entry);

// The dialogs behind the device commands: the new-device dialog and the LAN search. The main frame calls
// them through this interface (tests give scripted answers through it). Modal, on the user-interface
// thread.
class DeviceDialogs {
public:
    virtual ~DeviceDialogs() = default;
    // Runs the new-device dialog; true on OK, with the chosen model (type), the communication type, the
    // seven-channel flag and the connection fields of entry filled (name and id are left to the caller).
    virtual bool RunNewDevice(QWidget* parent, DeviceEntry& entry) = 0;
    // Runs the LAN search; each instrument it finds goes to app.PostSearchedDevice while it runs.
    virtual void RunSearch(QWidget* parent, IApp& app) = 0;
};

// The dialogs of the device commands: the full new-device dialog over Config/DevConfig.ini, and the LAN
// search with the [LanSearch] settings of Config/App.ini, whose finds are posted to the main window as
// searched devices.
class ConnectDialogs final : public DeviceDialogs {
public:
    bool RunNewDevice(QWidget* parent, DeviceEntry& entry) override;
    void RunSearch(QWidget* parent, IApp& app) override;
};

} // namespace shell
