#include "app/shell/connect/ConnectDialogs.h"

#include "app/shell/connect/ConnectingDlg.h"
#include "app/shell/connect/NewDevDlg.h"
#include "app/shell/connect/SearchDevDlg.h"
#include "base/ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace shell::connect {

std::string DevConfigPath()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "DevConfig.ini");
}

bool RunNewDeviceDialog(QWidget* parent, DeviceEntry& entry, int* deviceType)
{
    // The file is written on OK; its folder may not exist yet on a fresh data folder.
    std::error_code ignored;
    std::filesystem::create_directories(Utility::GetConfigFolder(), ignored);
    CNewDevDlg dialog(DevConfigPath(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    entry = dialog.Result();
    if (deviceType)
        *deviceType = dialog.DeviceType();
    return true;
}

std::vector<DeviceEntry> RunSearchDialog(QWidget* parent,
                                         const std::function<void(const DeviceEntry&)>& onFound)
{
    SearchSettings settings;
    std::string error;
    ReadSearchSettings(AppIniPath(), settings, error); // a bad setting leaves its message in error
    SearchDevDlg dialog(settings, error, onFound, parent);
    dialog.exec();
    return dialog.Found();
}

std::unique_ptr<IConnectingDialog> CreateConnectingDialog(QWidget* parent)
{
    return std::make_unique<CConnectingDlg>(parent);
}

} // namespace shell::connect
