#pragma once

// What the two analyser windows (the QW750 family's and the other analysers') share: creation as a
// hidden child of the panel and sizing to it, attaching a device with its event subscriptions, the device
// events, connect and disconnect, and the connection dialog's hand-back with the renaming of the device.
//
// Threads: device events arrive on the device's threads; there the window only posts the event to itself
// (its window handle, which outlives nothing it points to). Everything else runs on the user-interface
// thread.

#include "app/sdk/IDevice.h"
#include "devprop/dialogs/IpOwner.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace compat::winmsg {
class QtWindow;
}
namespace device {
class IDevController;
}

namespace devprop {

class AnalyserWindow : public QWidget, public IpOwner {
public:
    // Posted to the window itself: wParam 1 after a connection, 0 after a disconnection.
    static constexpr unsigned kConnectionReport = 1062;
    // A device event posted from the device's thread: wParam the event, lParam the device.
    static constexpr unsigned kDeviceEvent = 1063;

    explicit AnalyserWindow(QWidget* panel);
    ~AnalyserWindow() override;

    // Moves the window to the panel's corner and gives it the panel's size.
    void ResizeToParent();
    // Forgets the device and its controller and ends the subscriptions (the panel's detach, and Exit); a
    // dialog the window opened for the device is closed with it, so that nothing acts on a device that left.
    void ClearDevice();

    IDevice* Device() const { return m_device; }
    device::IDevController* Controller() const { return m_controller; }
    int ConnectionType() const { return m_comtype; }
    bool IsDeviceConnected() const { return m_device && m_device->IsConnected(); }

    // IpOwner: applies the dialog's block to the device and renames it "<name before its last
    // '-'>-<address>".
    void ApplyConnectParams(const std::wstring& address, CDevIPAddress* dialog) override;

    // The device's name after a change of its connection to type comtype at the given address.
    static std::wstring RenamedDevice(const std::wstring& name, int comtype, const std::string& host,
                                      int board, int primary, unsigned comPort, int usbInterface);

protected:
    // Keeps the device and subscribes to events (releasing the subscriptions of the device shown before),
    // reads its connection type and asks for its controller. False for a null device.
    bool AttachTo(IDevice* device, const std::vector<DevEvent>& events);
    // Asks the device for its controller again (the analysers' controller; none for a window whose family
    // has another one).
    void QueryController();
    // False for the power meters' and the recorder's windows, whose devices answer another controller.
    virtual bool UsesAnalyserController() const { return true; }
    // "connectQWDev" and "disconnectQWDev".
    void ConnectDevice();
    void DisconnectDevice();
    // Message 1062 reached the window.
    virtual void OnConnectionReport(bool connected) = 0;
    // Another event of the shown device that the window subscribed to (name, settings changed).
    virtual void OnOtherEvent(DevEvent event) { (void)event; }
    void PostConnectionReport(bool connected);
    // Runs a dialog about the shown device modally; a detach meanwhile rejects it.
    int RunDeviceDialog(QDialog& dialog);

    void paintEvent(QPaintEvent* event) override;

private:
    long OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void ReleaseSubscriptions();

    std::unique_ptr<compat::winmsg::QtWindow> m_messages;
    IDevice* m_device = nullptr;
    device::IDevController* m_controller = nullptr;
    int m_comtype = 0;
    // The subscriptions of m_device, ended when another device comes, on detach and at Exit.
    std::vector<std::string> m_subscriptions;
    // The dialog RunDeviceDialog is running, if any.
    QPointer<QDialog> m_dialog;
};

} // namespace devprop
