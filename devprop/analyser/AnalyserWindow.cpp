/*
 * Holds the shown device for an analyser window and carries its events onto the window's own
 * message queue. AttachTo swaps the subscriptions to the new device. Its callbacks only post a
 * message, and OnMessage later checks that message against m_device before acting on it.
 * Connections and disconnections end in a posted connection report, whether they come from a
 * device event or from ConnectDevice and DisconnectDevice, so the derived window refreshes in one
 * place, OnConnectionReport. The subscription keys belong to m_device, so they have to be released
 * before that pointer changes.
 */
#include "devprop/analyser/AnalyserWindow.h"

#include "app/device/IDevController.h"
#include "comm/TransportParams.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "devprop/dialogs/CDevIPAddress.h"

#include <QPainter>

namespace devprop {

namespace winmsg = compat::winmsg;

AnalyserWindow::AnalyserWindow(QWidget* panel) : QWidget(panel)
{
    // The message window hands each message to OnMessage, whose private signature uses plain
    // integer types in place of the winmsg ones.
    m_messages = std::make_unique<winmsg::QtWindow>(
        [this](winmsg::UINT message, winmsg::WPARAM wParam, winmsg::LPARAM lParam) -> winmsg::LRESULT {
            return OnMessage(message, wParam, lParam);
        });
    hide();
}

AnalyserWindow::~AnalyserWindow()
{
    ReleaseSubscriptions();
}

void AnalyserWindow::ResizeToParent()
{
    if (QWidget* panel = parentWidget())
        setGeometry(0, 0, panel->width(), panel->height());
}

// Ends the subscriptions through m_device, so callers run it while m_device still points to the
// device that issued the keys. With no device it only empties the list, and a second call finds
// nothing to end.
void AnalyserWindow::ReleaseSubscriptions()
{
    if (m_device)
        for (const std::string& id : m_subscriptions)
            m_device->Unsubscribe(id);
    m_subscriptions.clear();
}

void AnalyserWindow::ClearDevice()
{
    ReleaseSubscriptions();
    m_device = nullptr;
    m_controller = nullptr;
    // Rejecting makes exec in RunDeviceDialog return. By then m_device is already null, so code
    // that follows the dialog has to test Device() before using it.
    if (m_dialog)
        m_dialog->reject();
}

int AnalyserWindow::RunDeviceDialog(QDialog& dialog)
{
    // Set only while exec runs, because the caller owns the dialog and ClearDevice must find no
    // pointer to it afterwards.
    m_dialog = &dialog;
    const int result = dialog.exec();
    m_dialog = nullptr;
    return result;
}

bool AnalyserWindow::AttachTo(IDevice* device, const std::vector<DevEvent>& events)
{
    if (!device)
        return false;
    // Each attach subscribes anew: the keys of the device shown before go first, so that a device no
    // longer shown can never reach this window again.
    ReleaseSubscriptions();
    m_device = device;
    const winmsg::HWND self = m_messages->hwnd();
    // The callback captures the handle, the device and the event by value and never touches the
    // window object, since it may run on a device thread. The device pointer travels in lParam so
    // that OnMessage can compare it.
    for (DevEvent event : events)
        m_subscriptions.push_back(device->Subscribe(event, [self, device, event](void*) {
            winmsg::PostMessage(self, kDeviceEvent, static_cast<winmsg::WPARAM>(event),
                                reinterpret_cast<winmsg::LPARAM>(device));
        }));
    std::wstring model;
    TCP_PARAM ethernet;
    GPIB_PARAM gpib;
    RS232_PARAM rs232;
    USB_PARAM usb;
    // Only the connection type is kept; the other blocks are filled because the call demands them.
    device->GetConnectInfo(model, m_comtype, ethernet, gpib, rs232, usb);
    QueryController();
    return true;
}

void AnalyserWindow::QueryController()
{
    // Cleared first, so a device that does not answer, or a window with another controller, leaves
    // null and no stale pointer.
    m_controller = nullptr;
    if (m_device && UsesAnalyserController())
        m_controller = static_cast<device::IDevController*>(
            sdk::QueryAs<::IDevController>(m_device, IID_DEV_CONTROLLER));
}

void AnalyserWindow::PostConnectionReport(bool connected)
{
    winmsg::PostMessage(m_messages->hwnd(), kConnectionReport, connected ? 1 : 0, 0);
}

long AnalyserWindow::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == kConnectionReport) {
        OnConnectionReport(wParam != 0);
        return 0;
    }
    if (message != kDeviceEvent)
        return 0;
    // Only the shown device's events count: one posted before its subscription ended is dropped here.
    if (!m_device || reinterpret_cast<IDevice*>(lParam) != m_device)
        return 0;
    switch (static_cast<DevEvent>(wParam)) {
    case DevEvent::Connected:
        QueryController();
        PostConnectionReport(true);
        break;
    case DevEvent::Disconnected:
        PostConnectionReport(false);
        break;
    case DevEvent::ReadingStopped:
        QueryController();
        break;
    default:
        OnOtherEvent(static_cast<DevEvent>(wParam));
        break;
    }
    return 0;
}

void AnalyserWindow::ConnectDevice()
{
    // A failed connection posts nothing, so the window stays as it was.
    if (m_device && m_device->Connect(L"ForceConnect"))
        PostConnectionReport(true);
}

void AnalyserWindow::DisconnectDevice()
{
    if (!m_device)
        return;
    m_device->Disconnect(L"ForceConnect");
    PostConnectionReport(false);
}

std::wstring AnalyserWindow::RenamedDevice(const std::wstring& name, int comtype, const std::string& host,
                                           int board, int primary, unsigned comPort, int usbInterface)
{
    std::wstring stem = name;
    // Only the part after the last dash is replaced: "A-1-COM:3" changed to type 3 with interface
    // 0 becomes "A-1-USB:0". A name without a dash is kept whole and the suffix is appended. An
    // unknown type leaves the name ending in the dash.
    if (const size_t dash = stem.rfind(L'-'); dash != std::wstring::npos)
        stem.resize(dash);
    stem += L'-';
    std::string suffix;
    switch (comtype) {
    case 0:
        suffix = "IP:" + host;
        break;
    case 1:
        suffix = "GPIB:" + std::to_string(board) + "_" + std::to_string(primary);
        break;
    case 2:
        suffix = "COM:" + std::to_string(comPort);
        break;
    case 3:
        suffix = "USB:" + std::to_string(usbInterface);
        break;
    default:
        break;
    }
    return stem + std::wstring(suffix.begin(), suffix.end()); // the suffix is ASCII
}

void AnalyserWindow::ApplyConnectParams(const std::wstring&, CDevIPAddress* dialog)
{
    if (!m_controller || !dialog || !m_device)
        return;
    ConnectBlock block = GetDeviceConnectParams(*dialog);
    // The device may disconnect while it takes the block; its name is what we read before.
    const std::wstring name = m_device->GetName();
    m_device->SetConnectInfo(block.model, block.comtype, block.ethernet, block.gpib, block.rs232, block.usb);
    m_device->SetName(RenamedDevice(name, block.comtype, block.ethernet.Host(), block.gpib.boardIndex,
                                    block.gpib.primaryAddress, block.rs232.comPort,
                                    block.usb.interfaceNumber));
}

void AnalyserWindow::paintEvent(QPaintEvent*)
{
    // The panel's colour wherever no control sits.
    QPainter(this).fillRect(rect(), QColor(191, 218, 255));
}

} // namespace devprop
