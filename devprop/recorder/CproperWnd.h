#pragma once

// The property window of the data recorder (MXR900): its identity, connection state and versions, the
// ranges of a chosen element, the settings of a chosen channel with the trigger, and the six-row channel
// table (channel pair and external ratio), each change sent to the recorder at once. The recorder keeps
// the settings: what the window shows is what the recorder answers.
//
// Device events are posted to the window (the base keeps the subscriptions of the shown device only); a
// name change shows the new name, a settings change, a connection or a disconnection attaches again.

#include "devprop/analyser/AnalyserWindow.h"

#include <QString>

class QComboBox;
class QLineEdit;

namespace devprop {

class CproperWnd : public AnalyserWindow {
public:
    explicit CproperWnd(QWidget* panel);

    void AttachDevice(IDevice* device);
    void ClearDevice();

    // "%f mV" of the thousandfold value below 1 V, else "%f V"; the same with mA and A for a current.
    static QString VoltageText(double volts);
    static QString CurrentText(double amperes);
    // A trigger voltage as the window shows it ("500.000000 mV", "2 V", "-1.5"): the number and its unit,
    // in volts; nullopt for a text that is no number.
    static std::optional<double> VoltsOf(const QString& text);
    // The text of the channel-table value edits: an integer or a decimal fraction.
    static bool IsTableNumber(const QString& text);

    // IpOwner: applies the dialog's block and renames the device "<name before its last '-'>-<suffix>",
    // the suffix "IP" and the address's last part, "GPIB" and the board, "COM" and the port, "USB" and the
    // interface number.
    void ApplyConnectParams(const std::wstring& address, CDevIPAddress* dialog) override;
    static std::wstring RenamedRecorder(const std::wstring& name, int comtype, const std::string& host,
                                        int board, unsigned comPort, int usbInterface);

    void OnItemSelect(const QString& name, int position);
    void OnKillFocus(const QString& name);

protected:
    void OnConnectionReport(bool connected) override;
    bool UsesAnalyserController() const override { return false; }
    void OnOtherEvent(DevEvent event) override;

private:
    void ClearDisplays();
    void EnableControls(bool enable);
    void FillDeviceInfo();
    void ShowRanges(int element);
    void ShowVersions();
    void SelectChannel(int position);
    void ShowChannelTable();
    void OpenConnectionDialog();
    QComboBox* List(const char* name) const;
    QLineEdit* Edit(const char* name) const;
    void Select(QComboBox* list, int position);
    void SetEdit(const char* name, const QString& text);
    IMXRDevController* Recorder() const;

    int m_element = 0;
    int m_boards = 0;
    QString m_name, m_max, m_min;
};

} // namespace devprop
