/*
 * Shows the local and remote folders side by side and turns the user's actions into local file
 * operations or calls to the transfer engine. The two path fields hold the state of the sides: an
 * empty path means the drive list, otherwise it ends in a separator so that a name can simply be
 * appended. Folders and drives appear in brackets, and that text is what later tells them from
 * files. m_localFocus picks the side that Delete, New Folder and Rename act on. Remote listings
 * and transfers are started here and their results come back later through the report methods.
 */
#include "remote/app/FileTransferDialog.h"
#include "remote/app/MessageBoxes.h"

#include "remote/app/ExtensionWindows.h"
#include "remote/core/filetransfer/FileTransfer.h"
#include "remote/texts/MessageTexts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <sys/statvfs.h>

namespace remote {

namespace {

QString T(int id)
{
    return QString::fromUtf8(text::Message(id));
}

// Marks a folder, drive or special place; file names are listed bare. Lookups by text must use the
// same form as the list.
QString Bracketed(const QString& name)
{
    return "[ " + name + " ]";
}

bool IsBracketed(const QString& t)
{
    return t.startsWith("[ ") && t.endsWith(" ]");
}

QString Unbracket(const QString& t)
{
    // "[ src ]" has 7 characters, so 7 - 4 = 3 are taken from index 2: "src". Text without the
    // marks comes back unchanged.
    return IsBracketed(t) ? t.mid(2, t.size() - 4) : t;
}

QString DateText(const QDateTime& d)
{
    // Less reads this column back with the same format, so the two must change together.
    return d.toString("MM/dd/yyyy hh:mm");
}

// The special folders the platform has: documents and desktop (there is no counterpart of the network
// shortcuts folder, which is left out).
QList<std::pair<QString, QString>> SpecialFolders()
{
    QList<std::pair<QString, QString>> out;
    const std::pair<QString, QStandardPaths::StandardLocation> rows[] = {
        {"My Documents", QStandardPaths::DocumentsLocation},
        {"Desktop", QStandardPaths::DesktopLocation},
    };
    for (const auto& [name, where] : rows) {
        const QString path = QStandardPaths::writableLocation(where);
        // An empty path means the platform knows no such folder, and the entry is left out.
        if (!path.isEmpty())
            out.append({name, path});
    }
    return out;
}

// The name dialog (157): a title, a comment and a line of at most 255 characters; OK only while the line
// holds something other than blanks. Empty when cancelled.
QString AskName(QWidget* parent, const QString& title, const QString& comment, const QString& initial)
{
    // The dialog lives on the stack and owns its widgets, so they go when the function returns;
    // the text is copied out before that.
    QDialog d(parent);
    d.setObjectName("157");
    d.setWindowTitle(title);
    auto* text = new QLabel(comment, &d);
    text->setObjectName("1111");
    auto* edit = new QLineEdit(initial, &d);
    edit->setObjectName("1110");
    edit->setMaxLength(255);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName("1");
    auto update = [edit, ok] { ok->setEnabled(!edit->text().trimmed().isEmpty()); };
    QObject::connect(edit, &QLineEdit::textChanged, &d, update);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // The initial text was set before the signal was connected, so the button's first state has to
    // be worked out by hand.
    update();
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(text);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // Blanks are trimmed for the check but not in the result. Callers take the empty string as a
    // cancel.
    return d.exec() == QDialog::Accepted ? edit->text() : QString();
}

// QTreeWidget sorts by comparing items with operator<, which by default would compare sizes and
// dates as text. This one passes the cells of the current sort column to FileTransferDialog::Less.
class SortedItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item outside a tree has no sort column and falls back to the name.
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        return FileTransferDialog::Less(c, text(c), other.text(c));
    }
};

} // namespace

