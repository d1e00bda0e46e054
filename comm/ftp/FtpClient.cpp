#include "comm/ftp/FtpClient.h"

#include "base/Logging.h"
#include "base/TextConvert.h"
#include "comm/ftp/FtpControl.h"

#include <log4cplus/loggingmacros.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>

using ftp::FtpControl;
using ftp::ListedEntry;

namespace {

constexpr int kFirstDataWaitMs = 5000;
// The control connection's receive time-out; a listing whose data pause this long counts as ended.
constexpr int kListingGapMs = 3000;
constexpr size_t kMaxListing = 10 * 1024 * 1024;
constexpr size_t kMaxName = 511;
constexpr size_t kMaxTime = 15;
constexpr size_t kMaxSize = 23;
// The destructor's bound on waiting for threads: 40 polls, 100 ms apart.
constexpr int kShutdownPolls = 40;
constexpr int kShutdownPollMs = 100;

// The value of the fact "name=value" (all of it when there is no '=').
std::string factValue(const std::string& fact)
{
    size_t eq = fact.find('=');
    return eq == std::string::npos ? fact : fact.substr(eq + 1);
}

} // namespace

namespace ftp {

bool ParsePassive(const std::string& text, uint32_t& host, uint16_t& port)
{
    size_t open = text.find('(');
    if (open == std::string::npos)
        return false;
    unsigned v[6];
    char close = 0;
    if (std::sscanf(text.c_str() + open, "(%u,%u,%u,%u,%u,%u%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &close) != 7 ||
        close != ')')
        return false;
    for (unsigned x : v)
        if (x > 255)
            return false;
    host = (v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3];
    port = static_cast<uint16_t>(v[4] * 256 + v[5]);
    return port != 0;
}

std::vector<ListedEntry> ParseListing(const std::string& text)
{
    std::vector<ListedEntry> entries;
    size_t start = 0;
    for (;;) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            break; // the last line without CR LF is dropped
        std::string line = text.substr(start, end - start);
        start = end + 2;
        if (line.empty())
            continue;
        ListedEntry entry;
        entry.item.time = L"0";
        entry.item.size = L"0";
        entry.item.name = L"..";
        entry.rawName = "..";
        size_t blank = line.find(' ');
        std::string facts = line.substr(0, blank);
        std::vector<std::string> values;
        size_t from = 0;
        while (from < facts.size()) {
            size_t semi = facts.find(';', from);
            if (semi == std::string::npos)
                semi = facts.size();
            values.push_back(factValue(facts.substr(from, semi - from)));
            from = semi + 1;
        }
        if (!values.empty())
            entry.rawType = values[0];
        if (values.size() > 1)
            entry.item.time = UTF8ToUnicode(values[1].substr(0, kMaxTime).c_str());
        if (entry.rawType == "file") {
            entry.item.type = 1;
            if (values.size() > 2)
                entry.item.size = UTF8ToUnicode(values[2].substr(0, kMaxSize).c_str());
        } else {
            entry.item.type = 0;
        }
        if (blank != std::string::npos) {
            entry.rawName = line.substr(blank + 1);
            entry.item.name = UTF8ToUnicode(entry.rawName.c_str());
            entry.nameTooLong = entry.item.name.size() > kMaxName;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

bool IsSafeAnsiName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A GBK lead byte (0x81..0xFE) and the byte after it are one character; its second byte
        // (0x40..0xFE) may be 0x5C without being a separator.
        if (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) {
            const auto trail = static_cast<unsigned char>(name[i + 1]);
            if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
                ++i;
                continue;
            }
        }
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

} // namespace ftp

std::shared_ptr<FtpClient> FtpClient::Create(const std::string& host, int port, const std::string& user,
                                             const std::string& password, int probeIntervalMs)
{
    return std::shared_ptr<FtpClient>(new FtpClient(host, port, user, password, probeIntervalMs));
}

FtpClient::FtpClient(const std::string& host, int port, const std::string& user, const std::string& password,
                     int probeIntervalMs)
    : m_host(host), m_user(user), m_password(password), m_port(port),
      m_logger(Utility::CreateTempLogger("ftp.log")), m_probeInterval(probeIntervalMs),
      m_lastProbe(std::chrono::steady_clock::now())
{
    for (auto& flag : m_allowed)
        flag.store(1);
    LOG4CPLUS_INFO(m_logger, "FTP is Constructed()");
}

FtpClient::~FtpClient() = default;

void FtpClient::log(const char* lead, bool quoted, const std::string& path, const char* trail)
{
    std::string text = lead;
    if (quoted)
        text += "\" ";
    text += path;
    text += " \" ";
    text += trail;
    LOG4CPLUS_INFO(m_logger, text);
}

// ---- slots ----

int FtpClient::takeSlot(int id, std::thread& oldThread)
{
    std::scoped_lock lock(m_slotLock);
    if (m_shutDown)
        return -1;
    auto idle = [](const Slot& s) { return !s.control && !s.running; };
    int chosen = -1;
    if (id != -1) {
        for (int i = 0; i < kSlotCount && chosen < 0; ++i)
            if (m_slots[i].id == id && idle(m_slots[i]))
                chosen = i;
        // A slot that keeps the id of a failed transfer is taken only when no empty one is left, so that
        // transfer can still be resumed.
        for (int i = 2; i < kSlotCount && chosen < 0; ++i)
            if (m_slots[i].id == 0 && idle(m_slots[i]))
                chosen = i;
        for (int i = 2; i < kSlotCount && chosen < 0; ++i)
            if (idle(m_slots[i]))
                chosen = i;
    } else {
        for (int i = 0; i < kSlotCount && chosen < 0; ++i)
            if (m_slots[i].id == 0 && idle(m_slots[i]))
                chosen = i;
    }
    if (chosen < 0)
        return -1;
    Slot& slot = m_slots[chosen];
    if (slot.thread.joinable())
        oldThread = std::move(slot.thread);
    if (id == -1)
        slot.id = -1;
    // Busy while the log-in runs outside the lock, so no other caller takes the slot meanwhile.
    slot.running = true;
    return chosen;
}

int FtpClient::ConnectForTransfer(int id)
{
    std::thread old;
    int slot = takeSlot(id, old);
    if (old.joinable())
        old.join(); // the slot was idle: its earlier thread has ended or is returning
    if (slot < 0)
        return -1;
    auto control = ftp::LogIn(m_host, m_port, m_user, m_password);
    std::scoped_lock lock(m_slotLock);
    m_slots[slot].running = false;
    if (!control || m_shutDown) {
        if (m_slots[slot].id == -1)
            m_slots[slot].id = 0;
        return -1;
    }
    m_slots[slot].control = control;
    m_allowed[slot].store(1);
    return slot;
}

void FtpClient::releaseSlotControl(int slot, const std::shared_ptr<FtpControl>& control, bool freeSlot)
{
    std::scoped_lock lock(m_slotLock);
    Slot& s = m_slots[slot];
    if (s.control == control)
        s.control.reset();
    if (freeSlot)
        s.id = 0;
}

int FtpClient::findSlot(int id) const
{
    std::scoped_lock lock(m_slotLock);
    for (int i = 0; i < kSlotCount; ++i)
        if (m_slots[i].id == id)
            return i;
    return -1;
}

// Clears the slot's allowed flag, shuts its connection down and hands back its thread for joining.
std::thread FtpClient::stopSlot(int slot)
{
    std::scoped_lock lock(m_slotLock);
    Slot& s = m_slots[slot];
    m_allowed[slot].store(0);
    if (s.control) {
        s.control->Shutdown();
        s.control.reset();
    }
    return std::move(s.thread);
}

bool FtpClient::allowed(int slot) const
{
    return m_allowed[slot].load() != 0;
}

// ---- listing connection ----

std::shared_ptr<FtpControl> FtpClient::listingConnection(int& result)
{
    result = 0;
    const auto now = std::chrono::steady_clock::now();
    if (m_listing && now - m_lastProbe < m_probeInterval)
        return m_listing;
    if (m_listing) {
        m_lastProbe = now;
        // The instrument answers a command it does not know with 500: that proves the connection.
        if (m_listing->Command("Test onLine Packets", "") == 500)
            return m_listing;
        m_listing->Shutdown();
    }
    if (m_listingSlot >= 0)
        releaseSlotControl(m_listingSlot, m_listing, true);
    m_listing.reset();
    m_listingSlot = -1;
    int slot = ConnectForTransfer(-1);
    if (slot < 0) {
        result = 2;
        return nullptr;
    }
    std::scoped_lock lock(m_slotLock);
    m_listing = m_slots[slot].control;
    m_listingSlot = slot;
    m_lastProbe = std::chrono::steady_clock::now();
    return m_listing;
}

std::shared_ptr<FtpControl> FtpClient::openData(FtpControl& control, int& code)
{
    std::string text;
    code = control.Command("PASV", "", &text);
    if (code != 227)
        return nullptr;
    uint32_t host = 0;
    uint16_t port = 0;
    sockaddr_in address{};
    if (!ftp::ParsePassive(text, host, port) || !control.PeerAddress(address)) {
        code = 0;
        return nullptr;
    }
    // The data connection goes to the host of the control connection whatever address the reply names,
    // so a reply can never point the client at a third machine.
    address.sin_port = htons(port);
    compat::net::Socket s = ftp::OpenConnection(address);
    if (!s)
        return nullptr;
    return std::make_shared<FtpControl>(std::move(s));
}

// Listing steps after the "CWD": TYPE I, PASV, MLSD, the data, the closing reply.
int FtpClient::listOn(FtpControl& control, std::vector<ListedEntry>& entries)
{
    entries.clear();
    if (control.Command("TYPE", "I") != 200)
        return 1;
    int code = 0;
    auto data = openData(control, code);
    if (code != 227)
        return 1;
    if (!data)
        return 1; // no data connection: no listing, which is not the same as an empty folder
    std::string reply;
    int mlsd = control.Command("MLSD", "", &reply);
    // No reply, or a refusal: no listing will come on the data connection.
    if (reply.empty() || mlsd >= 400)
        return 1;
    int dataFd = data->fd();
    std::string text;
    int waitMs = kFirstDataWaitMs;
    while (text.size() < kMaxListing) {
        if (compat::net::WaitReadable(dataFd, waitMs) <= 0)
            break;
        char piece[4096];
        size_t want = std::min(sizeof piece, kMaxListing - text.size());
        ssize_t n = ::recv(dataFd, piece, want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(piece, static_cast<size_t>(n));
        waitMs = kListingGapMs;
    }
    data.reset(); // nothing past the cap is read
    entries = ftp::ParseListing(text);
    std::string closing;
    control.ReadReply(&closing);
    if (!closing.empty() || !entries.empty())
        return 0;
    return 1;
}

int FtpClient::List(const std::string& dir, std::list<FTP_FILE_ITEM>& items)
{
    std::scoped_lock lock(m_listingLock);
    int result = 0;
    auto control = listingConnection(result);
    if (!control)
        return result;
    if (control->Command("CWD", dir.c_str()) != 250)
        return 1;
    std::vector<ListedEntry> entries;
    int r = listOn(*control, entries);
    if (r != 0)
        return r;
    for (auto& entry : entries) {
        // A name too long for the item's field is left out rather than cut into another file's name.
        if (entry.nameTooLong) {
            LOG4CPLUS_INFO(m_logger, "Listing folder: \" " << dir << " \" left out a name too long to keep");
            continue;
        }
        items.push_back(std::move(entry.item));
    }
    return 0;
}

int FtpClient::Delete(const std::string& path)
{
    return listingCommand("DELE", path, 250);
}

int FtpClient::Rdm(const std::string& path)
{
    return listingCommand("RDM", path, 220);
}

int FtpClient::listingCommand(const char* command, const std::string& path, int doneCode)
{
    std::scoped_lock lock(m_listingLock);
    int result = 0;
    auto control = listingConnection(result);
    if (!control)
        return result;
    return control->Command(command, path.c_str()) == doneCode ? 1 : 0;
}

// ---- monitor ----

int FtpClient::StartMonitor(IFileManagerObserver* observer)
{
    if (!observer)
        return 4;
    std::scoped_lock lock(m_monitorLock);
    if (m_shutDown)
        return 4;
    stopMonitorLocked();
    {
        std::scoped_lock progress(m_progressLock);
        m_observer = observer;
    }
    auto stop = std::make_shared<Utility::ManualResetEvent>(false);
    auto running = std::make_shared<std::atomic<bool>>(true);
    try {
        m_monitor = std::thread([self = shared_from_this(), stop, running] {
            self->monitorThread(stop);
            running->store(false);
        });
    } catch (...) {
        std::scoped_lock progress(m_progressLock);
        m_observer = nullptr;
        return 4;
    }
    m_monitorStop = stop;
    m_monitorRunning = running;
    return 0;
}

bool FtpClient::stopMonitorLocked()
{
    if (!m_monitor.joinable())
        return false;
    {
        // Set under the progress lock: once it is set, the observer is not called again.
        std::scoped_lock progress(m_progressLock);
        m_monitorStop->Set();
    }
    m_monitor.join();
    std::scoped_lock progress(m_progressLock);
    m_observer = nullptr;
    return true;
}

int FtpClient::StopMonitor()
{
    std::scoped_lock lock(m_monitorLock);
    return stopMonitorLocked() ? 0 : 4;
}

void FtpClient::monitorThread(const std::shared_ptr<Utility::ManualResetEvent>& stop)
{
    while (!stop->Wait(1000)) {
        std::scoped_lock progress(m_progressLock);
        if (m_progress.empty())
            continue;
        m_snapshot.clear();
        for (auto& record : m_progress) {
            if (record.reported)
                continue;
            // A file in its final state is handed out once: finished, or failed (also a file the
            // instrument refused before it started, which never got a size above 0).
            bool final = (record.state == kFtpFinished || record.state == kFtpFailed) && record.size >= 0;
            if (final)
                record.reported = 1;
            if (final || (record.size > 0 && !record.remote.empty()))
                m_snapshot.push_back(record);
        }
        if (stop->IsSet())
            return;
        if (!m_snapshot.empty() && m_observer)
            m_observer->OnProgress(&m_snapshot);
    }
}

// ---- shutdown ----

void FtpClient::Shutdown()
{
    std::shared_ptr<Utility::ManualResetEvent> stop;
    std::shared_ptr<std::atomic<bool>> monitorRunning;
    std::thread monitor;
    {
        std::scoped_lock lock(m_monitorLock);
        std::scoped_lock progress(m_progressLock);
        if (m_monitorStop)
            m_monitorStop->Set();
        m_observer = nullptr;
        monitor = std::move(m_monitor);
        monitorRunning = m_monitorRunning;
    }
    std::vector<std::pair<int, std::thread>> threads;
    {
        std::scoped_lock lock(m_slotLock);
        m_shutDown = true;
        for (int i = 0; i < kSlotCount; ++i) {
            Slot& s = m_slots[i];
            if (s.control || s.running)
                m_allowed[i].store(0);
            if (s.control)
                s.control->Shutdown();
            if (s.thread.joinable())
                threads.emplace_back(i, std::move(s.thread));
        }
    }
    // One bound for all threads: poll every 100 ms, at most 40 times. A thread still running after that
    // is let go; it holds its own reference to the client and ends within its socket time-outs.
    auto ended = [this](int slot) {
        std::scoped_lock lock(m_slotLock);
        return !m_slots[slot].running;
    };
    int polls = 0;
    for (auto& [slot, thread] : threads) {
        while (!ended(slot) && polls < kShutdownPolls) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kShutdownPollMs));
            ++polls;
        }
        if (ended(slot))
            thread.join();
        else
            thread.detach();
    }
    if (monitor.joinable()) {
        while (monitorRunning && monitorRunning->load() && polls < kShutdownPolls) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kShutdownPollMs));
            ++polls;
        }
        if (!monitorRunning || !monitorRunning->load())
            monitor.join();
        else
            monitor.detach();
    }
    {
        std::scoped_lock lock(m_slotLock);
        for (auto& s : m_slots) {
            s.control.reset();
            s.id = 0;
        }
    }
    {
        std::scoped_lock lock(m_listingLock);
        m_listing.reset();
        m_listingSlot = -1;
    }
    {
        std::scoped_lock progress(m_progressLock);
        m_progress.clear();
        m_snapshot.clear();
    }
    LOG4CPLUS_INFO(m_logger, "FTP is Destoryed!");
}
