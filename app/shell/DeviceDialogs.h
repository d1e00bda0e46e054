#pragma once

#include "app/sdk/DeviceEntry.h"

#include <QDialog>

#include <string>

class IApp;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace shell {

// The device label (also the duplicate test of the device list): the model's family prefix, "-", then the
// connection: "IP:<address>", "GPIB:<primary>_<secondary>", "COM:<n>", "USB:<interface>", or nothing
// for another connection type.
std::wstring MakeDeviceLabel(const DeviceEntry& entry);

// The dialogs behind the device commands: the new-device dialog and the LAN search. The main frame calls
// them through this interface, so the full connection dialogs and the search replace the plain ones
// without touching the frame. Modal, on the user-interface thread.
class DeviceDialogs {
public:
    virtual ~DeviceDialogs() = default;
    // Runs the new-device dialog; true on OK, with the chosen model (type), the communication type, the
    // seven-channel flag and the connection fields of entry filled (name and id are left to the caller).
    virtual bool RunNewDevice(QWidget* parent, DeviceEntry& entry) = 0;
    // Runs the LAN search; each instrument it finds goes to app.PostSearchedDevice while it runs.
    virtual void RunSearch(QWidget* parent, IApp& app) = 0;
};

// The plain dialogs until the connection dialogs and the LAN search land: a new-device dialog that takes
// a model and an Ethernet address and port, and a search that says it is not there yet.
class AddressDialogs final : public DeviceDialogs {
public:
    bool RunNewDevice(QWidget* parent, DeviceEntry& entry) override;
    void RunSearch(QWidget* parent, IApp& app) override;
};

// The new-device dialog of AddressDialogs (dialog 155): model (control 1001), address (1002), port
// (1003), seven channels (1004), OK (1) and Cancel (2). OK is enabled only for an IPv4 address.
class AddressDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AddressDialog(QWidget* parent = nullptr);
    // The chosen values; valid after OK.
    DeviceEntry Entry() const;

private:
    void OnModelChanged();
    void Check();

    QComboBox* m_model = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_port = nullptr;
    QCheckBox* m_seven = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace shell