// The cells hold display text, so sizes and dates are parsed back before comparing. As plain text
// "12/31/2023" would sort after "01/01/2024", because the month comes first. Names compare without
// regard to case.
bool FileTransferDialog::Less(int column, const QString& a, const QString& b)
{
    if (column == 1) {
        const int64_t x = filetransfer::SizeFromText(a.toStdString());
        const int64_t y = filetransfer::SizeFromText(b.toStdString());
        return x < y;
    }
    if (column == 2)
        return QDateTime::fromString(a, "MM/dd/yyyy hh:mm") < QDateTime::fromString(b, "MM/dd/yyyy hh:mm");
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

FileTransferDialog::FileTransferDialog(ExtensionWindows& owner, filetransfer::FileTransfer& engine,
                                       const std::string& desktopName)
    : QDialog(nullptr), m_owner(owner), m_engine(engine)
{
    setObjectName("1042");
    QString name = QString::fromStdString(desktopName);
    // A long desktop name is cut to 124 characters and marked with dots.
    if (name.size() > 124)
        name = name.left(124) + "...";
    // Both values go into one arg call, so a "%1" or "%2" inside the desktop name is not replaced
    // in turn.
    setWindowTitle(QString(" %1 < %2>  -  Farglass").arg(T(50113), name));
    setMinimumSize(611, 429);
    auto label = [&](const char* id, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(id);
        return l;
    };
    auto button = [&](const char* id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(id);
        // Keeps Enter from pressing a button that happens to have the focus.
        b->setAutoDefault(false);
        return b;
    };
    auto list = [&](const char* id) {
        auto* l = new QTreeWidget(this);
        l->setObjectName(id);
        l->setColumnCount(3);
        l->setHeaderLabels({"Name", "Size", "Modified"});
        l->setRootIsDecorated(false);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->setSelectionBehavior(QAbstractItemView::SelectRows);
        l->setColumnWidth(0, 166);
        l->setColumnWidth(1, 70);
        l->setColumnWidth(2, 100);
        l->header()->setSectionsClickable(true);
        return l;
    };
    m_localDrives = new QComboBox(this);
    m_localDrives->setObjectName("1065");
    m_remoteDrives = new QComboBox(this);
    m_remoteDrives->setObjectName("1066");
    m_localLabel = label("1144", "LOCAL MACHINE");
    m_remoteLabel = label("1145", "REMOTE MACHINE");
    m_localRoot = button("1067", "\\");
    m_localUp = button("1068", "..");
    m_remoteRoot = button("1069", "\\");
    m_remoteUp = button("1070", "..");
    m_localPath = new QLineEdit(this);
    m_localPath->setObjectName("1048");
    m_localPath->setReadOnly(true);
    m_remotePath = new QLineEdit(this);
    m_remotePath->setObjectName("1049");
    m_remotePath->setReadOnly(true);
    m_localList = list("1063");
    m_remoteList = list("1064");
    m_localStatus = label("1072", "");
    m_remoteStatus = label("1073", "");
    m_send = button("1043", "Send >>");
    m_receive = button("1044", "<< Receive");
    m_stop = button("1047", "Stop");
    // Hidden until the engine reports through ShowStop that a transfer can be stopped.
    m_stop->hide();
    m_delete = button("1108", "Delete");
    m_newFolder = button("1109", "New Folder");
    m_rename = button("1136", "Rename");
    m_minimize = button("1124", "Minimize");
    m_close = button("2", "Close");
    m_historyLabel = label("1146", "History :");
    m_history = new QComboBox(this);
    m_history->setObjectName("1077");
    m_progressLabel = label("1147", "Progress :");
    m_progress = new QProgressBar(this);
    m_progress->setObjectName("1045");
    m_progress->setTextVisible(false);
    // The bar counts up to one block size whatever the file's size; ShowProgress scales the file
    // to that range.
    m_progress->setRange(0, int(m_engine.BlockSize()));
    m_progressText = label("1129", "");
    // The progress text keeps to its 180 pixels: a size smaller than the dialog's.
    QFont small = m_progressText->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_progressText->setFont(small);
    m_counter = label("1075", "");
    m_status = new QStatusBar(this);
    m_status->setObjectName("1046");
    m_status->setSizeGripEnabled(false);
    m_status->showMessage(T(50114));

    connect(m_localList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* i) { OpenLocalItem(i->text(0)); });
    connect(m_remoteList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i) {
        // Opening a folder clears the remote list and sends a request, so it must not happen while
        // the engine is at work. The local list needs no such check, as it is read from disk
        // directly.
        if (!m_engine.Busy())
            OpenRemoteItem(i->text(0));
    });
    connect(m_localList, &QTreeWidget::itemSelectionChanged, this, [this] {
        // The side whose selection changed last becomes the target of Delete, New Folder and
        // Rename.
        m_localFocus = true;
        UpdateButtons();
    });
    connect(m_remoteList, &QTreeWidget::itemSelectionChanged, this, [this] {
        m_localFocus = false;
        UpdateButtons();
    });
    connect(m_localList->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { SortBy(m_localList, c, c); });
    // The flag index selects a stored sort direction: 0 to 2 for the local columns, 3 to 5 for the
    // remote ones.
    connect(m_remoteList->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { SortBy(m_remoteList, c, 3 + c); });
    connect(m_localDrives, &QComboBox::activated, this,
            [this](int) { OpenLocalItem(m_localDrives->currentText()); });
    connect(m_remoteDrives, &QComboBox::activated, this,
            [this](int) { OpenRemoteItem(m_remoteDrives->currentText()); });
    connect(m_localRoot, &QPushButton::clicked, this, [this] { ListLocal("/"); });
    connect(m_localUp, &QPushButton::clicked, this, [this] { OpenLocalItem(Bracketed("..")); });
    connect(m_remoteRoot, &QPushButton::clicked, this, [this] {
        const QString p = RemotePath();
        // The first three characters are the drive's root, as "C:\" in "C:\Users\". A shorter path
        // has no root to go to.
        if (p.size() >= 3 && !m_engine.Busy())
            ListRemote(p.left(3).toStdString());
    });
    connect(m_remoteUp, &QPushButton::clicked, this, [this] {
        if (!m_engine.Busy())
            OpenRemoteItem(Bracketed(".."));
    });
    connect(m_send, &QPushButton::clicked, this, &FileTransferDialog::Send);
    connect(m_receive, &QPushButton::clicked, this, &FileTransferDialog::Receive);
    connect(m_stop, &QPushButton::clicked, this, &FileTransferDialog::StopTransfer);
    connect(m_delete, &QPushButton::clicked, this, &FileTransferDialog::DeleteSelected);
    connect(m_newFolder, &QPushButton::clicked, this,
            [this] { NewFolder(AskName(this, T(50270), m_localFocus ? T(50130) : T(50134), {})); });
    connect(m_rename, &QPushButton::clicked, this, [this] {
        // The selection is checked before the name is asked for, so the user does not type a name
        // in vain; RenameSelected reads it again afterwards.
        const QStringList sel = SelectedTexts(m_localFocus ? m_localList : m_remoteList);
        if (sel.size() != 1) {
            ShowBox(this, QMessageBox::Information, T(50257), T(50256));
            return;
        }
        RenameSelected(AskName(this, T(50258), T(50259), Unbracket(sel.front())));
    });
    connect(m_minimize, &QPushButton::clicked, this, [this] { showMinimized(); });
    connect(m_close, &QPushButton::clicked, this, [this] { close(); });

    LoadLocalDrives();
    m_history->addItem(T(50115));
    // Both paths are still empty here, so this disables the buttons that need a folder.
    UpdateButtons();
    resize(760, 520);
}

