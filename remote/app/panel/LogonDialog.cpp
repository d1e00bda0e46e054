/*
 * Builds the logon window from windowlayout.xml, fills its address list and turns the logon button
 * into a checked address, user, password and instrument type. DoModal creates the controls the
 * layout names, then OnInitDialog lists the addresses from the command line and the search, and
 * LoadSettings selects the remembered one. Clicks arrive in OnCommand, which either refuses and
 * leaves the window open or stores the results, saves them and closes with 1. A control may be
 * absent from the layout, so the member pointers are tested before use.
 */
#include "remote/app/panel/LogonDialog.h"

#include "base/ProgramFolder.h"
#include "compat/registry/Registry.h"
#include "compat/winmsg/WinMsg.h"
#include "remote/app/panel/Controls.h"
#include "remote/core/Log.h"
#include "remote/core/ParseDisplay.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdlib>

namespace remote::panel {

namespace {

// The remembered logon lives in the user's own registry stand-in: the machine-wide key the values were
// kept under elsewhere is not writable by a user.
constexpr const char* kLogonKey = "Software\\Microsoft\\Windows\\CurrentVersion\\";

// A remembered value longer than this counts as absent.
constexpr std::size_t kMaxRemembered = 30;

// The combo box that keeps its selection while the user types: editing its field never selects or adds
// an entry, and its drop-down button is one of the skinned buttons.
class KeptSelectionBox : public QComboBox {
public:
    explicit KeptSelectionBox(QWidget* parent) : QComboBox(parent)
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setObjectName("1002");
    }
    // Called after the list has closed. The function set in DoModal captures the dialog, which is
    // why the dialog's destructor clears it.
    std::function<void()> onHide;

protected:
    void hidePopup() override
    {
        // The base class closes the list first, so the button is unlatched and looks for the
        // cursor when the list is already gone.
        QComboBox::hidePopup();
        if (onHide)
            onHide();
    }
};

// Escape in the open list closes the list and goes no further: the dialog would take it as its close.
class ListEscape : public QObject {
public:
    explicit ListEscape(QComboBox* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The type is tested first, as the cast to QKeyEvent is valid only for a key event.
        // Returning false lets other events through to the list.
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Escape)
            return false;
        m_box->hidePopup();
        return true;
    }

private:
    QComboBox* m_box;
};

QLineEdit* Field(QWidget* parent, int id, const LayoutControl& c, bool password)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    // The field sits inside its drawn frame: a control at left 100 and 200 wide gives a field from
    // 110 with width 190, ending at the same right edge. The height is 20 whatever the layout
    // says.
    e->setGeometry(c.left + 10, c.top + 8, c.width - 10, 20);
    e->setFrame(false);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

CLogonDialog::CLogonDialog(std::string commandLine, std::vector<std::string> targets, std::string folder)
    : SkinnedDialog(nullptr, "CLogonDialog", "Log on"), m_commandLine(std::move(commandLine)),
      m_targets(std::move(targets)),
      m_folder(folder.empty() ? Utility::GetProgramFolder() : std::move(folder))
{
}

CLogonDialog::~CLogonDialog()
{
    // The address box outlives this part of the window and closes its list as the window goes; its
    // drop-down button is then no longer ours to unlatch.
    if (auto* box = dynamic_cast<KeptSelectionBox*>(m_host))
        box->onHide = nullptr;
}

