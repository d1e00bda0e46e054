/*
 * Carries out the viewer's end of file transfer as a state machine that received messages drive.
 * Requests mark the object busy and return; Handle sorts the replies and passes them to the
 * observer. Receive and Send fill one queue, from which StartItem requests or offers an item; the
 * item's reply, blocks and end lead through NextItem to the next, until FinishQueue. Downloads are
 * pushed along by arriving blocks, uploads by PumpStep, which the observer calls back after each
 * SchedulePump. Access must be granted before a transfer can proceed, and the protocol version
 * decides block size, header layout and resume.
 */
#include "remote/core/filetransfer/FileTransfer.h"

#include "compat/package/FolderPacker.h"
#include "remote/core/ClientConnection.h"
#include "remote/core/Log.h"
#include "remote/texts/MessageTexts.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace remote::filetransfer {

namespace {

const std::string T(int id)
{
    return text::Message(id);
}

// Fills each "%s" of the format with the next part (the texts hold nothing else to format).
std::string Fill(const char* format, std::initializer_list<std::string> parts)
{
    // Placeholders are matched in order. One with no part left vanishes from the text, surplus
    // parts are ignored, and a '%' before another character is copied as it stands. The parts
    // themselves are not scanned, so a file name containing "%s" stays intact.
    std::string out;
    auto part = parts.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (part != parts.end())
                out += *part++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool IsBracketed(const std::string& text)
{
    // The minimum of four characters keeps the opening and closing marks from sharing a space: "[
    // ]" is three long and does not count, while "[ a ]" does.
    return text.size() >= 4 && text.compare(0, 2, "[ ") == 0 && text.compare(text.size() - 2, 2, " ]") == 0;
}

std::string Unbracket(const std::string& text)
{
    return IsBracketed(text) ? text.substr(2, text.size() - 4) : text;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

std::string WithoutMarker(const std::string& s, const char* marker)
{
    // Cuts only the first occurrence, wherever it lies, because in a full path the marker stands
    // behind the folder part and not at the start.
    const std::size_t at = s.find(marker);
    return at == std::string::npos ? s : s.substr(0, at) + s.substr(at + std::strlen(marker));
}

// The folder name of an archive "!XFTMDIR-<name>.zip": after the marker's own "-", up to the last ".".
std::string ArchiveFolderName(const std::string& component)
{
    // For "!XFTMDIR-my.docs.zip" the first dash is at 8 and the last dot precedes "zip", which
    // gives "my.docs". Without a dash the result is empty, which SafeFolderName then rejects;
    // without a dot behind the dash the name runs to the end.
    const std::size_t dash = component.find('-');
    const std::size_t dot = component.rfind('.');
    if (dash == std::string::npos)
        return {};
    const std::size_t end = dot == std::string::npos || dot <= dash ? component.size() : dot;
    return component.substr(dash + 1, end - dash - 1);
}

// A remote folder as one key: backslashes only, one at the end (servers and the user write '/' too).
std::string FolderKey(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path;
}

bool SafeFolderName(const std::string& name)
{
    // A name passes only if reducing it to its last component changes nothing, so a name that
    // carries separators is turned down and not silently shortened.
    return !name.empty() && SafeLastComponent(name) == name;
}

std::string Be32Bytes(uint32_t v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return std::string(b, 4);
}

// Moves what an archive held (unpacked into a private folder) into the target folder, replacing files.
bool MergeInto(const std::string& from, const std::string& target)
{
    // Renaming works only when the target does not exist yet and lies on the same file system.
    // Otherwise the content is copied over what is there, and the source stays behind for the
    // caller to delete. A copy that fails halfway leaves the files already copied in the target.
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        fs::rename(from, target, ec);
        if (!ec)
            return true;
    }
    fs::copy(from, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

} // namespace

FileTransfer::FileTransfer(ClientConnection& connection, TransferObserver& observer)
    : m_conn(connection), m_observer(observer)
{
    // The update thread needs the version to know whether a download header is followed by the
    // high half of the size, so the connection gets the starting value before a server has
    // announced one.
    m_conn.SetFileTransferVersion(m_version);
}

FileTransfer::~FileTransfer()
{
    // An upload cut off by the end of the session does not pass through EndUpload, so its packed
    // archive may still be on disk here.
    if (!m_archiveFolder.empty())
        compat::package::DeleteFolderTree(m_archiveFolder);
}

void FileTransfer::Report(const char* format, std::initializer_list<std::string> parts)
{
    m_observer.History(Fill(format, parts));
}

void FileTransfer::WriteBytes(const Header& h, const uint8_t* data, std::size_t length, bool typed)
{
    // HoldSend is kept until the function returns, so that no other message can slip between the
    // header and its data. The header is written with a flag telling whether data follows, and the
    // data with false as the last piece.
    const std::array<uint8_t, 12> header = EncodeHeader(h);
    const auto whole = m_conn.HoldSend();
    if (typed)
        m_conn.WriteExactTyped(header.data(), kMessageType, header.size(), length > 0);
    else
        m_conn.WriteExact(header.data(), header.size(), length > 0);
    if (length > 0)
        m_conn.WriteExact(data, length, false);
}

void FileTransfer::Write(const Header& h, const std::string& data, bool typed)
{
    // The length field is always taken from the data, whatever the caller put in the header.
    // Callers that must set it themselves use WriteBytes.
    Header full = h;
    full.length = uint32_t(data.size());
    WriteBytes(full, reinterpret_cast<const uint8_t*>(data.data()), data.size(), typed);
}

bool FileTransfer::FamilyServer() const
{
    // The family's protocol versions tell nothing here: x11vnc announces 3.6 when it offers file transfer.
    return m_conn.UserLogon() || m_versionKnown;
}

WireText FileTransfer::Names() const
{
    // A choice in the options wins; otherwise the kind of server decides. This is worked out on
    // each call because FamilyServer can turn true during the session, once SetVersion has run.
    switch (m_conn.Options().FileNameEncoding) {
    case 1:
        return WireText::Utf8;
    case 2:
        return WireText::CodePage;
    default:
        return FamilyServer() ? WireText::CodePage : WireText::Utf8;
    }
}

bool FileTransfer::ListedAsFolder(const std::string& folder, const std::string& name) const
{
    // The answer is meaningful only for the folder listed last. For another folder, or before the
    // first listing, it is false, which means "not known to be a folder" and not "is a file".
    return !m_listedFolder.empty() && FolderKey(folder) == m_listedFolder && m_listedFolders.count(name) > 0;
}

void FileTransfer::SetVersion(int version)
{
    // The block size must follow the version: it sets the stretch of file each resume checksum
    // covers, the size of the blocks read for an upload and the room for unpacking a received one.
    m_versionKnown = true;
    m_version = version;
    m_blockSize = version == 1 ? 4096 : 8192;
    m_conn.SetFileTransferVersion(version);
    m_observer.VersionChanged(version);
}

// --- requests ---

void FileTransfer::RequestAccess()
{
    // The request for access uses the same Cancel header, detail 3, that later stops a running
    // transfer. The reply comes as an access reply or, from a version 1 server, as a Cancel. The
    // object stays busy until access is refused or, once granted, the drive list has come.
    m_busy = true;
    Write({kCancel, 3, 0, 0});
}

void FileTransfer::RequestDrives()
{
    if (!m_accessGranted)
        return;
    m_busy = true;
    Write({kListRequest, 2, 0, 0});
}

void FileTransfer::ListFolder(const std::string& remotePath)
{
    m_busy = true;
    // Kept aside until the reply starts, when OnListReply makes it the listed folder. Until then
    // ListedAsFolder goes on answering for the previous listing.
    m_listRequested = FolderKey(remotePath);
    Write({kListRequest, 1, 0, 0}, ToWire(remotePath));
}

void FileTransfer::MakeFolder(const std::string& remotePath)
{
    m_busy = true;
    m_lastCommandFailed = false;
    Write({kFileCommand, 1, 0, 0}, ToWire(remotePath));
}

void FileTransfer::Delete(const std::string& remotePath)
{
    m_busy = true;
    m_lastCommandFailed = false;
    ++m_pendingDeletions;
    Write({kFileCommand, 4, 0, 0}, ToWire(remotePath));
}

bool FileTransfer::Rename(const std::string& oldPath, const std::string& newPath)
{
    const std::string from = ToWire(oldPath), to = ToWire(newPath);
    // The two paths travel as one text joined by '*', and OnCommandReply splits the answer at the
    // first '*', so a new path holding one would be cut in the wrong place. These checks come
    // before any state changes: after false, nothing was sent and the object is not busy.
    if (from.size() > kMaxPath || to.size() > kMaxPath || to.find('*') != std::string::npos || m_version == 1)
        return false;
    m_busy = true;
    m_lastCommandFailed = false;
    Write({kFileCommand, 5, 0, 0}, from + "*" + to);
    return true;
}

void FileTransfer::Close()
{
    // The counterpart of the session open that AnswerAccess sends, which also goes out only above
    // version 2. Nothing is written once the connection has stopped running.
    if (m_version == 3 && m_conn.Running())
        Write({kSessionClose, 0, 0, 0});
}

// --- received messages ---

void FileTransfer::Handle(const ExtensionMessage& m)
{
    if (m.type != kMessageType)
        return;
    const Header h = DecodeHeader(m.header);
    switch (h.kind) {
    case kProtocolVersion:
        if (h.detail >= 1 && h.detail <= 3)
            SetVersion(h.detail);
        break;
    case kAccessReply:
        AnswerAccess(h.value);
        break;
    case kCancel:
        // A Cancel has three readings. During a download it ends the file as failed; before access
        // was answered it is the version 1 reply to the request; at other times, such as a late
        // answer to our own Cancel, it is ignored.
        if (m_receiving) {
            m_receiveFailed = true;
            EndDownload();
        } else if (!m_accessAnswered) {
            // Only a server of the first version answers the access request with a Cancel.
            SetVersion(1);
            // Must come after SetVersion, because AnswerAccess looks at the version to decide
            // whether a session open is sent.
            AnswerAccess(h.value);
        }
        break;
    case kListReply:
        OnListReply(h, m);
        break;
    case kFileCommandReply:
        OnCommandReply(h, m);
        break;
    case kDownloadHeader:
        OnDownloadHeader(h, m);
        break;
    case kDataBlock:
        OnDataBlock(h, m);
        break;
    case kDataEnd:
        if (m_receiving)
            EndDownload();
        break;
    case kUploadReply:
        OnUploadReply(h, m);
        break;
    case kBlockChecksums:
        // Dropped checksums leave the list as OfferUpload cleared it, so the blocks are then sent
        // without comparison. The cursor restarts with each new list, since it counts bytes within
        // that list.
        if (!m.dropped) {
            m_remoteChecksums = m.data;
            m_checksumCursor = 0;
        }
        break;
    default:
        break;
    }
}

void FileTransfer::AnswerAccess(uint32_t value)
{
    // Set for a refusal too, so that a later Cancel is no longer taken for the answer to the
    // access request.
    m_accessAnswered = true;
    if (value == kRefused) {
        m_accessGranted = false;
        m_busy = false;
        m_observer.RemoteStatus(T(50080));
        Report("%s", {T(50081)});
        m_observer.AccessAnswered(false);
        return;
    }
    // The busy flag is left set on purpose of order: the drive list is requested right below, and
    // its reply clears the flag. On a refusal nothing more is awaited, so there it is cleared at
    // once.
    m_accessGranted = true;
    if (m_version > 2)
        Write({kSessionOpen, 0, 0, 0});
    m_observer.AccessAnswered(true);
    Write({kListRequest, 2, 0, 0});
    Report("%s", {T(50082)});
}

void FileTransfer::OnListReply(const Header& h, const ExtensionMessage& m)
{
    if (h.detail == 3) {
        if (m.dropped)
            return;
        std::vector<std::pair<std::string, std::string>> items;
        for (const Drive& d : ParseDriveList(m.data))
            items.emplace_back("[ " + FromWire(d.name) + " ]", d.type);
        if (m_version != 1)
            for (const char* special : {"My Documents", "Desktop", "Network Favorites"})
                items.emplace_back(std::string("[ ") + special + " ]", "Folder");
        m_observer.RemoteDrives(items);
        m_busy = false;
        return;
    }
    // A listing is a run of messages with detail 1 or 2. The first one opens it and carries the
    // folder's path, not an entry; those after it carry one entry each; a message with another
    // detail closes it. An empty first message means there is no listing at all.
    if (h.detail == 1 || h.detail == 2) {
        if (!m_listing) {
            if (h.length == 0) {
                m_observer.RemoteStatus(T(50088));
                m_busy = false;
                return;
            }
            std::string path;
            // Without a usable path, as in version 1 or when the length is outside 2 to kMaxPath,
            // the observer gets an empty string and the listing still starts.
            if (m_version != 1 && !m.dropped && h.length >= 2 && h.length <= kMaxPath)
                path = FromWire(std::string(m.data.begin(), m.data.end()));
            m_observer.RemoteStatus(T(50089));
            m_listing = true;
            m_listCount = 0;
            // The folder and its set of names change together, before the first entry arrives, so
            // that names from two folders never mix in ListedAsFolder.
            m_listedFolder = m_listRequested;
            m_listedFolders.clear();
            m_observer.RemoteListStarted(path);
            return;
        }
        if (m.dropped)
            return;
        ListEntry e = ParseListEntry(m.data);
        e.name = FromWire(e.name);
        e.shortName = FromWire(e.shortName);
        // The entry for the folder itself is neither shown nor counted.
        if (e.name == ".")
            return;
        if (e.IsFolder())
            m_listedFolders.insert(e.name);
        ++m_listCount;
        m_observer.RemoteEntry(e);
        return;
    }
    if (m_listing) {
        m_listing = false;
        m_observer.RemoteStatus(" > " + std::to_string(m_listCount) + " " + T(50240));
        m_observer.RemoteListEnded(m_listCount);
        m_busy = false;
    }
}

void FileTransfer::OnCommandReply(const Header& h, const ExtensionMessage& m)
{
    if (m.dropped || (h.detail == 8 && (h.length == 0 || h.length > 520)))
        return;
    // Limits the received bytes before they are decoded, so the text shown can be shorter than
    // what the server sent.
    const std::string path = FromWire(std::string(m.data.begin(), m.data.end()).substr(0, 520));
    const bool ok = h.value != kRefused;
    m_busy = false;
    m_lastCommandFailed = !ok;
    // The reply numbers differ from those of the requests: a folder made with command 1 is
    // answered with 4, a deletion sent as 4 with 7, and a rename sent as 5 with 8.
    if (h.detail == 4) {
        if (ok) {
            Report("%s < %s > %s", {T(50109), path, T(50110)});
            m_observer.ReloadRemote();
        } else {
            Report("%s < %s > %s", {T(50107), path, T(50108)});
        }
    } else if (h.detail == 7) {
        const std::size_t cut = path.find_last_of('\\');
        const std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
        const bool folder = IsBracketed(last);
        // A deleted folder comes back with its last component in brackets. "C:\a\[ b ]" has its
        // last backslash at 4, so the first five characters are kept and "C:\a\b" is shown. With
        // no backslash, cut + 1 wraps to 0 and the prefix is empty.
        const std::string shown = folder ? path.substr(0, cut + 1) + Unbracket(last) : path;
        if (ok) {
            Report("%s < %s > %s", {folder ? T(50109) : T(50095), shown, T(50112)});
            if (m_pendingDeletions > 0)
                --m_pendingDeletions;
            if (m_pendingDeletions == 0)
                m_observer.ReloadRemote();
        } else {
            Report("%s < %s > %s", {folder ? T(50269) : T(50111), shown, T(50108)});
        }
    } else if (h.detail == 8) {
        const std::size_t star = path.find('*');
        // A rename reply that lacks the '*' counts as failed even if its value reports success,
        // because the two names cannot be told apart.
        if (star == std::string::npos || !ok) {
            m_lastCommandFailed = true;
            Report(" %s < %s > %s",
                   {T(50260), star == std::string::npos ? "selected file" : path.substr(0, star), T(50108)});
        } else {
            Report(" %s < %s > %s < %s >", {T(50263), path.substr(0, star), T(50262), path.substr(star + 1)});
            m_observer.ReloadRemote();
        }
    }
}

// --- the queue ---

void FileTransfer::Receive(const std::string& remoteFolder, const std::vector<std::string>& items,
                           const std::string& localFolder)
{
    StartQueue(true, remoteFolder, items, localFolder);
}

void FileTransfer::Send(const std::string& localFolder, const std::vector<std::string>& items,
                        const std::string& remoteFolder)
{
    StartQueue(false, localFolder, items, remoteFolder);
}

void FileTransfer::StartQueue(bool download, const std::string& source, const std::vector<std::string>& items,
                              const std::string& destination)
{
    // A call while something else is pending is ignored without a message, so the caller has to
    // look at the busy state beforehand.
    if (m_busy || items.empty())
        return;
    m_queue.clear();
    for (const std::string& i : items)
        m_queue.push_back({i});
    m_downloading = download;
    m_sourceFolder = source;
    m_destFolder = destination;
    // m_next counts the items taken from the queue, m_index those the server has answered or that
    // could not be offered. While the second of three files awaits its reply, m_next is 2 and the
    // counter shows 1. The current item is therefore at m_next - 1.
    m_next = 0;
    m_index = 0;
    m_queueActive = true;
    m_stopRequested = m_discardPartial = m_cancelSent = false;
    m_lastFailed = false;
    m_busy = true;
    m_observer.FileCounter(0, int(m_queue.size()));
    StartItem();
}

void FileTransfer::Stop()
{
    if (!m_queueActive)
        return;
    // Only flags are set here. An upload sees the request in PumpStep after its next block, and
    // StartItem takes no further items once it is set. The discard flag keeps the partial file of
    // a stopped download from staying for a resume.
    m_stopRequested = true;
    m_discardPartial = true;
    m_observer.StopButtonShown(false);
    // A download stops at its next block (the Cancel goes out there); one waiting for its header stops
    // when the header comes.
}

void FileTransfer::StartItem()
{
    // The loop goes round only for uploads that could not be offered. Once a request or an offer
    // is out the function returns, and the server's reply brings control back through NextItem.
    while (m_queueActive) {
        if (m_next >= m_queue.size() || m_stopRequested) {
            FinishQueue();
            return;
        }
        const std::string text = m_queue[m_next++].text;
        if (m_downloading) {
            std::string name = text;
            // Version 1 asks for a folder in round brackets: "[ docs ]" becomes "(docs)". Later
            // versions get the item text unchanged.
            if (m_version == 1 && IsBracketed(text))
                name = "(" + Unbracket(text) + ")";
            const std::string path = m_sourceFolder + name;
            m_observer.StopButtonShown(true);
            // The value is 1 on lines of up to 2048 kbit/s, the same limit under which
            // OnUploadReply allows compression for uploads.
            Write({kDownloadRequest, 0, m_conn.LineSpeedKbps() <= 2048 ? 1u : 0u, 0}, ToWire(path));
            return;
        }
        if (OfferUpload(text))
            return;
        // An item that could not be offered counts as handled, as a refused one does.
        ++m_index;
        m_observer.FileCounter(m_index, int(m_queue.size()));
        m_lastFailed = true;
    }
}

void FileTransfer::NextItem()
{
    m_observer.FileCounter(m_index, int(m_queue.size()));
    StartItem();
}

void FileTransfer::FinishQueue()
{
    // Cleared before the observer is told anything, so that replies still arriving for the old
    // queue fail the checks at the top of their handlers.
    m_queueActive = false;
    if (m_downloading)
        m_observer.ReloadLocal();
    else
        m_observer.ReloadRemote();
    // Despite its name, m_lastFailed stays set from the first failed item until the next queue
    // starts. The success text therefore appears only if no item was marked failed and nobody
    // stopped the queue.
    if (m_stopRequested)
        Report("%s", {T(m_downloading ? 50083 : 50085)});
    else if (!m_lastFailed)
        Report("%s", {T(50084)});
    m_observer.StopButtonShown(false);
    if (m_pumpRunning) {
        m_pumpRunning = false;
        m_observer.SchedulePump(-1);
    }
    m_busy = false;
    m_observer.TransferEnded(m_stopRequested);
}

// --- downloads ---

void FileTransfer::RefuseDownload()
{
    // Answers the server's header with a refusal in place of a size. Callers must return right
    // after this call: NextItem may already have requested the next file, and the fields then
    // belong to that one.
    Write({kDownloadHeader, 0, kRefused, 0}, {}, m_version != 1);
    m_receiveFailed = true;
    m_lastFailed = true;
    NextItem();
}

void FileTransfer::OnDownloadHeader(const Header& h, const ExtensionMessage& m)
{
    // A header is taken only while a download queue waits for one. One that comes during a running
    // download would otherwise replace the open file.
    if (!m_queueActive || !m_downloading || m_receiving)
        return;
    ++m_index;
    m_observer.FileCounter(m_index, int(m_queue.size()));
    if (!m_accessGranted) {
        NextItem();
        return;
    }
    std::string wire(m.data.begin(), m.data.end());
    if (wire.size() > kMaxPath + 21)
        wire.resize(kMaxPath + 21);
    // From version 2 the low half alone proves nothing, since a real size may end in 0xFFFFFFFF:
    // with a high half of 1 the file has 8589934591 bytes. Only both halves at kRefused mean a
    // refusal.
    const bool refused =
        m_version == 1 ? h.value == kRefused : (h.value == kRefused && m.sizeHigh == kRefused);
    if (refused || m.dropped) {
        const bool folder = m_next > 0 && m_next <= m_queue.size() && IsBracketed(m_queue[m_next - 1].text);
        if (folder && refused)
            // Not every server packs a folder for sending: the refusal of one names the likely reason.
            Report(" %s < %s > %s",
                   {"ERROR: Remote Folder", m_sourceFolder + Unbracket(m_queue[m_next - 1].text),
                    "was not received: the server sent no archive of it (it may not send "
                    "folders)"});
        else
            Report(" %s < %s > %s", {T(50090), FromWire(wire), T(50091)});
        m_receiveFailed = true;
        m_lastFailed = true;
        NextItem();
        return;
    }
    // A folder asked for by its plain name is no file to receive: a server that opens it anyway (x11vnc
    // announces the folder's 4 KiB entry) would send nothing but its failure. The listing that showed the
    // item tells.
    const std::string item =
        m_next > 0 && m_next <= m_queue.size() ? m_queue[m_next - 1].text : std::string();
    if (!IsBracketed(item) && ListedAsFolder(m_sourceFolder, item)) {
        Report(" %s < %s > %s",
               {"ERROR: Remote Folder", m_sourceFolder + item,
                FamilyServer()
                    ? "was not received: the server sends no folder as a file; ask for the folder "
                      "itself ([ " +
                          item + " ]) and it comes packed as an archive"
                    : "was not received: the server sends no folder as a file, nor packed (it packs "
                      "none); receive the files in it one by one"});
        RefuseDownload();
        return;
    }
    m_dateText.clear();
    // The date stands behind the last comma, so commas in the name survive: "a,b.txt,<date>" gives
    // "a,b.txt". Without a comma the date text stays empty and EndDownload leaves the file times
    // alone.
    const std::size_t comma = wire.rfind(',');
    if (comma != std::string::npos) {
        m_dateText = wire.substr(comma + 1);
        wire.resize(comma);
    }
    const uint64_t size = m_version == 1 ? h.value : (uint64_t(m.sizeHigh) << 32) | h.value;
    // The server chooses the name: only a plain last component may become a local file, whatever
    // separators or dots it holds, and a folder archive must name a plain folder. The path is split once
    // decoded, for the second byte of a double-byte character may be a backslash; a NUL would cut it.
    const std::string name =
        wire.find('\0') == std::string::npos ? SafeLastComponent(FromWire(wire)) : std::string();
    const bool archive = StartsWith(name, kFolderMarker);
    if (name.empty() || (archive && !SafeFolderName(ArchiveFolderName(name)))) {
        Report(" %s < %s > %s", {"ERROR: Invalid remote file name", FromWire(wire), T(50091)});
        RefuseDownload();
        return;
    }
    m_finalPath = m_destFolder + name;
    // Free space in bytes against the size in bytes.
    struct statvfs vfs {};
    if (::statvfs(m_destFolder.c_str(), &vfs) != 0 || uint64_t(vfs.f_bavail) * vfs.f_frsize < size) {
        Report(" %s < %s >", {T(50092), m_finalPath});
        RefuseDownload();
        return;
    }
    // An ordinary file grows under a marked name and takes its final one only when complete, so an
    // existing file of that name stays untouched until then. An archive needs no such step,
    // because EndDownload unpacks and deletes it.
    m_tempPath = archive ? m_finalPath : m_destFolder + kPartialMarker + name;
    m_recvTotal = size;
    Report(" %s < %s > (%s) <<<", {T(50093), m_finalPath, SizeText(size)});
    m_observer.Progress(0, size);
    // Asked before the open, which creates the file and would make the answer always yes.
    // O_NOFOLLOW makes the open fail if the path is a symbolic link, so data is not written
    // through one.
    bool existed = ::access(m_tempPath.c_str(), F_OK) == 0;
    m_recvFile.reset(::open(m_tempPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!m_recvFile) {
        Report(" %s < %s > %s", {T(50090), m_finalPath, T(50094)});
        RefuseDownload();
        return;
    }
    // A partial file of an earlier download resumes through block checksums where the server reads them;
    // a server that does not takes the checksums' bytes for messages of its own and ends the session, so
    // with it the file is received whole, from its start.
    if (existed && (m_version == 1 || !FamilyServer())) {
        if (::ftruncate(m_recvFile.get(), 0) != 0) {
            Report(" %s < %s > %s", {T(50090), m_finalPath, T(50094)});
            m_recvFile.reset();
            RefuseDownload();
            return;
        }
    } else if (existed) {
        std::vector<uint8_t> sums;
        std::vector<uint8_t> block(m_blockSize);
        bool readOk = true;
        uint64_t fileSize = 0;
        for (;;) {
            std::size_t got = 0;
            // A read may return less than was asked for. The block is filled up first, because a
            // short one in the middle would shift the blocks behind it and their checksums would
            // cover the wrong bytes.
            while (got < block.size()) {
                const ssize_t n = ::read(m_recvFile.get(), block.data() + got, block.size() - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    readOk = false;
                if (n <= 0)
                    break;
                got += std::size_t(n);
            }
            if (!readOk || got == 0)
                break;
            fileSize += got;
            const uLong sum = adler32(adler32(0, nullptr, 0), block.data(), uInt(got));
            // Each checksum in x86 order, least significant byte first.
            for (int k = 0; k < 4; ++k)
                sums.push_back(uint8_t(sum >> (8 * k)));
            if (got < block.size())
                break;
        }
        ::lseek(m_recvFile.get(), 0, SEEK_SET);
        // If the old content could not be read, no checksums are sent. The position is back at 0
        // by now, so the incoming data overwrites the file from its start.
        if (readOk) {
            // With blocks of 8192, a partial file of 20000 bytes gives three checksums (8192, 8192
            // and 3616 bytes), 12 bytes in all. The area sent is 4 * 2 + 1024 = 1032, counting
            // whole blocks only.
            const uint32_t area = uint32_t(4 * (fileSize / m_blockSize) + 1024);
            Header c{kBlockChecksums, 0, area, uint32_t(sums.size())};
            WriteBytes(c, sums.data(), sums.size());
        }
    }
    // The same kind of message as in RefuseDownload, with the low half of the size in place of the
    // refusal, tells the server to go ahead. It follows the checksums, so the server has those
    // first.
    Write({kDownloadHeader, 0, uint32_t(size), 0}, {}, m_version != 1);
    m_recvDone = 0;
    m_ackCounter = 0;
    m_receiving = true;
    m_receiveFailed = false;
    m_cancelSent = false;
}

void FileTransfer::OnDataBlock(const Header& h, const ExtensionMessage& m)
{
    if (!m_receiving)
        return;
    // A server that stops sending in the middle of a file ends the session after the transfer time-out.
    m_conn.SetReceiveTimeout(-1);
    // A failure inside a block only sets the flag, and the file is closed when the next block or
    // the end message comes. After that m_receiving is false and blocks still on their way are
    // ignored.
    if (m_receiveFailed) {
        EndDownload();
        return;
    }
    // A block longer than any the viewer takes is ignored, an "unchanged" one too: its length would move
    // the file position anywhere.
    if (m.dropped || (h.value == 2 && h.length > m_blockSize + 1024))
        return;
    // The block equals what the partial file already holds: its length says how far to move on,
    // and nothing is written. The skipped bytes still count as progress.
    if (h.value == 2) {
        if (::lseek(m_recvFile.get(), off_t(h.length), SEEK_CUR) < 0)
            m_receiveFailed = true;
        m_recvDone += h.length;
    } else {
        const uint8_t* out = m.data.data();
        std::size_t n = m.data.size();
        if (h.value == 1) {
            // Room for one block and 1024 bytes more, 9216 with blocks of 8192. Data that would
            // unpack to more makes uncompress fail, and the download is marked failed.
            m_zipBuffer.resize(m_blockSize + 1024);
            uLongf produced = uLongf(m_zipBuffer.size());
            if (uncompress(m_zipBuffer.data(), &produced, m.data.data(), uLong(m.data.size())) != Z_OK) {
                m_receiveFailed = true;
                n = 0;
            } else {
                out = m_zipBuffer.data();
                n = produced;
            }
        }
        std::size_t written = 0;
        while (written < n) {
            const ssize_t w = ::write(m_recvFile.get(), out + written, n - written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                m_receiveFailed = true;
                break;
            }
            written += std::size_t(w);
        }
        m_recvDone += written;
    }
    m_observer.Progress(m_recvDone, m_recvTotal);
    if (m_version == 1) {
        // Version 1 expects an acknowledgement now and then. The counter passes 10 at the eleventh
        // block, so one goes out for every eleven, and its value tells the server to continue or
        // to stop.
        if (++m_ackCounter > 10) {
            m_ackCounter = 0;
            Write({kDataBlock, 0, (m_stopRequested || m_receiveFailed) ? kRefused : 0u, 0}, {}, false);
            m_cancelSent = true;
        }
    } else if (m_stopRequested && !m_cancelSent) {
        Write({kCancel, 3, 0, 0});
        m_cancelSent = true;
        // Some servers stop sending without an answer to the Cancel: the download ends here. Blocks still
        // on their way, and an answer that may follow, come while nothing is received and are ignored.
        m_receiveFailed = true;
        EndDownload();
    }
}

void FileTransfer::EndDownload()
{
    // Cleared first, because NextItem at the end may start another file, and late blocks of this
    // one must no longer find a download running.
    m_receiving = false;
    m_conn.SetReceiveTimeout(0);
    // The position marks how far this download got. Cutting there removes the tail of a longer
    // partial file: if 20000 bytes were on disk and the new content ends at 16384, the remaining
    // 3616 go.
    const off_t at = ::lseek(m_recvFile.get(), 0, SEEK_CUR);
    if (at >= 0 && ::ftruncate(m_recvFile.get(), at) != 0)
        m_receiveFailed = true;
    // An end before the announced size leaves a file that is not whole: failed, kept for a resume.
    if (at < 0 || uint64_t(at) < m_recvTotal)
        m_receiveFailed = true;
    const std::string& finalPath = m_finalPath;
    if (m_receiveFailed)
        Report(" %s < %s > %s", {T(50097), finalPath, T(50098)});
    else
        Report(" %s < %s > %s", {T(50095), finalPath, T(50096)});
    // The times are set through the open descriptor after the last write, which would change them
    // again. The later rename keeps them.
    std::time_t when = 0;
    if (!m_dateText.empty() && ParseDateText(m_dateText, when)) {
        // Linux keeps no creation time: the date becomes the access and modification times.
        const timespec times[2] = {{when, 0}, {when, 0}};
        ::futimens(m_recvFile.get(), times);
    }
    m_recvFile.reset();
    const std::string component = m_finalPath.substr(m_destFolder.size());
    const bool archive = StartsWith(component, kFolderMarker);
    // A failed download that left nothing in its file leaves no file: there is nothing to resume.
    if (m_receiveFailed && (m_version == 1 || m_discardPartial || archive || at == 0)) {
        ::unlink(m_tempPath.c_str());
    } else if (archive) {
        const std::string folder = ArchiveFolderName(component);
        // The archive is deleted whether unpacking worked or not, so a folder that failed has to
        // be sent again in full.
        Report(" %s < %s > %s", {T(50241), folder, T(50242)});
        // Unpacked into a private folder first: an archive refused halfway leaves nothing in the target.
        const std::string scratch = compat::package::MakeUniqueTempFolder("farglass-unpack");
        std::string why;
        bool ok = !scratch.empty() && compat::package::FolderPacker::Unpack(m_tempPath, scratch, {}, &why);
        if (ok)
            ok = MergeInto(scratch, m_destFolder + folder);
        if (!scratch.empty())
            compat::package::DeleteFolderTree(scratch);
        if (ok) {
            Report(" %s < %s > %s", {T(50243), folder, T(50096)});
        } else {
            Log(1, "FileTransfer: archive refused: %s\n", why.c_str());
            Report(" %s < %s >. %s", {T(50244), folder, T(50245)});
            m_lastFailed = true;
        }
        ::unlink(m_tempPath.c_str());
    } else if (!m_receiveFailed) {
        // The rename replaces an existing file of that name in one step. If it fails, the complete
        // data stays under the partial name.
        if (::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0) {
            Report(" %s < %s > %s", {T(50090), m_finalPath, T(50094)});
            m_lastFailed = true;
        }
    }
    if (m_receiveFailed)
        m_lastFailed = true;
    // Has to be last: it may start the next item, which reuses the paths, the date text and the
    // flags read above.
    NextItem();
}

// --- uploads ---

bool FileTransfer::OfferUpload(const std::string& text)
{
    std::string localPath = m_sourceFolder + text;
    std::string component = text;
    // Outside this function a non-empty m_archiveFolder means that the current upload is a packed
    // folder, and EndUpload relies on that. Whatever an earlier item left is therefore removed
    // before the new item is looked at.
    if (!m_archiveFolder.empty()) {
        compat::package::DeleteFolderTree(m_archiveFolder);
        m_archiveFolder.clear();
    }
    if (IsBracketed(text)) {
        const std::string name = Unbracket(text);
        const std::string folderPath = m_sourceFolder + name;
        Report(" %s < %s > %s", {T(50246), folderPath, T(50247)});
        // The archive lies in a private folder of its own; its name on the wire stays the marked one.
        m_archiveFolder = compat::package::MakeUniqueTempFolder("farglass-pack");
        component = std::string(kFolderMarker) + name + ".zip";
        const std::string archive = m_archiveFolder + "/" + component;
        std::string why;
        if (m_archiveFolder.empty() ||
            !compat::package::FolderPacker::Pack(folderPath, archive, &why,
                                                 compat::package::FolderPacker::FolderEntries::Store)) {
            Report(" %s < %s >. %s", {T(50250), folderPath, T(50251)});
            return false;
        }
        Report(" %s < %s > %s", {T(50248), folderPath, T(50249)});
        localPath = archive;
    }
    m_sendPath = localPath;
    // Opened here only to check that it is a regular file and to get its size and date. The
    // descriptor closes on return, and OnUploadReply opens the path again once the server has
    // accepted.
    bytes::Fd f(::open(localPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!f || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Report(" %s < %s >", {T(50099), localPath});
        m_sendFailed = true;
        return false;
    }
    m_sendTotal = uint64_t(st.st_size);
    Report(" %s < %s > (%s) >>>", {T(50100), localPath, SizeText(m_sendTotal)});
    m_observer.Progress(0, m_sendTotal);
    if (m_destFolder.empty())
        return false;
    const std::string remote = ToWire(m_destFolder) + ToWire(component) + "," + DateText(st.st_mtime, true);
    // Emptied before the offer goes out, so that checksums received for an earlier file cannot be
    // compared with this one.
    m_remoteChecksums.clear();
    m_checksumCursor = 0;
    // The length covers the path and date only; the high half of the size follows uncounted. A
    // file of 5 GiB, 0x140000000 bytes, is offered with 0x40000000 here and 1 in the four bytes
    // behind the text.
    Header offer{kUploadOffer, 0, uint32_t(m_sendTotal), uint32_t(remote.size())};
    const std::array<uint8_t, 12> header = EncodeHeader(offer);
    {
        // The pieces are held together as one message, since the server would read anything sent
        // between them as part of the offer. In version 1 no piece follows the text, so the queue
        // is flushed explicitly.
        const auto whole = m_conn.HoldSend();
        m_conn.WriteExactTyped(header.data(), kMessageType, header.size(), true);
        m_conn.WriteExact(remote.data(), remote.size(), true);
        if (m_version != 1) {
            const std::string high = Be32Bytes(uint32_t(m_sendTotal >> 32));
            m_conn.WriteExact(high.data(), high.size(), false);
        } else {
            m_conn.FlushQueue();
        }
    }
    m_observer.StopButtonShown(true);
    // A negative value selects the time-out from the options, so a server that stops taking data
    // cannot hold the sender for ever. EndUpload sets it back to 0.
    m_conn.SetSendTimeout(-1);
    return true;
}

void FileTransfer::OnUploadReply(const Header& h, const ExtensionMessage& m)
{
    // Taken only while an offer waits for its reply. A second reply during the upload would reopen
    // the file and start it from the beginning.
    if (!m_queueActive || m_downloading || m_sending)
        return;
    if (!m_pumpRunning) {
        m_pumpRunning = true;
    }
    ++m_index;
    m_observer.FileCounter(m_index, int(m_queue.size()));
    // A reply without a name, or one whose data was dropped, does not say what was accepted, so
    // the item is passed over.
    if (!m_accessGranted || h.length == 0 || m.dropped) {
        NextItem();
        return;
    }
    std::string name = FromWire(std::string(m.data.begin(), m.data.end()));
    if (name.size() > kMaxPath)
        name.resize(kMaxPath);
    if (h.value == kRefused) {
        // The server may answer with the marked name it uses for its partial file; the history
        // shows the plain one.
        const std::string shown = WithoutMarker(name, kPartialMarker);
        Report(" %s < %s > %s", {T(50090), shown, T(50102)});
        Report(" %s < %s > %s", {T(50103), shown, T(50104)});
        m_sendFailed = true;
        m_lastFailed = true;
        NextItem();
        return;
    }
    m_sendFile.reset(::open(m_sendPath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_sendFile) {
        Report(" %s < %s >", {T(50099), m_sendPath});
        m_sendFailed = true;
        m_lastFailed = true;
        NextItem();
        return;
    }
    m_sendDone = 0;
    m_sendEnded = false;
    m_sendFailed = false;
    m_sending = true;
    m_compressAllowed = m_conn.LineSpeedKbps() <= 2048;
    // Blocks are sent one per PumpStep, each step scheduling the next, so that the window thread
    // can handle other events in between. A pause of -1 stops the chain.
    m_observer.SchedulePump(1);
}

void FileTransfer::PumpStep()
{
    if (!m_sending)
        return;
    // The end is handled one step after it was noticed: the step that reads nothing more sets the
    // flag and schedules this one.
    if (m_sendEnded || m_sendFailed) {
        EndUpload();
        return;
    }
    m_chunk.resize(m_blockSize + 1024);
    std::size_t got = 0;
    // Reads until the block is full or the file ends, so that only the last block is short and
    // block borders agree with those the server's checksums were made for.
    while (got < m_blockSize) {
        const ssize_t n = ::read(m_sendFile.get(), m_chunk.data() + got, m_blockSize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            m_sendFailed = true;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    int pause = 1;
    if (got == 0) {
        if (!m_sendFailed)
            m_sendEnded = true;
        m_observer.SchedulePump(pause);
        return;
    }
    bool sent = false;
    if (m_checksumCursor + 4 <= m_remoteChecksums.size()) {
        const uint8_t* c = m_remoteChecksums.data() + m_checksumCursor;
        const uint32_t theirs =
            c[0] | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16) | (uint32_t(c[3]) << 24);
        // A zero checksum ends the comparison for the rest of the file.
        if (theirs != 0) {
            m_checksumCursor += 4;
            if (theirs == uint32_t(adler32(adler32(0, nullptr, 0), m_chunk.data(), uInt(got)))) {
                Write({kDataBlock, 0, 2, uint32_t(got)}, {}, m_version != 1);
                sent = true;
            }
        }
    }
    if (!sent) {
        std::vector<uint8_t>& z = m_zipBuffer;
        bool compressed = false;
        uLongf zlen = 0;
        if (m_compressAllowed && m_version != 1) {
            z.resize(m_blockSize + 1024);
            zlen = uLongf(z.size());
            if (compress(z.data(), &zlen, m_chunk.data(), uLong(got)) != Z_OK) {
                m_sendFailed = true;
                m_observer.SchedulePump(pause);
                return;
            }
            // Data that grows when packed goes out as it was read. If 8192 bytes pack to 8200 the
            // plain block is sent; at 8192 or less the packed one is.
            compressed = zlen <= got;
            pause = 5;
        }
        if (compressed)
            WriteBytes({kDataBlock, 0, 1, uint32_t(zlen)}, z.data(), zlen, m_version != 1);
        else
            WriteBytes({kDataBlock, 0, 0, uint32_t(got)}, m_chunk.data(), got, m_version != 1);
    }
    m_sendDone += got;
    m_observer.Progress(m_sendDone, m_sendTotal);
    // Looked at only after a whole block is out, so the stream is never left inside a message.
    // Marking the upload failed makes EndUpload send a Cancel and not a normal end.
    if (m_stopRequested) {
        m_sendFailed = true;
        EndUpload();
        return;
    }
    // While the window is minimised the screen keeps a share of the line.
    if (!m_windowShown && m_version != 1)
        pause = 50;
    m_observer.SchedulePump(pause);
}

void FileTransfer::EndUpload()
{
    m_sending = false;
    m_conn.SetSendTimeout(0);
    m_sendFile.reset();
    const bool archive = !m_archiveFolder.empty();
    // Reaching the end of the file counts as success and is announced with an end message. In the
    // other case the server gets a Cancel, so that it does not take the part it has for the whole
    // file.
    if (!m_sendFailed || m_sendEnded) {
        Write({kDataEnd, 0, 0, 0}, {}, m_version != 1);
        if (archive) {
            // The history names the folder and not the temporary archive: a path ending in
            // "/!XFTMDIR-docs.zip" is reduced to "docs".
            std::string name = m_sendPath.substr(m_sendPath.rfind('/') + 1);
            name = ArchiveFolderName(name);
            Report(" %s < %s > %s", {T(50248), name, T(50252)});
        } else {
            Report(" %s < %s > %s", {T(50095), m_sendPath, T(50105)});
        }
    } else {
        Write({kCancel, 3, 0, 0}, {}, m_version != 1);
        Report(" %s < %s > %s", {T(50097), m_sendPath, T(50106)});
        m_lastFailed = true;
    }
    if (archive) {
        compat::package::DeleteFolderTree(m_archiveFolder);
        m_archiveFolder.clear();
    }
    m_observer.StopButtonShown(false);
    NextItem();
}

void FileTransfer::SessionEnded()
{
    // The file is closed here and not through EndDownload, which would go on to the next item and
    // send a request on a session that is over. The descriptor is valid only while receiving.
    if (m_receiving) {
        m_receiving = false;
        struct stat st {};
        // Must be asked before the descriptor is closed. If fstat fails, the file does not count
        // as empty and may stay for a resume.
        const bool empty = ::fstat(m_recvFile.get(), &st) == 0 && st.st_size == 0;
        m_recvFile.reset();
        // As a failed end would: version 1 keeps no partial file, nor does a stopped download, an archive or
        // a file that holds nothing yet.
        if (m_version == 1 || m_discardPartial || empty ||
            StartsWith(m_finalPath.substr(m_destFolder.size()), kFolderMarker))
            ::unlink(m_tempPath.c_str());
    }
    m_sending = false;
    m_sendFile.reset();
    // Remembered before the flag is cleared, because the observer is told of an ended transfer
    // only if a queue was running, and only after the state is idle again.
    const bool wasTransferring = m_queueActive;
    m_queueActive = false;
    m_busy = false;
    if (m_pumpRunning) {
        m_pumpRunning = false;
        m_observer.SchedulePump(-1);
    }
    // The window leaves its transfer layout.
    if (wasTransferring)
        m_observer.TransferEnded(false);
}

} // namespace remote::filetransfer
