/*
 * Decides, for each kind of browser, where a chosen row is stored and when the dialog ends. The
 * base class calls DownloadItem from its batch worker or, on a double-click, from the UI thread;
 * that picks a local path and starts or queues the transfer. Finished transfers come back on the
 * UI thread through OnDownloadFinished, where the two data browsers collect results and end the
 * dialog, while the device browsers leave it open. Since DownloadItem can run on a worker, widgets
 * are reached from it through queued calls.
 */
#include "tools/Pickerdeck/DataBrowsers.h"

#include "base/ProgramFolder.h"
#include "base/TextConvert.h"
#include "compat/winmsg/WinMsg.h"

#include <QMetaObject>

#include <filesystem>

namespace pickerdeck {

namespace winmsg = compat::winmsg;
namespace fs = std::filesystem;

namespace {

std::string Narrow(const std::wstring& text)
{
    return Utility::wstringToString(text, Utility::lenientConversion);
}

// The size of a local file, -1 when there is none.
int64_t LocalSize(const std::wstring& path)
{
    // The error code form keeps a missing file from throwing; the caller compares the -1 with the
    // transfer's size.
    std::error_code ec;
    const auto size = fs::file_size(fs::path(Narrow(path)), ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

} // namespace

std::wstring DataDownloadFolder()
{
    return Utility::stringToWstring(Utility::GetAppDataFolder(), Utility::lenientConversion) + L"/";
}

std::wstring RecorderDownloadFolder()
{
    return DataDownloadFolder() + L"MXR_Download/";
}

// ---- the data browser ----

CDataBrowser::CDataBrowser(std::wstring address, const wchar_t* filter, QWidget* parent)
    : CPickerdeck(std::move(address), filter, parent)
{
}

CDataBrowser::~CDataBrowser()
{
    // The workers call this class's virtual methods and use its members, so they must be joined
    // before those members go. The base destructor repeats the call, which then finds the manager
    // already released.
    StopAllTransfers();
}

void CDataBrowser::ResetDownloadCounters()
{
    CPickerdeck::ResetDownloadCounters();
    // The result and the set of second fetches belong to one batch; without the reset a new batch
    // would hand back the previous one's files too.
    m_result.clear();
    m_fetchedAgain.clear();
}

void CDataBrowser::OnItemDoubleClick(int row)
{
    ResetDownloadCounters();
    const auto& rows = Files().Rows();
    // Row 0 is the ".." row. It and the folders fall through to EnterItem, which also checks the
    // range.
    if (row > 0 && row < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(row)].type == 1) {
        DownloadItem({row, rows[static_cast<std::size_t>(row)], CurrentFolder()}, 0, {});
        return;
    }
    EnterItem(row);
}

// Returns an empty folder in each case: the target is fixed here, so the batch worker has no
// folder to carry from one row to the next.
std::wstring CDataBrowser::DownloadItem(const ChosenRow& row, int, const std::wstring&)
{
    ShowDownloadPane();
    if (row.row == 0 || row.entry.type != 1)
        return {};
    const std::wstring listed = StripCr(row.entry.name);
    const std::wstring remote = JoinRemote(row.folder, listed);
    // The name comes from the instrument: only its last component is used, and nothing at all when that
    // is not a plain name, so no download lands outside the data folder.
    const std::wstring name = SafeLocalName(listed);
    const std::wstring folder = DataDownloadFolder();
    if (name.empty()) {
        // MarkBroken changes the table, which belongs to the UI thread, while this may be running
        // on the worker.
        QMetaObject::invokeMethod(
            this, [this, listed, remote]() { MarkBroken(listed, std::wstring(), remote); },
            Qt::QueuedConnection);
        return {};
    }
    std::error_code ec;
    fs::create_directories(fs::path(Narrow(folder)), ec);
    // The claim comes before the transfer starts, so that another row with the same last component
    // gets a different path.
    const std::wstring local = ClaimLocalPath(folder, name);
    if (StartTransfer(remote, local) == 0) {
        ++m_started;
        m_idle = false;
    } else {
        QueuePending(local, remote); // counted once the retry starts it
    }
    return {};
}

void CDataBrowser::OnDownloadFinished(const FTP_TRANSFER_INFO& entry)
{
    // The base sets the idle flag first; starting the file again below takes it back.
    CPickerdeck::OnDownloadFinished(entry);
    const int64_t size = LocalSize(entry.local);
    if (size >= 0 && size == entry.size) {
        // Stored before EndWhenAllArrived runs, since that may end the dialog and the caller then
        // reads Result().
        m_result.push_back(Narrow(entry.local));
    } else if (m_fetchedAgain.insert(entry.local).second) {
        // Arrived with another size than the instrument's: fetched once more, and waited for.
        if (StartTransfer(entry.remote, entry.local) == 0) {
            // The second fetch counts as another start. With one file, 1 started and 1 finished
            // become 2 and 1, so the dialog stays open until the second fetch reports.
            ++m_started;
            m_idle = false;
        } else {
            QueuePending(entry.local, entry.remote);
        }
    } else {
        MarkBroken(entry.local, entry.local, entry.remote);
    }
    EndWhenAllArrived();
}

void CDataBrowser::OnDownloadsSettled()
{
    EndWhenAllArrived();
}

void CDataBrowser::EndWhenAllArrived()
{
    // While m_starting is set the batch worker may still add downloads, so equal counts prove
    // nothing yet. StopAllTransfers sets m_closing, which keeps a later call from ending the
    // dialog twice.
    if (!m_starting && !m_closing && NothingOnItsWay()) {
        StopAllTransfers();
        done(8);
    }
}

// ---- the recorder's data browser ----

CMXRDataBrowser::CMXRDataBrowser(std::wstring address, const wchar_t* filter, QWidget* parent)
    : CPickerdeck(std::move(address), filter, parent)
{
}

CMXRDataBrowser::~CMXRDataBrowser()
{
    StopAllTransfers();
}

// A folder is downloaded here and not entered, because a recording is itself a folder.
void CMXRDataBrowser::OnItemDoubleClick(int row)
{
    const auto& rows = Files().Rows();
    if (row <= 0 || row >= static_cast<int>(rows.size()))
        return;
    DownloadItem({row, rows[static_cast<std::size_t>(row)], CurrentFolder()}, 0, {});
}

std::wstring CMXRDataBrowser::DownloadItem(const ChosenRow& row, int, const std::wstring&)
{
    ShowDownloadPane();
    if (row.row == 0)
        return {};
    const std::wstring listed = StripCr(row.entry.name);
    const std::wstring remote = JoinRemote(row.folder, listed);
    const std::wstring name = SafeLocalName(listed);
    if (name.empty()) {
        QMetaObject::invokeMethod(
            this, [this, listed, remote]() { MarkBroken(listed, std::wstring(), remote); },
            Qt::QueuedConnection);
        return {};
    }
    const std::wstring folder = RecorderDownloadFolder();
    std::error_code ec;
    fs::create_directories(fs::path(Narrow(folder)), ec);
    const std::wstring local = ClaimLocalPath(folder, name);
    const bool isFolder = row.entry.type != 1;
    // The folder's files, as the instrument lists them, those of its sub-folders too (the file manager
    // fetches them all): the recording has arrived when each of them has.
    const std::size_t expected = isFolder ? CountRemoteFiles(remote, 0) : 1;
    {
        // The item's facts are stored before StartTransfer, because a finished report can reach
        // the UI thread as soon as the transfer runs. They describe one item: a later row replaces
        // them.
        std::scoped_lock lock(m_itemLock);
        m_local = local;
        m_folder = isFolder;
        m_expected = expected;
        m_arrived.clear();
    }
    if (StartTransfer(remote, local) != 0) {
        AskBox(L"无法启动下载", L"", winmsg::MB_OK);
        return {};
    }
    ++m_started;
    m_idle = false;
    if (isFolder)
        AddFolderRow(name, local, remote);
    return {};
}

std::size_t CMXRDataBrowser::CountRemoteFiles(const std::wstring& remote, int depth)
{
    std::list<FTP_FILE_ITEM> items;
    // The root of the item is depth 0. The limit ends the recursion on a tree that nests too deep,
    // and a folder that cannot be listed adds nothing.
    if (depth > kMaxFolderDepth || ListRemote(remote, &items) != 0)
        return 0;
    std::size_t count = 0;
    for (const FTP_FILE_ITEM& item : items) {
        // Only names the file manager stores: one path component, nothing it would refuse.
        const std::wstring name = StripCr(item.name);
        // This also leaves out "." and "..", which SafeLocalName turns into an empty text;
        // following them would walk the same folders again.
        if (SafeLocalName(name) != name)
            continue;
        // A folder with two files and a sub-folder of three gives 2 + 3 = 5; folders themselves
        // are not counted.
        count += item.type == 1 ? 1 : CountRemoteFiles(JoinRemote(remote, name), depth + 1);
    }
    return count;
}

void CMXRDataBrowser::OnDownloadFinished(const FTP_TRANSFER_INFO& entry)
{
    std::wstring result;
    {
        std::scoped_lock lock(m_itemLock);
        // A single file ends the dialog with its own path, so the arrival count is used for
        // folders alone.
        if (!m_folder) {
            result = entry.local;
        } else {
            // The '/' keeps a neighbour such as "rec10" from matching the folder "rec1". Because
            // m_arrived is a set, a file reported twice counts once.
            const std::wstring prefix = m_local + L"/";
            if (entry.local.compare(0, prefix.size(), prefix) == 0)
                m_arrived.insert(entry.local);
            if (m_arrived.size() < m_expected) {
                m_idle = false; // the rest of the folder is still on its way
                return;
            }
            result = m_local;
        }
    }
    // Set before the dialog ends, because OpenMXRDataBrowser reads the flag after exec returns.
    m_idle = true;
    m_result = result;
    StopAllTransfers();
    done(winmsg::IDOK);
}

// ---- the device browsers ----

namespace {

// Where the user saves a row: the chosen path (with the name's extension when the path has none), or
// empty when the question was cancelled.
std::wstring WithExtension(std::wstring chosen, const std::wstring& name)
{
    const std::size_t dot = name.rfind(L'.');
    const std::size_t slash = chosen.find_last_of(L"/\\");
    // The dot is looked for in the file part alone: "/d.x/run" saved for "a.qwd" becomes
    // "/d.x/run.qwd". An empty choice stays empty, so callers can still see the cancellation.
    const std::wstring file = slash == std::wstring::npos ? chosen : chosen.substr(slash + 1);
    if (!chosen.empty() && dot != std::wstring::npos && file.find(L'.') == std::wstring::npos)
        chosen += name.substr(dot);
    return chosen;
}

} // namespace

CDeviceBrowser::~CDeviceBrowser()
{
    StopAllTransfers();
}

// Mode 0 asks for this row's path, mode 2 does the same for the first of several and offers its
// folder for the rest, and mode 1 stores into that folder without asking for a path. The return
// value is the folder for the following rows; empty after mode 2 means they are asked for one by
// one.
std::wstring CDeviceBrowser::DownloadItem(const ChosenRow& row, int mode, const std::wstring& folder)
{
    if (row.row == 0)
        return {};
    ShowDownloadPane();
    const std::wstring listed = StripCr(row.entry.name);
    const std::wstring name = SafeLocalName(listed);
    const std::wstring remote = JoinRemote(row.folder, listed);
    if (name.empty()) {
        QMetaObject::invokeMethod(
            this, [this, listed, remote]() { MarkBroken(listed, std::wstring(), remote); },
            Qt::QueuedConnection);
        return folder;
    }
    std::wstring local;
    std::wstring next;
    if (mode == 1) {
        local = folder + name;
        next = folder;
    } else {
        const std::wstring chosen = AskSaveName(name);
        if (chosen.empty())
            return {};
        local = WithExtension(chosen, name);
        if (mode == 2 && AskYesNo(L"是否所有下载项目都使用相同的配置？", L"提示") == winmsg::IDYES) {
            const std::size_t slash = local.find_last_of(L"/\\");
            // The separator is kept, since mode 1 joins folder and name without adding one.
            next = slash == std::wstring::npos ? std::wstring() : local.substr(0, slash + 1);
        }
    }
    // State 2, a partial download, is not asked about: the question is for complete files.
    if (LocalFileState(local) == 1 &&
        AskYesNo(L"文件" + name + L"已存在，是否覆盖？", L"文件已存在") != winmsg::IDYES)
        return {};
    if (StartTransfer(remote, local) == 0) {
        ++m_started;
        m_idle = false;
        if (row.entry.type != 1)
            AddFolderRow(name, local, remote);
    } else {
        QueuePending(local, remote);
    }
    return next;
}

CMXRDeviceBrower::~CMXRDeviceBrower()
{
    StopAllTransfers();
}

void CMXRDeviceBrower::OnItemDoubleClick(int row)
{
    const auto& rows = Files().Rows();
    if (row <= 0 || row >= static_cast<int>(rows.size()))
        return;
    DownloadItem({row, rows[static_cast<std::size_t>(row)], CurrentFolder()}, 0, {});
}

// The mode is ignored, so several chosen rows bring one save question each.
std::wstring CMXRDeviceBrower::DownloadItem(const ChosenRow& row, int, const std::wstring&)
{
    if (row.row == 0)
        return {};
    const std::wstring listed = StripCr(row.entry.name);
    const std::wstring remote = JoinRemote(row.folder, listed);
    const std::wstring name = SafeLocalName(listed);
    if (name.empty())
        return {};
    // WithExtension leaves a cancelled, empty answer empty, so the test below still catches it.
    const std::wstring local = WithExtension(AskSaveName(name), name);
    if (local.empty())
        return {};
    if (LocalFileState(local) == 1 && AskYesNo(L"文件已存在，是否覆盖？", L"文件已存在") != winmsg::IDYES)
        return {};
    if (StartTransfer(remote, local) != 0) {
        AskBox(L"无法启动下载", L"", winmsg::MB_OK); // told, nothing queued
        return {};
    }
    if (row.entry.type != 1)
        AddFolderRow(name, local, remote);
    return {};
}

} // namespace pickerdeck
