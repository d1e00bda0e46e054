/*
 * Draws the rows built from a recording as a two-column tree and opens the recording's folder when
 * the link cell is clicked. SetReader stores a reference to the reader and rebuilds the tree by
 * copying the rows recursively into items. The link cell carries a true flag in its user data,
 * which the click handler tests before it calls OpenRecordingFolder. That method uses the stored
 * reader's file list and tries the desktop's file manager over D-Bus first, then a plain folder
 * open.
 */
#include "views/Tabulon_Qw75/FileInfoPane.h"

#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"
#include "views/Tabulon_Qw75/FileInfo.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHeaderView>
#include <QUrl>

#include <sys/stat.h>

namespace tabulon75 {

namespace winmsg = compat::winmsg;

namespace {

const QColor kShade(227, 239, 255);

// Copies a row into an item that already exists, then makes one child item per child row and
// recurses. Each new item is given its parent on construction, so the tree owns it and nothing
// here deletes it.
QTreeWidgetItem* Fill(QTreeWidgetItem* item, const InfoRow& row)
{
    item->setText(0, QString::fromStdWString(row.name));
    if (row.link) {
        // The link text between its [url] marks, drawn as a link.
        QString value = QString::fromStdWString(row.value);
        value.remove(QStringLiteral("[url]")).remove(QStringLiteral("[/url]"));
        item->setText(1, value);
        QFont font = item->font(1);
        font.setUnderline(true);
        item->setFont(1, font);
        item->setForeground(1, QColor(0, 0, 255));
        // The mark is set on column 1 alone, so a click on the name in column 0 of the same row
        // does nothing.
        item->setData(1, Qt::UserRole, true);
    } else {
        item->setText(1, QString::fromStdWString(row.value));
    }
    if (row.shaded) {
        item->setBackground(0, kShade);
        item->setBackground(1, kShade);
    }
    for (const InfoRow& child : row.children)
        Fill(new QTreeWidgetItem(item), child);
    return item;
}

void Warn(const wchar_t* text)
{
    winmsg::MessageBox(nullptr, text, L"提示", winmsg::MB_OK | winmsg::MB_ICONWARNING);
}

} // namespace

bool ShowFilesInFolder(const std::vector<std::string>& files)
{
    if (files.empty())
        return false;
    QStringList uris;
    for (const std::string& file : files)
        uris << QUrl::fromLocalFile(QString::fromStdString(file)).toString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << uris << QString();
        // The call blocks the calling thread for up to 5 seconds. An error reply or a timeout is
        // not a ReplyMessage, so both fall through to opening the folder.
        if (bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage)
            return true;
    }
    const std::string& first = files.front();
    const size_t slash = first.find_last_of('/');
    // The slash is kept, so a file directly under the root gives "/" and not an empty path; a name
    // without a slash gives the current directory.
    const std::string folder = slash == std::string::npos ? std::string(".") : first.substr(0, slash + 1);
    return winmsg::OpenDocument(Utility::stringToWstring(folder, Utility::lenientConversion));
}

FileInfoPane::FileInfoPane(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("4039"));
    setColumnCount(2);
    setHeaderLabels({QString(), QString()});
    // The pane is a third of the column's upper part: the groups open with one row per file (its size,
    // time and frames one click below) and the measurement rows, and no empty header takes a row.
    setHeaderHidden(true);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setStyleSheet(QStringLiteral("QTreeView { gridline-color: rgb(162,193,233); }"));
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (item && item->data(column, Qt::UserRole).toBool())
            OpenRecordingFolder();
    });
}

void FileInfoPane::SetReader(tabulon::QW75_multi_file_reader* reader)
{
    if (!reader)
        return;
    // The pane holds its own reference because the link may be clicked long after this call
    // returns.
    m_reader = tabulon::Qw75ReaderRef(reader);
    clear();
    // Only the two top-level items are expanded, which leaves each file's details folded. The item
    // must already be in the tree at that point, since expanding a detached item has no effect.
    for (const InfoRow& row : BuildFileInfoRows(reader))
        Fill(new QTreeWidgetItem(this), row)->setExpanded(true);
}

void FileInfoPane::OpenRecordingFolder()
{
    if (!m_reader)
        return;
    const std::vector<std::string>& files = m_reader->GetFileList();
    if (files.empty()) {
        Warn(L"未加载任何数据文件！");
        return;
    }
    const size_t slash = files.front().find_last_of('/');
    struct stat st {};
    const std::string folder = slash == std::string::npos ? std::string(".") : files.front().substr(0, slash);
    // The tests run left to right and stop at the first failure, so the file manager is asked only
    // once the folder is known to exist. A missing folder, a path that is no directory and a
    // failed open all end in the same warning.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ShowFilesInFolder(files))
        Warn(L"打开文件所在目录失败！");
}

} // namespace tabulon75