int CLogonDialog::DoModal()
{
    std::string bytes;
    WindowLayout layout;
    const std::string file = Utility::JoinPath(m_folder, "windowlayout.xml");
    // The tests run in this order because each needs the one before: bytes read, then parsed, then
    // a logon section found.
    if (!ReadWholeFile(file, bytes) || !ReadWindowLayout(bytes, layout) || !layout.logon.present) {
        Log(0, "Panel layout %s has no usable LogonDialog\n", file.c_str());
        return 2;
    }
    if (!Shape(m_folder, layout.logon, "LogonDialog"))
        return 2;
    for (const LayoutControl& c : layout.logon.controls) {
        const QRect rect(c.left, c.top, c.width, c.height);
        // A button whose picture does not load is dropped and the dialog goes on without it.
        if (c.cls == "logon" || c.cls == "close") {
            auto* b = new CDrawButton(this);
            if (!b->Create(c.cls == "logon" ? 1000 : 1001, rect, QString::fromStdString(c.caption),
                           ResolvePicture(m_folder, c.image), {}, 0, 0)) {
                delete b;
                continue;
            }
            // Code 0 covers a click and a long press; a double click arrives with code 5 and is
            // ignored.
            connect(b, &CControlBase::Command, this, [this](int id, int code, int) {
                if (code == 0)
                    OnCommand(id);
            });
        } else if (c.cls == "host" && !m_host) {
            auto* box = new KeptSelectionBox(this);
            m_host = box;
            box->setGeometry(rect);
            box->setFrame(false);
            WatchKeys(box);
            WatchKeys(box->lineEdit());
            box->view()->installEventFilter(new ListEscape(box));
            // Leaves a square of the box's height at the right for the drop-down button. A box 300
            // by 36 gives an edit 300 - 36 - 20 = 244 wide and 20 high; max keeps tiny layouts
            // from giving a size below 1.
            box->lineEdit()->setGeometry(10, 8, std::max(1, c.width - c.height - 20),
                                         std::max(1, c.height - 16));
            auto* drop = new CDrawButton(box);
            // Placed in the box's own coordinates. Its id equals the logon button's, but its
            // Command goes to the handler below, which ignores the id, and does not reach
            // OnCommand.
            if (drop->Create(1000, QRect(c.width - c.height, 0, c.height, c.height), {},
                             ResolvePicture(m_folder, c.image), {}, 0, 0)) {
                m_drop = drop;
                connect(drop, &CControlBase::Command, box, [this, box](int, int code, int) {
                    if (code != 0)
                        return;
                    // Latched before the list opens, because closing the list is what unlatches;
                    // the other way round, a list that closed at once would leave the button down.
                    m_drop->SetLatched(true);
                    box->showPopup();
                });
                box->onHide = [this] {
                    if (m_drop)
                        m_drop->SetLatched(false);
                };
            } else {
                delete drop;
            }
        } else if (c.cls == "username") {
            m_userEdit = Field(this, 1165, c, false);
            // The limits of this field and of the password field match the cuts to 19 and 8 in
            // OnCommand; change them together.
            m_userEdit->setMaxLength(19);
            WatchKeys(m_userEdit);
        } else if (c.cls == "password") {
            m_passwordEdit = Field(this, 1166, c, true);
            m_passwordEdit->setMaxLength(8);
            WatchKeys(m_passwordEdit);
        }
    }
    // Needs the controls made above, since it fills them.
    OnInitDialog();
    return SkinnedDialog::DoModal();
}

// The type is kept as the row's item data, where OnCommand reads it. An address already listed
// keeps its first type, so the command line's type wins over the one the search reports.
int CLogonDialog::AddAddress(const std::string& address, int type)
{
    if (!m_host)
        return -1;
    for (int i = 0; i < m_host->count(); ++i)
        if (SameAddress(m_host->itemText(i).toStdString(), address))
            return i;
    m_host->addItem(QString::fromStdString(address), type);
    return m_host->count() - 1;
}

void CLogonDialog::OnInitDialog()
{
    if (m_host)
        m_host->setFocus();
    // "QW_IP:<address> QW_TYPE:<type>": the type's token ends the address one character before it.
    std::string line = m_commandLine;
    int type = 1;
    // For "QW_IP:host1 QW_TYPE:3" the token is found at 12: type becomes 3 and the line is cut to
    // its first 11 characters, which leaves "QW_IP:host1". Everything from the token on is
    // dropped, so the address has to come before the type. A token at 0 is handled apart, because
    // at - 1 would wrap to a huge length.
    if (const auto at = line.find("QW_TYPE:"); at != std::string::npos) {
        type = int(std::strtol(line.c_str() + at + 8, nullptr, 10));
        line = line.substr(0, at == 0 ? 0 : at - 1);
    }
    // The address is the rest of the line after the six characters of the token; an empty one is
    // not added.
    if (const auto at = line.find("QW_IP:"); at != std::string::npos && at + 6 < line.size())
        AddAddress(line.substr(at + 6), type);
    std::vector<FoundInstrument> found;
    SearchInstruments(m_targets, found);
    for (const FoundInstrument& f : found)
        AddAddress(f.address, f.type);
    LoadSettings();
}

