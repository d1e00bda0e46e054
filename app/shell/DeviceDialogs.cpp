/*
 * Builds the text that identifies a device and links the device commands to the connection
 * dialogs. ConnectDialogs keeps no state: it forwards to the connect functions and passes each
 * search find on to the application object.
 */
#include "app/shell/DeviceDialogs.h"

#include "app/sdk/IComponent.h"
#include "app/shell/connect/ConnectDialogs.h"
#include "app/shell/services/GlobalNameTables.h"
#include "base/TextConvert.h"

#include <cstring>

namespace shell {

std::wstring MakeDeviceLabel(const DeviceEntry& entry)
{
    std::wstring label = GetFamilyPrefix(entry.type) + L"-";
    switch (entry.comtype) {
    case 0:
        // ip is a fixed-size array, so strnlen stops at its end even when no NUL is stored.
        label +=
            L"IP:" + cwMultiByte2WideChar(std::string(entry.ip, strnlen(entry.ip, sizeof entry.ip)).c_str());
        break;
    case 1:
        label += L"GPIB:" + std::to_wstring(static_cast<unsigned>(entry.gpibPrimary)) + L"_" +
                 std::to_wstring(static_cast<unsigned>(entry.gpibSecondary));
        break;
    case 2:
        label += L"COM:" + std::to_wstring(static_cast<unsigned>(entry.comPort));
        break;
    case 3:
        label += L"USB:" + std::to_wstring(entry.usbInterface);
        break;
    // The label then ends at the "-", so such devices of one family all get equal labels.
    default:
        break;
    }
    return label;
}

bool ConnectDialogs::RunNewDevice(QWidget* parent, DeviceEntry& entry)
{
    return connect::RunNewDeviceDialog(parent, entry);
}

void ConnectDialogs::RunSearch(QWidget* parent, IApp& app)
{
    // Each find reaches the frame as a searched device while the dialog still runs; the returned list
    // repeats them and is not used.
    connect::RunSearchDialog(parent, [&app](const DeviceEntry& found) {
        // The named string keeps the buffer behind address.c_str() valid until PostSearchedDevice
        // returns.
        const std::wstring address =
            cwMultiByte2WideChar(std::string(found.ip, strnlen(found.ip, sizeof found.ip)).c_str());
        app.PostSearchedDevice(found.type, address.c_str(), found.port, found.senvenChannel);
    });
}

} // namespace shell