// --- local side ---

void FileTransferDialog::LoadLocalDrives()
{
    m_localDrives->clear();
    m_localList->clear();
    // An empty path marks the drive list: OpenLocalItem then takes an item's name as a full path,
    // and commands that need a folder do nothing.
    m_localPath->clear();
    // The "drives": the root, the home folder and the mounted volumes, typed by what they report.
    QList<std::pair<QString, QString>> drives = {{"/", "Local Disk"}, {QDir::homePath(), "Local Disk"}};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // The root is already the first entry, so it is skipped here along with volumes that
        // cannot be used.
        if (!v.isValid() || !v.isReady() || v.rootPath() == "/")
            continue;
        const QByteArray fs = v.fileSystemType();
        QString type = "Local Disk";
        // The first match decides. Prefixes are compared for the network types, so "nfs4" counts
        // like "nfs"; the system's own file systems at the end of the chain are left out of the
        // list.
        if (fs.startsWith("nfs") || fs.startsWith("cifs") || fs.startsWith("smb") ||
            fs.startsWith("fuse.sshfs"))
            type = "Network";
        else if (fs == "iso9660" || fs == "udf")
            type = "CD-ROM";
        else if (v.device().startsWith("/dev/sd") && v.rootPath().startsWith("/media"))
            type = "Removable";
        else if (fs == "tmpfs" || fs == "proc" || fs == "sysfs" || fs == "overlay" || fs.startsWith("cgroup"))
            continue;
        drives.append({v.rootPath(), type});
    }
    for (const auto& [path, type] : drives) {
        AddItem(m_localList, Bracketed(path), type, {}, 2);
        // The box shows "[ /data ] - Local Disk" and carries the bare path "/data" as item data,
        // while the list shows just "[ /data ]". OpenLocalItem has to cope with both forms.
        m_localDrives->addItem(Bracketed(path) + " - " + type, path);
    }
    for (const auto& [name, path] : SpecialFolders()) {
        AddItem(m_localList, Bracketed(name), "Folder", {}, 0);
        m_localDrives->addItem(Bracketed(name), path);
    }
    // No drive is shown as chosen, since no folder is open yet.
    m_localDrives->setCurrentIndex(-1);
}

void FileTransferDialog::OpenLocalItem(const QString& text)
{
    // The text comes from a double-clicked row or from the drive box. A match in the box wins and
    // yields the path stored with it; otherwise the text is read relative to the current path.
    QString path = LocalPath();
    const int box = m_localDrives->findText(text);
    if (box >= 0) {
        path = m_localDrives->itemData(box).toString();
    } else if (text == Bracketed("..")) {
        // At "/" there is nothing above, and in the drive list the path is empty.
        if (path.size() <= 1)
            return;
        // The trailing slash goes first, then the last part: "/usr/lib/" becomes "/usr/lib", and
        // the text up to its last slash is "/usr/".
        QString p = path.left(path.size() - 1);
        path = p.left(p.lastIndexOf('/') + 1);
    } else if (IsBracketed(text)) {
        const QString name = Unbracket(text);
        bool special = false;
        // From the drive list, where the path is empty, a special name stands for its platform
        // folder.
        for (const auto& [n, p] : SpecialFolders())
            if (n == name && path.isEmpty()) {
                path = p;
                special = true;
            }
        // In the drive list the row's name is a full path, as "/data"; inside a folder it is a
        // child to append, as "/usr/" + "lib".
        if (!special)
            path = path.isEmpty() ? name : path + name;
    } else if (QDir(text).exists() && text.startsWith('/')) {
        path = text;
    } else {
        // What is left is a plain file, and double-clicking one has no effect.
        return;
    }
    // The rest of the dialog joins path and name without adding a separator, so the slash must be
    // there.
    if (!path.endsWith('/'))
        path += '/';
    ListLocal(path.toStdString());
}

