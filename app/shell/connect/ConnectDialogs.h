#pragma once

// How a user adds an instrument: the entry points of the new-device dialog, the LAN search dialog and the
// connecting dialog, for the main frame's device commands and the application's device host. All run on
// the user-interface thread.

#include "app/sdk/DeviceEntry.h"
#include "app/sdk/IConnectingDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace shell::connect {

// Config/DevConfig.ini of the data folder: the new-device dialog's last entries.
std::string DevConfigPath();

// Runs the new-device dialog modally. On OK ("添 加") fills entry with the chosen model (type), the
// connection type and every connection block and the seven-channel flag, leaves name and id empty (the
// caller gives the label and the device list the identity), and returns true; the dialog has rewritten
// DevConfig.ini. Cancel returns false and changes nothing, not even the file. deviceType, when given,
// receives the model's index in the dialog's model list.
bool RunNewDeviceDialog(QWidget* parent, DeviceEntry& entry, int* deviceType = nullptr);

// Runs the LAN search dialog modally with the settings of [LanSearch] in Config/App.ini (LanSearch.h).
// Every instrument found (one per sender address) is handed to onFound, on this thread, while the dialog
// still runs, as an entry with connection type 0 (Ethernet), its model, address, port and seven-channel
// flag, and an empty name and id; nothing found is connected or added by the dialog itself. Returns the
// same entries in the order they were found.
std::vector<DeviceEntry> RunSearchDialog(QWidget* parent,
                                         const std::function<void(const DeviceEntry&)>& onFound = {});

// A connecting dialog for one device (IDeviceHost::CreateConnectingDialog).
std::unique_ptr<IConnectingDialog> CreateConnectingDialog(QWidget* parent = nullptr);

} // namespace shell::connect
