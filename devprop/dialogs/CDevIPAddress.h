#pragma once

// The connection parameters dialog ("连接参数设置"): edits how the PC reaches one instrument (its Ethernet
// address, GPIB board and addresses, or serial settings) in the device's connection block, and hands the
// block to the opening window (IpOwner) at OK. Only the group of the device's connection type is shown,
// and only that group's controls go into the block: every other value stays as stored, and a list
// without a selection keeps its stored value. The instrument itself is not contacted.

#include "comm/TransportParams.h"
#include "devprop/dialogs/IpAddressEdit.h"

#include <QDialog>

#include <string>
#include <vector>

class IDevice;
class QComboBox;
class QGroupBox;
class QLabel;

namespace devprop {

class IpOwner;

// The block IDevice::GetConnectInfo fills and IDevice::SetConnectInfo takes.
struct ConnectBlock {
    std::wstring model;
    int comtype = 0; // 0 Ethernet, 1 GPIB, 2 RS-232, 3 USB
    TCP_PARAM ethernet;
    GPIB_PARAM gpib;
    RS232_PARAM rs232;
    USB_PARAM usb;
};

// The serial rates offered, in order.
extern const std::vector<unsigned> BaudRates;
// What the address control shows before the device's stored address is put in.
extern const wchar_t* const DefaultDeviceAddress;

class CDevIPAddress : public QDialog, public IPObserver {
public:
    explicit CDevIPAddress(QWidget* parent = nullptr);

    // Set before the dialog runs.
    void SetDevice(IDevice* device) { m_device = device; }
    void SetOwner(IpOwner* owner) { m_owner = owner; }

    int exec() override;
    void SetAddressText(const std::wstring& text) override;

    // The block as edited (after OK).
    const ConnectBlock& Block() const { return m_block; }

private:
    void FillFromDevice();
    void OnOk();
    // The list's position, or the stored value when it has no selection.
    template <class T> T Take(QComboBox* list, T stored, int offset = 0) const;

    IDevice* m_device = nullptr;
    IpOwner* m_owner = nullptr;
    ConnectBlock m_block;
    IpAddressEdit* m_address = nullptr;
    QComboBox* m_com = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_stopBits = nullptr;
    QComboBox* m_board = nullptr;
    QComboBox* m_primary = nullptr;
    QComboBox* m_secondary = nullptr;
    QComboBox* m_timeout = nullptr;
    QComboBox* m_eot = nullptr;
    QComboBox* m_eos = nullptr;
    std::vector<QWidget*> m_ethernetGroup, m_serialGroup, m_gpibGroup;
};

// Copies the edited block out of a dialog (the owners' side of the hand-back).
ConnectBlock GetDeviceConnectParams(const CDevIPAddress& dialog);

} // namespace devprop