void FileTransferDialog::ListLocal(const std::string& folder)
{
    m_localStatus->setText(T(50086));
    const QDir dir(QString::fromStdString(folder));
    // Checked before anything is cleared: a folder that cannot be read leaves the old list and
    // path in place, with just the status changed.
    if (!dir.exists() || !dir.isReadable()) {
        m_localStatus->setText(T(50087));
        return;
    }
    m_localList->clear();
    m_localPath->setText(QString::fromStdString(folder));
    int count = 0;
    // The parent row is added by hand, because the filter below leaves out "." and ".."; it is not
    // part of the count.
    AddItem(m_localList, Bracketed(".."), "Folder", {}, 0);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.isDir())
            AddItem(m_localList, Bracketed(e.fileName()), "Folder", DateText(e.lastModified()), 0);
        else
            AddItem(m_localList, e.fileName(),
                    QString::fromStdString(filetransfer::SizeText(uint64_t(e.size()))),
                    DateText(e.lastModified()), 1);
        ++count;
    }
    m_localStatus->setText(QString(" > %1 %2").arg(count).arg(T(50240)));
    // Receive leaves the names of its queue here. The next listing selects those it finds and then
    // forgets them, so later listings do not select them again.
    if (!m_reselect.isEmpty()) {
        Select(true, m_reselect);
        m_reselect.clear();
    }
    UpdateButtons();
}

QString FileTransferDialog::LocalPath() const
{
    return m_localPath->text();
}

QString FileTransferDialog::RemotePath() const
{
    // After a refusal the path field holds a message, not a path. Returning an empty string makes
    // the commands that check for a remote path stop.
    return m_accessDenied ? QString() : m_remotePath->text();
}

// --- remote side ---

void FileTransferDialog::OpenRemoteItem(const QString& text)
{
    QString path = RemotePath();
    const int box = m_remoteDrives->findText(text);
    // Box entries for drives carry their type, so "[ C: ] - Local Disk" is cut at " - " to "[ C:
    // ]", the form the list uses.
    QString item = box >= 0 ? text.left(text.indexOf(" - ") < 0 ? text.size() : text.indexOf(" - ")) : text;
    const QString name = Unbracket(item);
    if (item == Bracketed("..")) {
        // A drive root such as "C:\" has three characters and nothing above it.
        if (path.size() <= 3)
            return;
        // "C:\Users\" loses its last backslash, and the text up to the one before it is "C:\".
        QString p = path.left(path.size() - 1);
        path = p.left(p.lastIndexOf('\\') + 1);
    } else if (IsBracketed(item) && name.size() == 2 && name[1] == ':') {
        // A drive is an absolute place, so it replaces the current path and is not appended to it.
        path = name + "\\";
    } else if (IsBracketed(item) &&
               (name == "My Documents" || name == "Desktop" || name == "Network Favorites") &&
               (box >= 0 || path.isEmpty())) {
        // These names count as special places when chosen in the box or in the drive list. Inside
        // a folder a row called "Desktop" is an ordinary subfolder and falls to the next branch.
        path = name + "\\";
    } else if (IsBracketed(item)) {
        path += name + "\\";
    } else {
        // Text without brackets is a file, which cannot be opened.
        return;
    }
    ListRemote(path.toStdString());
}

void FileTransferDialog::ListRemote(const std::string& folder)
{
    // The list empties at once and the path is set before the answer; the rows arrive later
    // through AddRemoteEntry.
    m_remoteList->clear();
    m_remotePath->setText(QString::fromStdString(folder));
    m_engine.ListFolder(folder);
}

void FileTransferDialog::SetRemoteDrives(const std::vector<std::pair<std::string, std::string>>& items)
{
    m_remoteDrives->clear();
    m_remoteList->clear();
    for (const auto& [text, type] : items) {
        const QString t = QString::fromStdString(text);
        // A drive has the form "[ C: ]": six characters with the colon at index 3. Other entries
        // are special folders and get the folder icon.
        const bool drive = t.size() == 6 && t[3] == ':';
        AddItem(m_remoteList, t, QString::fromStdString(type), {}, drive ? 2 : 0);
        // The " - " joint is what OpenRemoteItem looks for to get the bare entry back.
        m_remoteDrives->addItem(drive ? t + " - " + QString::fromStdString(type) : t);
    }
    m_remoteDrives->setCurrentIndex(-1);
    UpdateButtons();
}

void FileTransferDialog::RemoteListStarted(const std::string& path)
{
    m_remoteList->clear();
    // An empty path keeps the one ListRemote put in the field; any other replaces it.
    if (!path.empty())
        m_remotePath->setText(QString::fromStdString(path));
}

void FileTransferDialog::AddRemoteEntry(const filetransfer::ListEntry& e)
{
    const QString name = QString::fromStdString(e.name);
    const QString date =
        QString::fromStdString(filetransfer::DateText(filetransfer::FiletimeToUnix(e.writeTime), false));
    // The row for the parent folder gets no date.
    if (e.IsFolder())
        AddItem(m_remoteList, Bracketed(name), "Folder", name == ".." ? QString() : date, 0);
    else
        AddItem(m_remoteList, name, QString::fromStdString(filetransfer::SizeText(e.size)), date, 1);
}

void FileTransferDialog::RemoteListEnded()
{
    UpdateButtons();
}

void FileTransferDialog::SetRemoteStatus(const std::string& text)
{
    m_remoteStatus->setText(QString::fromStdString(text));
}

void FileTransferDialog::ReloadRemote()
{
    // With no folder open, or after access was refused, there is nothing to ask for again.
    if (!RemotePath().isEmpty())
        ListRemote(RemotePath().toStdString());
}

