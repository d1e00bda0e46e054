#pragma once

#include "app/sdk/IConnectingDialog.h"
#include "app/sdk/IDeviceHost.h"
#include "app/shell/App.h"

#include <chrono>
#include <functional>

namespace shell {

// What every device of the program gets from the shell: status texts and the log through the application
// object, the busy cursor, the property panel's detach, the connecting window, the wait of a call on
// the user-interface thread that keeps the windows painting, and for the terminal displays the settings
// stores under the program's configuration folder and the texts of its language document.
class DeviceHost final : public IDeviceHost {
public:
    explicit DeviceHost(App& app);

    void PostStatusText(const std::wstring& text) override;
    void AddAppLog(const std::wstring& text) override;
    void SetWaitCursor(bool waiting) override;
    void DetachFromPropertyPanel(IDevice* device) override;
    std::unique_ptr<IConnectingDialog> CreateConnectingDialog() override;
    // Runs the event loop (painting, timers, sends of other threads; no user input) until done(). After
    // half a second of waiting the busy state is shown: the busy cursor, and busy(true) until the wait
    // ends with busy(false).
    void WaitForCall(const std::function<bool()>& done) override;
    std::shared_ptr<DisplayConfiger> OpenDisplayStore(const std::string& folder, const std::string& file,
                                                      bool readOnly) override;
    DisplayRequestFunction DisplayRequests() override;

    // Told when a wait starts and stops showing the busy state (the main frame writes the status pane).
    void SetBusyListener(std::function<void(bool)> busy) { m_busy = std::move(busy); }
    static constexpr std::chrono::milliseconds kBusyAfter{500};

private:
    App& m_app;
    // Status texts and log lines come from device threads, which may outlive the App (see App::Lifetime).
    std::shared_ptr<App::Lifetime> m_appLifetime;
    std::function<void(bool)> m_busy;
};

// The modal window a device shows while it connects (the connection dialogs' CConnectingDlg), closed by
// WM_CONNECT_DONE.
class ConnectingDialog final : public IConnectingDialog {
public:
    void RunModal(const std::function<void(compat::winmsg::HWND window)>& start) override;
};

} // namespace shell
