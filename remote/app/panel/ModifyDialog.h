#pragma once

#include "remote/app/panel/SkinnedDialog.h"

#include <string>

class QLineEdit;

namespace remote::panel {

// The change-credentials dialog of the panel's modify button: a new user name (at most 19 characters),
// a password (at most 8) and its confirmation. The owner takes no input while it runs. The texts stay in
// the dialog's fields and its two getters; nothing is logged or stored.
class CModifyDialog : public SkinnedDialog {
    Q_OBJECT
public:
    CModifyDialog(std::string folder, QWidget* owner);
    // 1 confirmed (UserName and Password set), 2 cancelled or the layout unusable.
    int DoModal();
    std::string UserName() const { return m_user; }
    std::string Password() const { return m_password; }

protected:
    void OnCommand(int id) override;

private:
    std::string m_folder;
    std::string m_user;
    std::string m_password;
    QLineEdit* m_userEdit = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
};

} // namespace remote::panel