void FileTransferDialog::ReloadLocal()
{
    if (!LocalPath().isEmpty())
        ListLocal(LocalPath().toStdString());
}

void FileTransferDialog::AccessAnswered(bool granted)
{
    if (granted)
        return;
    // Set first, because RemotePath and TransferLayout both read it. It keeps the remote list
    // disabled even when the layout returns to normal.
    m_accessDenied = true;
    m_remotePath->setText(T(50079));
    m_remoteDrives->clear();
    m_remoteList->clear();
    m_remoteList->setEnabled(false);
    // The layout of a running transfer is borrowed to hide and disable the commands; Close is then
    // shown again so that the user can still leave.
    TransferLayout(true);
    m_close->show();
}

void FileTransferDialog::VersionChanged(int version)
{
    m_version = version;
    // Version 1 has no Rename button; TransferLayout applies the same rule whenever it shows the
    // buttons again.
    m_rename->setVisible(version != 1);
    m_progress->setRange(0, int(m_engine.BlockSize()));
}

// --- transfers ---

QStringList FileTransferDialog::SelectedTexts(QTreeWidget* list) const
{
    // Walks the rows from top to bottom, so the texts come in display order. Copies are returned,
    // which stay valid if the list is refilled while a question is open.
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            out << list->topLevelItem(i)->text(0);
    return out;
}

bool FileTransferDialog::HasText(QTreeWidget* list, const QString& text) const
{
    // Compares the whole text of the name column. A folder "[ a ]" and a file "a" are therefore
    // different entries.
    return !list->findItems(text, Qt::MatchExactly, 0).isEmpty();
}

void FileTransferDialog::Select(bool local, const QStringList& texts)
{
    QTreeWidget* list = local ? m_localList : m_remoteList;
    list->clearSelection();
    for (const QString& t : texts)
        for (QTreeWidgetItem* i : list->findItems(t, Qt::MatchExactly, 0)) {
            i->setSelected(true);
            list->scrollToItem(i);
        }
    // Set directly, since the selection signal does not fire when none of the texts was found and
    // nothing had been selected.
    m_localFocus = local;
    UpdateButtons();
}

// Returns 1 for Yes, 2 for Yes for All, 3 for No and 4 for No for all. The callers keep the value
// as their mode: 1 and 3 ask again at the next item, 2 stops asking.
int FileTransferDialog::Confirm(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, this);
    box.setObjectName("182");
    QPushButton* yes = box.addButton("Yes", QMessageBox::YesRole);
    QPushButton* all = box.addButton("Yes for All", QMessageBox::YesRole);
    QPushButton* no = box.addButton("No", QMessageBox::NoRole);
    QPushButton* none = box.addButton("No for all", QMessageBox::NoRole);
    yes->setObjectName("1132");
    all->setObjectName("1131");
    no->setObjectName("1133");
    none->setObjectName("1134");
    box.setDefaultButton(yes);
    // Escape and closing the box count as No, so dismissing the question leaves the item alone.
    box.setEscapeButton(no);
    box.exec();
    const QAbstractButton* c = box.clickedButton();
    return c == yes ? 1 : c == all ? 2 : c == none ? 4 : 3;
}

void FileTransferDialog::Send()
{
    if (m_engine.Busy() || LocalPath().isEmpty() || RemotePath().isEmpty())
        return;
    int mode = 1;
    std::vector<std::string> queue;
    for (const QString& t : SelectedTexts(m_localList)) {
        if (t == Bracketed(".."))
            continue;
        // A question is needed just for names that exist on the other side. After "Yes for All"
        // the mode is 2, and later clashes are queued without asking.
        if (HasText(m_remoteList, t) && (mode == 1 || mode == 3)) {
            mode = IsBracketed(t)
                       ? Confirm(T(50272), QString("%1 < %2 >\n%3").arg(T(50253), Unbracket(t), T(50254)))
                       : Confirm(T(50117), QString("%1 < %2 >\n%3").arg(T(50095), t, T(50116)));
            if (mode == 3)
                continue;
            // The loop ends here; items queued before this answer are still sent.
            if (mode == 4)
                break;
        }
        queue.push_back(t.toStdString());
    }
    // Must come before the layout changes: with nothing to transfer, no TransferEnded would follow
    // to bring the buttons back.
    if (queue.empty())
        return;
    m_localStatus->setText(QString(" > %1 %2").arg(queue.size()).arg(T(50118)));
    AddHistory(QString("%1 %2 %3").arg(T(50119)).arg(queue.size()).arg(T(50120)).toStdString());
    // Switched before the engine starts, so that an end reported from within the call would still
    // come last and restore the buttons.
    TransferLayout(true);
    m_engine.Send(LocalPath().toStdString(), queue, RemotePath().toStdString());
}

