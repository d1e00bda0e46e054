#pragma once

#include "remote/core/panel/Discovery.h"
#include "remote/app/panel/SkinnedDialog.h"

#include <string>

class QComboBox;
class QLineEdit;

namespace remote::panel {

class CDrawButton;

// The logon window of a start without a server: the instruments named on the command line ("QW_IP:" and
// "QW_TYPE:"), those that answer the discovery search and the one used last, with the user name and
// password of the instrument's logon. Its result gives the address (as typed), the credentials and the
// instrument type that chooses the panel. Window thread only; the search and the type query block it for
// their bounded waits.
class CLogonDialog : public SkinnedDialog {
    Q_OBJECT
public:
    // commandLine: the program's arguments joined by blanks. folder: where windowlayout.xml lies (the
    // program folder when empty). targets: where the search asks.
    CLogonDialog(std::string commandLine, std::vector<std::string> targets, std::string folder = {});
    ~CLogonDialog() override;
    // 1 logged on (the getters are set), 2 closed or the layout unusable.
    int DoModal();
    const std::string& Address() const { return m_address; }
    const std::string& UserName() const { return m_user; }
    const std::string& Password() const { return m_password; }
    int Type() const { return m_type; }
    QComboBox* AddressBox() { return m_host; }

    // The remembered logon: the last address, user name and type (never the password).
    static void SaveSettings(const std::string& address, const std::string& user, int type);

protected:
    void OnCommand(int id) override;

private:
    void OnInitDialog();
    void LoadSettings();
    // Adds an address unless a whole-address match (letter case ignored) is listed; its row either way.
    int AddAddress(const std::string& address, int type);

    std::string m_commandLine;
    std::vector<std::string> m_targets;
    std::string m_folder;
    std::string m_address;
    std::string m_user;
    std::string m_password;
    int m_type = 1;
    QComboBox* m_host = nullptr;
    CDrawButton* m_drop = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
};

} // namespace remote::panel
