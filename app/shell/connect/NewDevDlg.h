#pragma once

#include "app/sdk/DeviceEntry.h"

#include <QDialog>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace shell::connect {

// The dialog lists the models of the program's name table (GetNameTables().models); the row is the
// device-type index DevConfig.ini stores. The power meters (QW41 to QW46H, rows 8 to 13) connect by any
// interface, the analysers by Ethernet only.
bool IsPowerMeterRow(int deviceType);
// QW730, QW760 and QW770 may carry seven boards.
bool HasSevenChannelChoice(int deviceType);

// The new-device dialog: the model and the connection (Ethernet, RS-232, USB; GPIB present but hidden)
// with its parameters. Opens on the last entries of its ini file and rewrites every key of it on OK.
// Controls carry their documented ids as object names ("1019" the model list, "40007" the address, ...).
class CNewDevDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewDevDlg(std::string iniFile, QWidget* parent = nullptr);

    // After OK: what the user chose (name and id empty).
    const DeviceEntry& Result() const { return m_result; }
    int DeviceType() const { return m_deviceType; }

    void accept() override;

private:
    void Load();
    void ApplyModel(int index);
    void SelectConnection(int comType);
    void ShowGroupOf(int comType);
    void ShowPort();
    bool PowerMeter() const { return IsPowerMeterRow(m_deviceType); }
    void Store() const;

    std::string m_iniFile;
    DeviceEntry m_result;
    int m_deviceType = 0;
    int m_comType = 0;
    bool m_sevenChannel = true;

    QComboBox* m_model = nullptr;
    QButtonGroup* m_radios = nullptr;
    QRadioButton* m_radio[4] = {};
    QWidget* m_groups[3] = {}; // Ethernet, GPIB, RS-232 (USB has none)
    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QComboBox* m_gpib[6] = {};
    QComboBox* m_com = nullptr;
    QComboBox* m_baud = nullptr;
    QComboBox* m_dataBits = nullptr;
    QComboBox* m_parity = nullptr;
    QComboBox* m_stopBits = nullptr;
    QCheckBox* m_seven = nullptr;
};

// Four dotted decimal fields of 0 to 254 (the address control's range): the canonical text, or empty.
std::string CanonicalAddress(const std::string& text);

} // namespace shell::connect