void FileTransferDialog::Receive()
{
    if (m_engine.Busy() || LocalPath().isEmpty() || RemotePath().isEmpty())
        return;
    int mode = 1;
    std::vector<std::string> queue;
    QStringList names;
    for (const QString& t : SelectedTexts(m_remoteList)) {
        if (t == Bracketed(".."))
            continue;
        // The same rules as in Send, with the local list as the side that may already hold the
        // name.
        if (HasText(m_localList, t) && (mode == 1 || mode == 3)) {
            mode = IsBracketed(t)
                       ? Confirm(T(50272), QString("%1 < %2 >\n\n%3").arg(T(50255), Unbracket(t), T(50254)))
                       : Confirm(T(50117), QString("%1 < %2 >\n\n%3").arg(T(50095), t, T(50121)));
            if (mode == 3)
                continue;
            if (mode == 4)
                break;
        }
        queue.push_back(t.toStdString());
        names << t;
    }
    if (queue.empty())
        return;
    m_remoteStatus->setText(QString(" > %1 %2").arg(queue.size()).arg(T(50118)));
    AddHistory(QString("%1 %2 %3 ").arg(T(50122)).arg(queue.size()).arg(T(50123)).toStdString());
    // Kept in list form, brackets included, because Select looks for the exact row text once the
    // local folder is listed again.
    m_reselect = names;
    TransferLayout(true);
    m_engine.Receive(RemotePath().toStdString(), queue, LocalPath().toStdString());
}

void FileTransferDialog::StopTransfer()
{
    m_engine.Stop();
}

void FileTransferDialog::ShowStop(bool shown)
{
    // A request to show the button counts just while the engine is transferring.
    m_stop->setVisible(shown && m_engine.Transferring());
}

void FileTransferDialog::TransferEnded()
{
    TransferLayout(false);
    raise();
    activateWindow();
}

void FileTransferDialog::TransferLayout(bool running)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_send, m_receive, m_delete, m_newFolder, m_close})
        w->setVisible(!running);
    // Rename is kept out of the loop above because it also depends on the protocol version.
    m_rename->setVisible(!running && m_version != 1);
    m_minimize->setVisible(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_localList, m_localDrives, m_localRoot, m_localUp,
                                                      m_remoteDrives, m_remoteRoot, m_remoteUp})
        w->setEnabled(!running);
    // After a refusal the remote list stays disabled, transfer or not.
    m_remoteList->setEnabled(!running && !m_accessDenied);
    // The end of a transfer hides Stop, but its start does not show it; that is left to ShowStop.
    if (!running)
        m_stop->hide();
}

// --- commands ---

void FileTransferDialog::DeleteSelected()
{
    // The mode starts at 1, so the first item brings up a question; the values are those of
    // Confirm.
    int mode = 1;
    if (m_localFocus) {
        const QString path = LocalPath();
        if (path.isEmpty())
            return;
        for (const QString& t : SelectedTexts(m_localList)) {
            if (t == Bracketed(".."))
                continue;
            const bool folder = IsBracketed(t);
            const QString name = Unbracket(t);
            // Items whose full path exceeds 260 characters are passed over without a question.
            if ((path + name).size() > 260)
                continue;
            if (mode == 1 || mode == 3) {
                mode = Confirm(folder ? T(50264) : T(50125),
                               QString("%1\n\n< %2 > ?\n").arg(folder ? T(50265) : T(50126), name));
                if (mode == 3)
                    continue;
                if (mode == 4)
                    break;
            }
            // The trash keeps what the user deleted; without one the deletion fails and says so.
            if (!QFile::moveToTrash(path + name)) {
                AddHistory(QString("%1 < %2 >").arg(folder ? T(50267) : T(50127), path + name).toStdString());
                // One failure ends the run, so the remaining items are not tried.
                break;
            }
            AddHistory(QString("%1 < %2 > %3")
                           .arg(folder ? T(50109) : T(50095), path + name, T(50128))
                           .toStdString());
        }
        // The list is read again even after a failure, because earlier items may already be gone.
        ReloadLocal();
        return;
    }
    if (m_engine.Busy() || RemotePath().isEmpty())
        return;
    // The questions come first and the deletions after, so the engine is not called until the last
    // answer is in.
    std::vector<std::string> paths;
    for (const QString& t : SelectedTexts(m_remoteList)) {
        if (t == Bracketed(".."))
            continue;
        const bool folder = IsBracketed(t);
        if (mode == 1 || mode == 3) {
            mode = Confirm(folder ? T(50264) : T(50125),
                           QString("%1\n\n< %2 > ?\n").arg(folder ? T(50266) : T(50129), Unbracket(t)));
            if (mode == 3)
                continue;
            if (mode == 4)
                break;
        }
        // The row text is passed with its brackets, so a folder goes out as "C:\tmp\[ old ]" and a
        // file as "C:\tmp\old".
        paths.push_back((RemotePath() + t).toStdString());
    }
    for (const std::string& p : paths)
        m_engine.Delete(p);
}

void FileTransferDialog::NewFolder(const QString& name)
{
    // This also catches a cancelled name dialog, which returns an empty string.
    if (name.trimmed().isEmpty())
        return;
    if (m_localFocus) {
        const QString path = LocalPath();
        // The limit of 248 characters covers path and name together; a longer one is dropped
        // without a message.
        if (path.isEmpty() || (path + name).size() > 248)
            return;
        // Looks for the bracketed form, so just an existing folder counts as a clash here.
        if (HasText(m_localList, Bracketed(name))) {
            AddHistory(QString("%1 < %2 >: %3").arg(T(50131), path + name, T(50273)).toStdString());
            return;
        }
        if (QDir().mkdir(path + name)) {
            AddHistory(QString("%1 < %2 > %3").arg(T(50132), path + name, T(50133)).toStdString());
            ReloadLocal();
        } else {
            AddHistory(QString("%1 < %2 >").arg(T(50131), path + name).toStdString());
        }
        return;
    }
    const QString path = RemotePath();
    if (m_engine.Busy() || path.isEmpty() || (path + name).size() > 248)
        return;
    if (HasText(m_remoteList, Bracketed(name))) {
        AddHistory(QString("%1 < %2 > %3: %4").arg(T(50107), path, T(50108), T(50273)).toStdString());
        return;
    }
    m_engine.MakeFolder((path + name).toStdString());
}