void CLogonDialog::LoadSettings()
{
    const auto key = compat::RegistryKey::Open(kLogonKey, false);
    if (!key) {
        if (m_host && m_host->count() > 0)
            m_host->setCurrentIndex(0);
        return;
    }
    std::string address, user;
    // A missing or overlong address falls back to the first row; the user name further down is
    // judged on its own.
    const bool haveAddress = key->GetString("QWServerAdress", address) && address.size() <= kMaxRemembered;
    if (!haveAddress) {
        if (m_host && m_host->count() > 0)
            m_host->setCurrentIndex(0);
    } else if (m_host) {
        // A listed address is reused with the type it has in the list; the remembered type counts
        // only for an address added here. Either way the remembered address takes the selection,
        // even from one given on the command line.
        int row = -1;
        for (int i = 0; i < m_host->count() && row < 0; ++i)
            if (SameAddress(m_host->itemText(i).toStdString(), address))
                row = i;
        if (row < 0) {
            uint32_t type = 1;
            key->GetDword("QWType", type);
            m_type = int(type);
            row = AddAddress(address, m_type);
        }
        m_host->setCurrentIndex(row);
    }
    if (key->GetString("QWUserName", user) && user.size() <= kMaxRemembered && m_userEdit)
        m_userEdit->setText(QString::fromStdString(user));
}

void CLogonDialog::SaveSettings(const std::string& address, const std::string& user, int type)
{
    auto key = compat::RegistryKey::Open(kLogonKey, true);
    // Failing to open the key just means nothing is remembered; the logon goes on.
    if (!key)
        return;
    key->SetString("QWServerAdress", address);
    key->SetString("QWUserName", user);
    key->SetDword("QWType", uint32_t(type));
}

void CLogonDialog::OnCommand(int id)
{
    if (id == 1001) {
        done(2);
        return;
    }
    if (id != 1000)
        return;
    const QString address = m_host ? m_host->currentText().left(258) : QString();
    const QString user = m_userEdit ? m_userEdit->text().left(19) : QString();
    const QString password = m_passwordEdit ? m_passwordEdit->text().left(8) : QString();
    // The first empty entry in this order is reported. A field the layout lacks reads as empty, so
    // the logon is refused without it.
    const wchar_t* refusal = address.isEmpty()    ? L"Please enter the Host IP!"
                             : user.isEmpty()     ? L"Please enter the username!"
                             : password.isEmpty() ? L"Please enter the password!"
                                                  : nullptr;
    if (refusal) {
        compat::winmsg::MessageBox(nullptr, refusal, L"Error", compat::winmsg::MB_OK);
        return;
    }
    m_address = address.toStdString();
    m_user = user.toStdString();
    m_password = password.toStdString();
    // Typing does not move the selection, so row may name an entry other than the text in the
    // field. With no row selected, m_type stays as it is.
    const int row = m_host ? m_host->currentIndex() : -1;
    if (row >= 0) {
        m_type = m_host->itemData(row).toInt();
        // An exact comparison, unlike SameAddress: a change of letter case alone also asks the
        // instrument. An address that cannot be parsed gets type 1.
        if (m_host->itemText(row) != address) {
            // Another address was typed beside the selected entry: that instrument is asked its type.
            std::string host;
            int port = 0;
            m_type = ParseDisplay(m_address, host, port) ? QueryInstrumentType(host) : 1;
        }
    }
    // Saved before the dialog closes, so the values are remembered whether or not a connection
    // follows.
    SaveSettings(m_address, m_user, m_type);
    done(1);
}

} // namespace remote::panel
