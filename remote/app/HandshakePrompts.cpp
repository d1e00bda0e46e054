/*
 * Builds the three handshake dialogs on the stack, runs each with exec(), and copies the answer
 * out once the user has accepted. A cancelled dialog returns before that copy, so the caller's
 * strings keep what they held. The child widgets belong to the dialog and go with it when the
 * function returns, which is why their text is read first. The two password dialogs share the
 * helpers for the masked edit and the button row, while the session list closes through its own
 * check.
 */
#include "remote/app/HandshakePrompts.h"
#include "remote/app/MessageBoxes.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace remote {

namespace {

// Both buttons end exec(): the accept role gives Accepted, the reject role Rejected, and the
// callers test just that. The default button lets Enter in an edit log on.
QDialogButtonBox* LogOnButtons(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton("Log On", QDialogButtonBox::AcceptRole);
    ok->setObjectName("1");
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("2");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// The limit counts UTF-16 units as typed, not the bytes the caller later gets.
QLineEdit* PasswordEdit(QDialog& dialog, int limit)
{
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("1009");
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(limit);
    return edit;
}

} // namespace

bool RunPasswordDialog(QWidget* parent, bool passphrase, std::string& password)
{
    QDialog dialog(parent);
    dialog.setObjectName("1043");
    dialog.setWindowTitle("RVW Authentication");
    auto* form = new QFormLayout(&dialog);
    QLineEdit* edit = PasswordEdit(dialog, passphrase ? 128 : 8);
    form->addRow("Password:", edit);
    form->addRow(LogOnButtons(dialog));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The cap here counts UTF-8 bytes: 128 characters of three bytes make 384 and are cut to 256,
    // while 8 characters never reach it.
    password = edit->text().toStdString().substr(0, 256);
    return true;
}

bool RunLogonDialog(QWidget* parent, bool unsecure, std::string& user, std::string& password)
{
    QDialog dialog(parent);
    dialog.setObjectName(unsecure ? "1148" : "138");
    dialog.setWindowTitle(unsecure ? "RVWviewer Authentication - Unsecure Transmission"
                                   : "RVWviewer Authentication");
    auto* form = new QFormLayout(&dialog);
    // Added before the edits so that the warning stands above them.
    if (unsecure) {
        auto* warning =
            new QLabel("The password is not protected on its way to the server unless the data-stream "
                       "plug-in is used. Please update the server.",
                       &dialog);
        warning->setWordWrap(true);
        form->addRow(warning);
    }
    auto* userEdit = new QLineEdit(&dialog);
    userEdit->setObjectName("604");
    QLineEdit* passwordEdit = PasswordEdit(dialog, 32);
    form->addRow("Username:", userEdit);
    form->addRow("Password:", passwordEdit);
    form->addRow(LogOnButtons(dialog));
    dialog.raise();
    dialog.activateWindow();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The user name edit sets no limit of its own, so this cut is what bounds the name to 256
    // bytes.
    user = userEdit->text().toStdString().substr(0, 256);
    password = passwordEdit->text().toStdString().substr(0, 256);
    return true;
}

int RunSessionSelector(QWidget* parent, const std::vector<std::string>& names)
{
    QDialog dialog(parent);
    dialog.setObjectName("209");
    dialog.setWindowTitle("Session Selector");
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QTreeWidget(&dialog);
    list->setObjectName("1164");
    list->setHeaderLabels({"Select Helpdesk to connect to ......."});
    list->header()->resizeSection(0, 256);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows follow the order of names and the list is not sorted, so a row number is also the index
    // in names. Sorting the list would break the result.
    for (const std::string& n : names) {
        auto* item = new QTreeWidgetItem(list, {QString::fromStdString(n)});
        // Editing a label changes nothing in the result, as only the row number is returned.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    int chosen = 0;
    // Takes the current row and closes the dialog. One is added so that 0 stays free for Cancel:
    // the third row gives 2 + 1 = 3. Without a current row, as with an empty names, the box shows
    // and the dialog stays open.
    auto take = [&] {
        const QModelIndex at = list->currentIndex();
        if (!at.isValid()) {
            ShowBox(&dialog, QMessageBox::Critical, "Error", "No Items in ListView");
            return;
        }
        chosen = at.row() + 1;
        dialog.accept();
    };
    // OK goes through take rather than straight to accept, else the dialog could close as accepted
    // with chosen still 0.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, take);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, &dialog, take);
    QObject::connect(list, &QTreeWidget::itemClicked, &dialog, [&] {
        if (!list->currentIndex().isValid())
            ShowBox(&dialog, QMessageBox::Critical, "Error", "No Rvw server selected");
    });
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return chosen;
}

} // namespace remote