void FileTransferDialog::RenameSelected(const QString& newName)
{
    QTreeWidget* list = m_localFocus ? m_localList : m_remoteList;
    const QStringList sel = SelectedTexts(list);
    // Needed although the button checks too: the name dialog may have been cancelled, and this
    // method can be called without the button.
    if (sel.size() != 1 || newName.trimmed().isEmpty())
        return;
    const QString old = Unbracket(sel.front());
    const QString path = m_localFocus ? LocalPath() : RemotePath();
    if ((path + newName).size() > 248 || (!m_localFocus && newName.contains('*')))
        return;
    // Both forms are looked up, because a file and a folder cannot share a name in one place.
    if (HasText(list, newName) || HasText(list, Bracketed(newName))) {
        AddHistory((m_localFocus ? QString("%1 < %2 >: %3").arg(T(50260), old, T(50273))
                                 : QString("%1 < %2 > %3: %4").arg(T(50260), old, T(50108), T(50273)))
                       .toStdString());
        return;
    }
    if (m_localFocus) {
        if (QDir().rename(path + old, path + newName))
            AddHistory(QString("%1 < %2 > %3 < %4 >")
                           .arg(T(50261), path + old, T(50262), path + newName)
                           .toStdString());
        else
            AddHistory(QString("%1 < %2 >").arg(T(50260), path + old).toStdString());
        // Runs after success and failure alike, so the list shows what is on disk.
        ReloadLocal();
        return;
    }
    // Both full paths go out without brackets, whether the item is a file or a folder.
    if (!m_engine.Busy())
        m_engine.Rename((path + old).toStdString(), (path + newName).toStdString());
}

// --- reports ---

void FileTransferDialog::AddHistory(const std::string& text)
{
    QString t = QString::fromStdString(text).left(768);
    m_status->showMessage(t);
    const QDateTime now = QDateTime::currentDateTime();
    m_history->addItem(QString(" > %1 %2 - %3").arg(now.toString("MM/dd/yy"), now.toString("hh:mm:ss"), t));
    // Selects the line just added, so the closed box shows the latest event.
    m_history->setCurrentIndex(m_history->count() - 1);
}

void FileTransferDialog::ShowProgress(uint64_t done, uint64_t total)
{
    const uint64_t b = m_engine.BlockSize();
    // A count of zero marks the start of a file: the bar is reset and the clock restarted, so the
    // speed is that of the current file.
    if (done == 0) {
        m_progress->setRange(0, int(b));
        m_progress->setValue(0);
        // No percentage equals -1, so the first report of a file draws its text even at 0%.
        m_lastPercent = -1;
        m_fileClock.start();
    }
    // At least one block, since a file smaller than a block would otherwise lead to a division by
    // zero below.
    const uint64_t blocks = std::max<uint64_t>(total / b, 1);
    // With blocks of 8192, a file of 81920 has 10. At 40960 done, 5 * 8192 / 10 = 4096, half the
    // bar, and the percentage is 5 * 100 / 10 = 50. The upper bounds hold if more is reported than
    // the total.
    m_progress->setValue(int(std::min<uint64_t>((done / b) * b / blocks, b)));
    const int percent = int(std::min<uint64_t>((done / b) * 100 / blocks, 100));
    // The text changes just when the whole percentage does, which spares a redraw for each report.
    if (percent != m_lastPercent) {
        m_lastPercent = percent;
        // At least one millisecond, so the speed is not divided by zero right after the start.
        const double seconds = std::max<qint64>(m_fileClock.elapsed(), 1) / 1000.0;
        const double kb = double(done) / 1024;
        char text[96];
        std::snprintf(text, sizeof text, "%d%% (%4.0f kb @ ~%4.0f kb/s)", percent, kb, kb / seconds);
        m_progressText->setText(text);
    }
}

void FileTransferDialog::ShowCounter(int index, int total)
{
    m_counter->setText(QString("File %1/%2").arg(index).arg(total));
}

// --- buttons, sorting, layout ---

QTreeWidgetItem* FileTransferDialog::AddItem(QTreeWidget* list, const QString& name, const QString& size,
                                             const QString& date, int icon)
{
    // Constructed with the list as parent, the item adds itself at the end and belongs to the
    // list, which deletes it when cleared.
    auto* i = new SortedItem(list, QStringList{name, size, date});
    // The icon argument is an index into this array and is not checked: 0 folder, 1 file, 2 drive.
    const QStyle::StandardPixmap icons[] = {QStyle::SP_DirIcon, QStyle::SP_FileIcon, QStyle::SP_DriveHDIcon};
    i->setIcon(0, style()->standardIcon(icons[icon]));
    return i;
}

