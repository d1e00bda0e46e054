/*
 * Builds a credentials form from the modify section of windowlayout.xml, runs it modally and keeps
 * the accepted name and password. DoModal reads the layout, creates the fields and buttons and
 * enters the base class's loop. The buttons come back through OnCommand, which either shows a
 * refusal and leaves the form open, or stores both texts and ends with 1. Cancelling and an
 * unusable layout both give 2, so the getters hold new values only after 1.
 */
#include "remote/app/panel/ModifyDialog.h"

#include "base/ProgramFolder.h"
#include "compat/winmsg/WinMsg.h"
#include "remote/app/panel/Controls.h"
#include "remote/core/Log.h"

#include <QLineEdit>

namespace remote::panel {

namespace {

QLineEdit* Field(QWidget* parent, int id, const LayoutControl& c, bool password)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    e->setGeometry(c.left, c.top, c.width, c.height);
    e->setFrame(false);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

CModifyDialog::CModifyDialog(std::string folder, QWidget* owner)
    : SkinnedDialog(owner, "CModifyDialog", "Modify"), m_folder(std::move(folder))
{
}

int CModifyDialog::DoModal()
{
    std::string bytes;
    WindowLayout layout;
    const std::string file = Utility::JoinPath(m_folder, "windowlayout.xml");
    if (!ReadWholeFile(file, bytes) || !ReadWindowLayout(bytes, layout) || !layout.modify.present) {
        Log(0, "Panel layout %s has no usable ModifyDialog\n", file.c_str());
        return 2;
    }
    if (!Shape(m_folder, layout.modify, "ModifyDialog"))
        return 2;
    for (const LayoutControl& c : layout.modify.controls) {
        if (c.cls == "ok" || c.cls == "back") {
            // OnCommand knows the two buttons by these ids: 1000 confirms, 1001 cancels.
            const int id = c.cls == "ok" ? 1000 : 1001;
            auto* b = new CDrawButton(this);
            if (!b->Create(id, QRect(c.left, c.top, c.width, c.height), QString::fromStdString(c.caption),
                           ResolvePicture(m_folder, c.image), {}, 0, 0)) {
                delete b;
                continue;
            }
            connect(b, &CControlBase::Command, this, [this](int id, int code, int) {
                if (code == 0)
                    OnCommand(id);
            });
        } else if (c.cls == "username") {
            m_userEdit = Field(this, 1002, c, false);
            m_userEdit->setMaxLength(19);
            WatchKeys(m_userEdit);
        } else if (c.cls == "password") {
            m_passwordEdit = Field(this, 1003, c, true);
            m_passwordEdit->setMaxLength(8);
            WatchKeys(m_passwordEdit);
        } else if (c.cls == "comfirmpassword") {
            m_confirmEdit = Field(this, 1004, c, true);
            m_confirmEdit->setMaxLength(8);
            WatchKeys(m_confirmEdit);
        }
    }
    if (m_userEdit)
        m_userEdit->setFocus();
    return SkinnedDialog::DoModal();
}

void CModifyDialog::OnCommand(int id)
{
    if (id == 1001) {
        done(2);
        return;
    }
    if (id != 1000)
        return;
    // A field the layout left out reads as an empty string, which is refused below, so the form
    // can be confirmed only when all three fields exist.
    const QString user = m_userEdit ? m_userEdit->text().left(19) : QString();
    const QString password = m_passwordEdit ? m_passwordEdit->text().left(8) : QString();
    const QString confirm = m_confirmEdit ? m_confirmEdit->text() : QString();
    // The checks run in order and the first failure picks the message; the form stays open with
    // what was typed.
    const wchar_t* refusal = nullptr;
    if (user.isEmpty())
        refusal = L"Please enter the username!";
    else if (password.isEmpty())
        refusal = L"Please enter the password!";
    else if (confirm.isEmpty() || confirm != password)
        refusal = L"Please reenter your password to confirm it is correct!";
    if (refusal) {
        compat::winmsg::MessageBox(nullptr, refusal, L"Error", compat::winmsg::MB_OK);
        return;
    }
    // The limits count UTF-16 units, but toStdString gives UTF-8, so a password of eight umlauts
    // is stored as 16 bytes.
    m_user = user.toStdString();
    m_password = password.toStdString();
    done(1);
}

} // namespace remote::panel
