#pragma once

// The SCPI console: a modal dialog in which single SCPI commands are typed, checked for form, sent to the
// instrument through its device's controller and logged with a time stamp; query replies are shown and
// logged too. Runs on the user-interface thread; sending blocks it until the controller returns (bounded by
// the transport's time-outs).

#include <QDialog>

#include <string>

class IDevice;
class QLabel;
class QLineEdit;
class QListWidget;

namespace device {
class IDevController;
}

namespace orderkit {

// True when text (already trimmed) has the form of one SCPI command: it starts with '*' or ':', has at most
// 255 characters and at most one parameter, and a '?' is the last character, or is followed by exactly
// one ';' that ends the text, or by a space and a parameter that starts with a digit.
bool CheckScpiSyntax(const std::wstring& text);

// Blanks, tabs, CR and LF removed at both ends.
std::wstring TrimCommand(const std::wstring& text);

// The console dialog (dialog 7032). Each control keeps its documented id as its object name.
class CUtilityDlg : public QDialog {
public:
    // device may be null; the controller is asked of it here. Neither is owned.
    explicit CUtilityDlg(IDevice* device, QWidget* parent = nullptr);
    ~CUtilityDlg() override; // disconnects the console's use of the device

    // The send button (7194): checks the typed command and sends it, connecting first when needed.
    void OnSend();
    // A double click on a history line: sends the command between its first '<' and the next '>' again.
    void OnHistoryDblClk();
    // The manual button (1000).
    void OnHelp();
    // Sends one command and logs it (and the reply of a query) in the history.
    void SendAndLog(const std::wstring& command);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void AddHistoryLine(const QString& line);
    void Fail(const char* state, const wchar_t* message);

    IDevice* m_device;
    device::IDevController* m_controller = nullptr;
    QListWidget* m_history = nullptr;
    QLineEdit* m_command = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_reply = nullptr;
};

} // namespace orderkit