void FileTransferDialog::UpdateButtons()
{
    // A transfer needs an open folder on both sides; the commands below need one just on the side
    // in focus.
    const bool both = !LocalPath().isEmpty() && !RemotePath().isEmpty();
    m_send->setEnabled(both);
    m_receive->setEnabled(both);
    const bool focused = !(m_localFocus ? LocalPath() : RemotePath()).isEmpty();
    for (QPushButton* b : {m_delete, m_newFolder, m_rename})
        b->setEnabled(focused);
    // The arrow points to the side the command will act on: "<- Delete" for the local list on the
    // left, "Delete ->" for the remote one on the right.
    const QString format = m_localFocus ? "<- %1" : "%1 ->";
    m_delete->setText(format.arg("Delete"));
    m_newFolder->setText(format.arg("New Folder"));
    m_rename->setText(format.arg("Rename"));
}

void FileTransferDialog::SortBy(QTreeWidget* list, int column, int flag)
{
    // The first click sorts descending, the next ascending, and so on.
    m_sortUp[flag] = !m_sortUp[flag];
    // This sorts the rows present now. Automatic sorting is not switched on, so a new listing
    // comes in its own order until the next click.
    list->sortItems(column, m_sortUp[flag] ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void FileTransferDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int sb = m_status->sizeHint().height();
    const int w = width(), h = height() - sb;
    // The status bar's height is already off h. For w = 760 and h = 500, k = 324 is the width of a
    // list, m = 46 + 182 = 228 the middle of the lists, and f = 380 - 267 = 113 the width of a
    // drive box. At the minimum width of 611, f would be 38 and is raised to 40.
    const int k = (w - 112) / 2, m = 46 + (h - 135) / 2, f = std::max(w / 2 - 267, 40);
    m_localDrives->setGeometry(4, 4, f, 19);
    m_localLabel->setGeometry(f + 11, 4, 141, 19);
    m_localRoot->setGeometry(f + 159, 4, 25, 18);
    m_localUp->setGeometry(f + 188, 4, 25, 18);
    m_localPath->setGeometry(4, 25, k, 18);
    m_localList->setGeometry(4, 46, k, h - 135);
    m_localStatus->setGeometry(4, h - 81, k, 15);
    m_remoteDrives->setGeometry(k + 109, 4, f, 19);
    m_remoteLabel->setGeometry(k + f + 116, 4, 141, 19);
    m_remoteRoot->setGeometry(k + f + 264, 4, 25, 18);
    m_remoteUp->setGeometry(k + f + 293, 4, 25, 18);
    m_remotePath->setGeometry(k + 109, 25, k, 18);
    m_remoteList->setGeometry(k + 109, 46, k, h - 135);
    m_remoteStatus->setGeometry(k + 109, h - 81, k, 15);
    // The middle column is 109 wide, from k to k + 109; buttons of 90 start 12 inside it.
    const int x = k + 12;
    m_send->setGeometry(x, m - 86, 90, 20);
    m_receive->setGeometry(x, m - 61, 90, 20);
    m_stop->setGeometry(x, m - 35, 90, 20);
    m_delete->setGeometry(x, m + 15, 90, 20);
    m_newFolder->setGeometry(x, m + 41, 90, 20);
    m_rename->setGeometry(x, m + 67, 90, 20);
    m_minimize->setGeometry(x, h - 133, 90, 20);
    m_close->setGeometry(x, h - 107, 90, 20);
    m_historyLabel->setGeometry(8, h - 59, 56, 16);
    m_history->setGeometry(65, h - 63, w - 69, 20);
    m_progressLabel->setGeometry(8, h - 37, 56, 16);
    m_progress->setGeometry(65, h - 38, w - 360, 15);
    m_progressText->setGeometry(w - 289, h - 39, 180, 14);
    m_counter->setGeometry(w - 103, h - 39, 97, 14);
    m_status->setGeometry(0, h, w, sb);
    // Runs after the lists have their new size, as it reads their width. The size and date columns
    // take 70 + 100 = 170, so leaving 195 lets them fit with 25 to spare; a list below 315 leaves
    // just 120 and gives the name more room.
    for (QTreeWidget* l : {m_localList, m_remoteList})
        l->setColumnWidth(0, std::max(l->width() - (l->width() < 315 ? 120 : 195), 60));
}

void FileTransferDialog::closeEvent(QCloseEvent* event)
{
    // While a transfer runs the window stays (its Close button is hidden): closed, it would leave the
    // transfer going unseen, and opened again it would ask for access in the middle of it.
    if (m_engine.Transferring()) {
        event->ignore();
        return;
    }
    // The engine is closed before the owner ends the screen pause, which may send a request for a
    // new update.
    m_engine.Close();
    m_owner.FileWindowShown(false, false);
    QDialog::closeEvent(event);
}

void FileTransferDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // State changes of a window that is not visible are ignored, so a closed window is not
    // reported as open.
    if (event->type() == QEvent::WindowStateChange && isVisible())
        m_owner.FileWindowShown(true, !isMinimized());
}

void FileTransferDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter does nothing (the hidden default button of the window), Esc does not close it either.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

} // namespace remote
