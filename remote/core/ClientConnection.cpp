/*
 * Runs one viewer session's connection: it opens or adopts a socket, negotiates the session, moves
 * bytes through an optional data-stream plug-in and reconnects after a loss. NegotiateConnection
 * drives the start in a fixed order and runs again on the reconnect thread. Outgoing data passes
 * from the Write methods through SendTransformed and SendQueued to SocketSend; incoming data
 * passes through ReadExact, by way of ReadRestored when the plug-in is on. m_sendLock guards the
 * send buffer and the changes of m_sock that a close may meet, and m_lostLock the failure texts.
 * FinalClose must join both threads before the socket is closed.
 */
#include "remote/core/ClientConnection.h"

#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/Texts.h"
#include "remote/core/rdr/Exception.h"
#include "remote/core/rdr/FdInStream.h"
#include "remote/core/rdr/ZlibInStream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace remote {

// Milliseconds of the steady clock cut to 32 bits, so the value wraps to 0 after about 49.7 days.
// Compare two ticks only by unsigned subtraction, which stays right across one wrap.
uint32_t TickCount()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

ClientConnection::ClientConnection(ViewerHost& host, const RVWOptions& options) : m_hostIf(host)
{
    m_options = options;
    Init();
}

// Keeps at most 250 characters of the server name. With autoDetect on, the options copied from the
// caller are overridden here: eightBit goes off and the cache goes on, in this connection's own
// copy only.
ClientConnection::ClientConnection(ViewerHost& host, const RVWOptions& options, const std::string& server,
                                   int port)
    : m_hostIf(host)
{
    m_options = options;
    Init();
    m_host = server.substr(0, 250);
    m_port = port;
    if (m_options.autoDetect) {
        m_options.eightBit = 0;
        m_options.EnableCache = true;
    }
}

// Shared by both constructors and run after m_options is set, because the reconnect delay is taken
// from it. A m_sock of -1 means "no socket" everywhere in this class, and NegotiateConnection
// connects only in that state.
void ClientConnection::Init()
{
    m_plugin = std::make_unique<CQSXPlugin>();
    CheckBufferSize(4096);
    m_serverScale = 1;
    m_sock = -1;
    m_reconnectDelay = m_options.AutoReconnect;
    m_autoLastSwitch = TickCount();
}

// The order matters: FinalClose shuts the socket down and joins the threads, and only then is the
// descriptor closed, when no thread can still be reading it. The interface objects go here because
// raw pointers hold them.
ClientConnection::~ClientConnection()
{
    FinalClose();
    if (m_sock >= 0)
        ::close(m_sock);
    ForgetPluginInterfaces();
}

void ClientConnection::ForgetPluginInterfaces()
{
    // With an integrated interface both pointers name the same object, which must be deleted once
    // only. The cast makes the two pointer types comparable; when they are equal, the delete of
    // m_pluginStream below does the work. Null pointers pass through harmlessly.
    if (m_pluginStream != static_cast<PluginStream*>(m_pluginIntegrated))
        delete m_pluginIntegrated;
    delete m_pluginStream;
    m_pluginStream = nullptr;
    m_pluginIntegrated = nullptr;
}

// Loads and starts the plug-in, and does nothing at all when the option is off. A failure is shown
// to the user but not thrown: the plug-in is left disabled, and CheckPlugin decides later whether
// the session may go on without it. A non-empty folder is remembered, so a reload can pass none.
void ClientConnection::LoadPlugin(bool unloadFirst, const std::string& folder)
{
    if (!m_options.UseQSXPlugin)
        return;
    // Set before the outcome is known, so that NegotiateConnection does not repeat a failed load
    // and its error message.
    m_pluginLoadTried = true;
    if (!folder.empty())
        m_pluginFolder = folder;
    if (unloadFirst && m_plugin->Loaded()) {
        m_plugin->UnloadPlugin();
        ForgetPluginInterfaces();
        m_plugin->SetEnabled(false);
    }
    if (!m_plugin->Loaded() && !m_plugin->LoadPlugin(m_options.QSXPlugin, m_pluginFolder)) {
        m_plugin->SetEnabled(false);
        m_hostIf.ShowError(text::Message(50069), text::Message(50070));
        return;
    }
    if (m_plugin->Startup() < 0) {
        m_plugin->SetEnabled(false);
        m_hostIf.ShowError(text::kPluginStartFailure, text::Message(50070));
        return;
    }
    m_plugin->SetEnabled(true);
    m_plugin->DescribePlugin();
}

// Sets the plug-in mode for the connection about to be negotiated. It drops the interface objects
// of the previous connection, configures the plug-in and creates new ones. It throws when the
// plug-in refuses its configuration, or when encryption is required and the plug-in is off.
void ClientConnection::CheckPlugin()
{
    ForgetPluginInterfaces();
    // Each connect decides afresh: a plug-in that failed to reload must not leave the last one's mode.
    m_pluginActive = false;
    m_serverStreams = false;
    m_clientStreams = false;
    m_preReadActive = false;
    if (!m_plugin->Enabled()) {
        Log(1, "QSXPlugin not enabled\n");
        // RequireEncryption refuses every session the plug-in does not protect, also one whose plug-in
        // could not be loaded or started (that box alone would let it go on in clear).
        if (m_options.RequireEncryption)
            throw WarningException(text::kInsecureRefused);
        return;
    }
    Log(1, "QSXPlugin enabled\n");
    std::string params = "NoPassword";
    if (strcasecmp(m_plugin->GetParams(), "RVWPasswordNeeded") == 0) {
        // The answer is kept in m_cmdlinePassword, so a reconnect does not ask again. If the user
        // gives none, the parameter stays empty and Configure receives just ",viewer".
        if (m_cmdlinePassword.empty()) {
            std::string answer;
            if (m_hostIf.AskPassword(false, answer))
                m_cmdlinePassword = answer.substr(0, 254);
        }
        params = m_cmdlinePassword;
    }
    // The plug-in gets one string made of the password part and the role, for example
    // "NoPassword,viewer" when it does not ask for a password.
    params += ",viewer";
    if (m_plugin->Configure(params.c_str()) < 1) {
        m_plugin->SetEnabled(false);
        m_pluginActive = false;
        Log(0, "QSXPlugin cannot be configured\n");
        throw WarningException(text::Message(50188), 50188);
    }
    m_pluginActive = true;
    if (m_plugin->OffersIntegratedInterface()) {
        m_pluginIntegrated = m_plugin->CreateIntegratedInterface();
        // Both pointers share this one object: the send and read paths use m_pluginStream alone
        // and need not know which kind it is. ForgetPluginInterfaces relies on the two being
        // equal.
        m_pluginStream = m_pluginIntegrated;
    } else {
        m_pluginStream = m_plugin->CreateStreamInterface();
    }
}

// Longer input is cut without notice, to 19 characters for the user and 8 for the password.
void ClientConnection::SetLogon(const std::string& user, const std::string& password)
{
    m_logonUser = user.substr(0, 19);
    m_logonPassword = password.substr(0, 8);
}

// Takes ownership of a connected descriptor and closes the one held before. NegotiateConnection
// then finds m_sock set and skips both the connect and the repeater step.
void ClientConnection::AdoptSocket(int fd)
{
    if (m_sock >= 0)
        ::close(m_sock);
    m_sock = fd;
}

// Takes the session from no connection to a ready framebuffer, for the first connect and for each
// reconnect. Any step may throw, which leaves the remaining steps undone. The steps follow the
// order of the protocol exchange and must not be swapped.
void ClientConnection::NegotiateConnection()
{
    {
        std::scoped_lock lock(m_lostLock);
        // FailureWords prefers this text over the exception's own, so words left from an earlier
        // attempt would be reported as the reason of this one.
        m_streamFailure.clear();
    }
    // A cancel is never taken back: it comes only with the final close of the session.
    if (!m_pluginLoadTried)
        LoadPlugin(false);
    bool viaRepeater = false;
    if (m_sock < 0) {
        viaRepeater = m_useProxy && !m_proxyHost.empty();
        if (viaRepeater)
            ConnectTo(m_proxyHost, m_proxyPort);
        else
            ConnectTo(m_host, m_port);
    }
    // Creates m_inStream, without which ReadExact throws, so it comes before any step that reads.
    // CheckPlugin follows because the plug-in mode decides how the bytes of the later steps are
    // sent and restored.
    SetSocketOptions();
    CheckPlugin();
    if (viaRepeater)
        NegotiateProxy();
    NegotiateProtocolVersion();
    std::vector<uint32_t> used;
    NegotiateSecurity(used);
    const uint8_t shared = m_options.shared ? 1 : 0;
    WriteExact(&shared, 1);
    ReadServerInit();
    ChoosePixelFormat();
    SetFormatAndEncodings();
    CreateLocalFramebuffer();
    // Refilled only after a complete negotiation, so failed attempts in a row use up the budget
    // while a success restores it in full.
    m_attemptsLeft = m_reconnectCounter;
}

void ClientConnection::SetServer(const std::string& host, int port)
{
    m_host = host.substr(0, 250);
    m_port = port;
}

void ClientConnection::SetProxy(const std::string& host, int port, bool use)
{
    m_proxyHost = host.substr(0, 250);
    m_proxyPort = port;
    m_useProxy = use;
}

// Opens an IPv4 connection into m_sock, or throws after noting the system's reason if the connect
// itself fails. The wait has no time limit of its own: it ends when the system reports a result or
// the session is cancelled.
void ClientConnection::ConnectTo(const std::string& host, int port)
{
    if (m_sock >= 0) {
        ::close(m_sock);
        m_sock = -1;
    }
    // A port of a file or the toolbar beyond 16 bits would wrap to some other port and reach a server
    // nobody asked for.
    if (port < 1 || port > 65535) {
        // For example, 70000 cut to 16 bits would become port 4464.
        Log(0, "Port %d refused\n", port);
        SignalUpdateEvent();
        throw WarningException(text::Message(50195), 50195);
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        throw WarningException(text::Message(50191), 50191);
    {
        // The final close shuts down whatever socket it finds here, under the same lock.
        std::scoped_lock lock(m_sendLock);
        m_sock = s;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // A dotted address is used as it stands; only other names go to the resolver, and the first
    // address found is taken. The AF_INET hint is what makes the cast to sockaddr_in below valid.
    if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
            SignalUpdateEvent();
            throw WarningException(text::Message(50193), 50193);
        }
        addr.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    // The connect runs non-blocking and is watched in 100 ms steps, so that a close of the session can
    // cancel it (CancelConnect) without closing a socket under another thread.
    const int flags = ::fcntl(s, F_GETFL);
    ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int err = rc == 0 ? 0 : errno;
    if (rc != 0 && err == EINPROGRESS) {
        err = ETIMEDOUT;
        for (;;) {
            if (m_cancelConnect) {
                err = ECANCELED;
                break;
            }
            pollfd p{s, POLLOUT, 0};
            const int r = ::poll(&p, 1, 100);
            // A failed connect also wakes the poll, so readiness alone does not mean success.
            // SO_ERROR tells the two apart: 0 when connected, otherwise the error number.
            if (r > 0) {
                socklen_t len = sizeof err;
                ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len);
                break;
            }
            if (r < 0 && errno != EINTR) {
                err = errno;
                break;
            }
        }
    }
    ::fcntl(s, F_SETFL, flags);
    if (err == 0 && m_cancelConnect)
        err = ECANCELED; // connected at once, but the session was closed meanwhile
    if (err != 0) {
        Log(0, "socket error %i", err);
        // Noted before the throw, so that FailureWords can give the system's reason instead of the
        // general message text.
        NoteStreamFailure(std::strerror(err));
        {
            // Close and reset happen under one lock. Otherwise FinalClose could shut down a
            // descriptor number that the system has meanwhile given to something else.
            std::scoped_lock lock(m_sendLock);
            ::close(m_sock);
            m_sock = -1;
        }
        SignalUpdateEvent();
        throw WarningException(text::Message(50195), 50195);
    }
    Log(0, "Connected to %s port %d", host.c_str(), port);
}

// Prepares a fresh connection. Replacing the input stream discards bytes still buffered from the
// previous socket, and TCP_NODELAY lets small messages leave without waiting to be merged.
void ClientConnection::SetSocketOptions()
{
    const int one = 1;
    if (::setsockopt(m_sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0)
        throw WarningException(text::Message(50197), 50197);
    m_inStream = std::make_unique<rdr::FdInStream>(m_sock);
    m_inStream->setTimeoutHook(&ClientConnection::ReceiveTimeoutLifted, this);
    ResetDecoderStreams();
    // A new server may not know the extended clipboard; its state starts afresh with the saved formats.
    {
        std::scoped_lock lock(m_clipboardLock);
        m_clip = ExtClipboardState{};
        m_lastPlainText.clear();
    }
    // Must come after the clipboard state is replaced, which would otherwise wipe the formats
    // loaded here.
    LoadClipboardPrefs();
}

// The decompressors carry their history from one piece of data to the next. A new server starts
// its compression anew, so history left from the last connection would make its data undecodable.
void ClientConnection::ResetDecoderStreams()
{
    m_zlibInflate.Reset();
    m_zlibHexRawInflate.Reset();
    m_zlibHexTileInflate.Reset();
    for (Inflater& i : m_tightInflate)
        i.Reset();
    m_zrleStream = std::make_unique<rdr::ZlibInStream>();
}

void ClientConnection::SignalUpdateEvent()
{
    std::scoped_lock lock(m_eventLock);
    m_updateEvent = true;
    m_eventCv.notify_all();
}

// Waits up to ms milliseconds and returns whether the event was signalled. A signal given while
// nobody waits is kept, so the next wait returns at once; several signals before one wait count as
// a single one.
bool ClientConnection::WaitUpdateEvent(int ms)
{
    std::unique_lock lock(m_eventLock);
    const bool got =
        m_eventCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_updateEvent; });
    m_updateEvent = false; // auto-reset
    return got;
}

// Stops the session without releasing the descriptor. Data still queued is dropped. If an update
// thread was started, this gives it up to six seconds to signal, then returns whether or not it
// did.
void ClientConnection::CloseSocket()
{
    m_stop = true;
    m_running = false;
    {
        std::scoped_lock lock(m_sendLock);
        // Shut down only: the update thread may be blocked in a read on this descriptor; it is closed
        // once nobody reads it (ResetForReconnect, destruction).
        if (m_sock >= 0)
            ::shutdown(m_sock, SHUT_RDWR);
        m_sendQueued = 0;
    }
    if (m_updateThread.Started())
        WaitUpdateEvent(6000);
}

// Ends the session for good. The reconnect thread is joined before CloseSocket, because a
// reconnect that is just succeeding clears m_stop and sets m_running; stopping first could be
// undone by it.
void ClientConnection::FinalClose()
{
    // Zero means "no more reconnects": it ends the delay in ReconnectThread, makes StartReconnect
    // refuse and suppresses a further ConnectionLost. It is set before the notify below, so the
    // woken thread finds its condition true.
    m_reconnectDelay = 0;
    {
        // A connect or handshake in progress (first connect or reconnect) reads this socket: shutting it
        // down ends its wait, so that the threads below can be joined.
        std::scoped_lock lock(m_sendLock);
        m_cancelConnect = true;
        if (m_sock >= 0)
            ::shutdown(m_sock, SHUT_RDWR);
    }
    {
        std::scoped_lock lock(m_idleLock);
        m_idleCv.notify_all();
    }
    m_reconnectThread.Join();
    CloseSocket();
    {
        std::scoped_lock lock(m_idleLock);
        m_idleCv.notify_all();
    }
    m_updateThread.Join();
}

void ClientConnection::StartUpdateThread()
{
    m_updateThread.Start([this] { UpdateThread(); });
}

// Releases the old socket and reloads the plug-in, so that NegotiateConnection finds m_sock at -1
// and connects afresh. The update thread must no longer be reading the socket. The send lock is
// held throughout, which keeps senders away from a plug-in that is being replaced.
void ClientConnection::ResetForReconnect()
{
    m_stop = true;
    m_running = false;
    std::scoped_lock lock(m_sendLock);
    if (m_sock >= 0) {
        ::shutdown(m_sock, SHUT_RDWR);
        ::close(m_sock);
        m_sock = -1;
    }
    m_sendQueued = 0;
    m_serverStreams = false;
    m_clientStreams = false;
    m_preReadActive = false;
    LoadPlugin(true);
}

// Starts one delayed attempt and returns whether it did. An attemptsLeft of 0 refuses; a negative
// count does not, and ReconnectThread does not count it down either.
bool ClientConnection::StartReconnect(int attemptsLeft)
{
    if (m_reconnectDelay == 0 || attemptsLeft == 0)
        return false;
    if (m_reconnectRunning)
        return false; // the previous attempt still runs: this request is dropped
    ResetForReconnect();
    // The previous thread has already cleared m_reconnectRunning, but it must be joined before its
    // thread object is started again.
    m_reconnectThread.Join();
    m_reconnectRunning = true;
    m_reconnectThread.Start([this] { ReconnectThread(); });
    return true;
}

// Waits out the delay, which a close cuts short, then negotiates once. Success sets the session
// running again; failure is recorded and reported to the host, which may ask for the next attempt.
void ClientConnection::ReconnectThread()
{
    {
        std::unique_lock lock(m_idleLock);
        m_idleCv.wait_for(lock, std::chrono::seconds(m_reconnectDelay.load()),
                          [this] { return m_reconnectDelay == 0; });
    }
    try {
        if (m_reconnectDelay == 0)
            throw QuietException("closed");
        NegotiateConnection();
        if (m_serverScale > 1)
            SendScale(m_serverScale);
        // These flags are set before the notify, so that a thread waiting on m_idleCv sees the new
        // state when it wakes.
        m_stop = false;
        m_running = true;
        m_pendingFormatChange = true;
        {
            std::scoped_lock lock(m_idleLock);
            m_idleCv.notify_all();
        }
        m_hostIf.PostUpdateRequest(-1);
        m_reconnectRunning = false;
    } catch (const Exception& e) {
        Log(0, "reconnect failed: %s\n", e.what());
        {
            // Built before m_lostLock is taken, because FailureWords takes that lock itself.
            const std::string words = FailureWords(e.Text());
            std::scoped_lock lock(m_lostLock);
            m_reconnectFailure = words;
            ++m_failedReconnects;
        }
        // Starting from 3, three failures in a row report 2, 1 and 0, and StartReconnect refuses
        // the 0.
        int left = m_attemptsLeft;
        if (left > 0)
            m_attemptsLeft = --left;
        // Cleared before ConnectionLost, since StartReconnect drops a request that arrives while
        // this is still set.
        m_reconnectRunning = false;
        if (m_reconnectDelay != 0)
            m_hostIf.ConnectionLost(left);
    }
}

// Turns a read failure into words for the user. Specific exception types are tested first; the
// plain message is the fallback.
void ClientConnection::NoteStreamFailure(const rdr::Exception& e)
{
    if (dynamic_cast<const rdr::EndOfStream*>(&e))
        NoteStreamFailure("the server closed the connection");
    else if (const auto* system = dynamic_cast<const rdr::SystemException*>(&e))
        NoteStreamFailure(std::strerror(system->err()));
    else if (dynamic_cast<const rdr::TimedOut*>(&e))
        NoteStreamFailure("the server sent nothing in time");
    else
        NoteStreamFailure(e.message());
}

void ClientConnection::NoteStreamFailure(std::string words)
{
    std::scoped_lock lock(m_lostLock);
    m_streamFailure = std::move(words);
}

// Returns the noted stream failure if there is one, else the exception text without trailing
// blanks and line ends: "Refused.\r\n" becomes "Refused.". A text of nothing but such characters
// comes back unchanged.
std::string ClientConnection::FailureWords(const std::string& exceptionText) const
{
    std::scoped_lock lock(m_lostLock);
    if (!m_streamFailure.empty())
        return m_streamFailure;
    // The viewer's own texts may end in line ends.
    const auto end = exceptionText.find_last_not_of(" \r\n");
    return end == std::string::npos ? exceptionText : exceptionText.substr(0, end + 1);
}

std::string ClientConnection::LostReason() const
{
    std::scoped_lock lock(m_lostLock);
    return m_lostReason;
}

int ClientConnection::FailedReconnects() const
{
    std::scoped_lock lock(m_lostLock);
    return m_failedReconnects;
}

std::string ClientConnection::ReconnectFailure() const
{
    std::scoped_lock lock(m_lostLock);
    return m_reconnectFailure;
}

std::string ClientConnection::DesktopName() const
{
    return m_desktopName;
}

// ---- send path ----

std::size_t ClientConnection::SocketSend(const uint8_t* data, std::size_t length, bool useSelect,
                                         int timeoutSeconds)
{
    // One send attempt, which may take fewer bytes than offered; callers loop on the returned
    // count, which is at least 1. Any failure stops the session and throws. When polling, a socket
    // that does not become writable in time leaves n at 0, reported as ETIMEDOUT.
    ssize_t n = 0;
    if (m_sock < 0) {
        // Closed for a reconnect: fail at once instead of waiting for a socket that is not there.
        n = -1;
        errno = ENOTCONN;
    } else if (useSelect) {
        pollfd p{m_sock, POLLOUT, 0};
        const int r = ::poll(&p, 1, timeoutSeconds * 1000);
        if (r > 0 && (p.revents & POLLOUT)) {
            m_lastSendTick = TickCount();
            // MSG_NOSIGNAL turns a write to a closed connection into an error code; without it
            // SIGPIPE would by default end the process.
            n = ::send(m_sock, data, length, MSG_NOSIGNAL);
        } else {
            n = r < 0 ? -1 : 0;
        }
    } else {
        n = m_sock < 0 ? -1 : ::send(m_sock, data, length, MSG_NOSIGNAL);
    }
    if (n <= 0) {
        const int err = n < 0 ? errno : ETIMEDOUT;
        Log(1, "Socket error %d: %s\n", err, std::strerror(err));
        NoteStreamFailure(std::strerror(err));
        m_running = false;
        throw WarningException(text::Message(50216), 50216);
    }
    m_bytesSent += static_cast<uint64_t>(n);
    return static_cast<std::size_t>(n);
}

// Collects bytes in m_sendBuf and sends whole blocks as it fills. On normal return fewer than
// kSendBlock bytes stay queued, and none unless queueOnly is set. An empty call with queueOnly off
// flushes what is waiting.
void ClientConnection::SendQueued(const void* data, std::size_t length, bool queueOnly, bool useSelect,
                                  int timeoutSeconds)
{
    std::scoped_lock lock(m_sendLock);
    if (length == 0 && (queueOnly || m_sendQueued == 0))
        return;
    auto* in = static_cast<const uint8_t*>(data);
    while (m_sendQueued + length > kSendBlock - 1) {
        // Fills the buffer exactly to the block size. With 100 bytes queued and kSendBlock + 50
        // new ones, kSendBlock - 100 are taken here; once that block is sent whole, the remaining
        // 150 are queued or handled as a further block.
        const std::size_t take = kSendBlock - m_sendQueued;
        std::memcpy(m_sendBuf + m_sendQueued, in, take);
        in += take;
        length -= take;
        m_sendQueued = kSendBlock;
        m_lastSendTick = TickCount();
        const std::size_t sent = SocketSend(m_sendBuf, kSendBlock, useSelect, timeoutSeconds);
        // After a partial send the unsent tail moves to the front, so the byte order holds and the
        // next pass appends behind it.
        if (sent < kSendBlock)
            std::memmove(m_sendBuf, m_sendBuf + sent, kSendBlock - sent);
        m_sendQueued = kSendBlock - sent;
    }
    if (length > 0) {
        std::memcpy(m_sendBuf + m_sendQueued, in, length);
        m_sendQueued += length;
    }
    if (!queueOnly) {
        std::size_t done = 0;
        while (done < m_sendQueued) {
            m_lastSendTick = TickCount();
            done += SocketSend(m_sendBuf + done, m_sendQueued - done, useSelect, timeoutSeconds);
        }
        m_sendQueued = 0;
    }
}

// Sends without a time limit: a full socket blocks the caller, which holds the send lock
// meanwhile. WriteExactQueue instead gives up when the socket stays unwritable for five seconds.
void ClientConnection::WriteExact(const void* data, std::size_t length, bool queueOnly)
{
    SendTransformed(data, length, queueOnly, false, 0);
}

void ClientConnection::WriteExactQueue(const void* data, std::size_t length, bool queueOnly)
{
    SendTransformed(data, length, queueOnly, true, 5);
}

// Sends through the data-stream plug-in when one is active. The send lock spans the transform so that the
// plug-in's blocks leave in the order of the calls.
void ClientConnection::SendTransformed(const void* data, std::size_t length, bool queueOnly, bool useSelect,
                                       int timeoutSeconds)
{
    if (length == 0)
        return;
    std::scoped_lock lock(m_sendLock);
    if (m_pluginActive && m_plugin->Enabled()) {
        if (length > kMaxWorkBuffer)
            throw WarningException(text::Message(50215), 50215);
        // The plug-in takes a writable buffer, so it works on a copy and the caller's data stays
        // as it was.
        std::vector<unsigned char> copy(static_cast<const unsigned char*>(data),
                                        static_cast<const unsigned char*>(data) + length);
        int out = 0;
        const unsigned char* t = m_pluginStream
                                     ? m_pluginStream->TransformBuffer(copy.data(), int(length), &out)
                                     : m_plugin->TransformBuffer(copy.data(), int(length), &out);
        if (!t || out <= 0)
            throw WarningException(text::Message(50215), 50215);
        // SendQueued copies or sends the plug-in's output before it returns, and the lock is still
        // held, so the next transform cannot overwrite bytes in use. Nested locking like this
        // requires m_sendLock to be recursive.
        SendQueued(t, std::size_t(out), queueOnly, useSelect, timeoutSeconds);
        return;
    }
    SendQueued(data, length, queueOnly, useSelect, timeoutSeconds);
}

// In the plug-in's non-streaming mode a typed message goes as two units: its type byte alone, then the
// whole message (the server reads the type first and then the message from its first byte). Otherwise
// the message is one unit.
void ClientConnection::WriteExactTyped(const void* data, uint8_t type, std::size_t length, bool queueOnly)
{
    // Held over both units, so that no other message can slip between the type byte and its
    // message. The type byte is only queued and leaves no later than the message when that is
    // flushed.
    std::scoped_lock lock(m_sendLock);
    if (m_pluginActive && !m_clientStreams) {
        if (!m_plugin->Enabled())
            return;
        WriteExact(&type, 1, true);
    }
    WriteExact(data, length, queueOnly);
}

void ClientConnection::WriteExactQueueTyped(const void* data, uint8_t type, std::size_t length,
                                            bool queueOnly)
{
    // Checked before the type byte is queued, so an empty message does not send a type with
    // nothing behind it.
    if (length == 0)
        return;
    std::scoped_lock lock(m_sendLock);
    if (m_pluginActive && !m_clientStreams) {
        if (!m_plugin->Enabled())
            return;
        WriteExactQueue(&type, 1, true);
    }
    WriteExactQueue(data, length, queueOnly);
}

// Goes to SendQueued directly: the queued bytes have already been through the plug-in and must not
// be transformed again.
void ClientConnection::FlushQueue(bool useSelect, int timeoutSeconds)
{
    SendQueued(nullptr, 0, false, useSelect, timeoutSeconds);
}

// ---- exact reads and work buffers ----

void ClientConnection::ReadExact(void* dest, std::size_t length)
{
    // Delivers exactly length bytes or throws. Stream exceptions are noted in detail and rethrown
    // as the viewer's own type, so callers need not know the stream library's exceptions.
    if (length == 0)
        return;
    if (!m_inStream)
        throw ErrorException(text::Message(50216), 50216);
    try {
        if (m_pluginActive && m_plugin->Enabled())
            ReadRestored(dest, length);
        else
            m_inStream->getBytes(dest, length);
    } catch (const rdr::Exception& e) {
        Log(0, "rdr::Exception (2): %s\n", e.message());
        NoteStreamFailure(e);
        throw ErrorException(text::Message(50216), 50216);
    }
}

// Returns a pointer into the stream's own buffer, which saves a copy; use the items before the
// next read, which may move or refill that buffer. Up to 65536 items come per call, so for 100000
// the caller must loop on got. Nothing is restored here, so plug-in data must be read through
// ReadExact.
const uint8_t* ClientConnection::ReadItemsInPlace(std::size_t itemSize, uint32_t count, uint32_t& got)
{
    if (!m_inStream)
        throw ErrorException(text::Message(50216), 50216);
    try {
        const int items = m_inStream->ensure(int(itemSize), int(std::min<uint32_t>(count, 0x10000)));
        const uint8_t* p = m_inStream->getptr();
        m_inStream->setptr(p + std::size_t(items) * itemSize);
        got = uint32_t(items);
        return p;
    } catch (const rdr::Exception& e) {
        Log(0, "rdr::Exception (2): %s\n", e.message());
        NoteStreamFailure(e);
        throw ErrorException(text::Message(50216), 50216);
    }
}

// Fills dest from the first source that applies: the bytes in m_preRead, then those the stream
// holds as pre-read, then the socket through the plug-in. The first two are copied without
// restoring.
void ClientConnection::ReadRestored(void* dest, std::size_t length)
{
    // Without an interface object the library's restore state is shared by every reader: hold its lock.
    std::unique_lock<std::recursive_mutex> lock(m_pluginReadLock, std::defer_lock);
    if (!m_pluginStream)
        lock.lock();
    if (m_preReadActive) {
        // A read may not run past the pre-read bytes into the socket. With 10 held, reads of 4 and
        // 6 use them up and end this mode; 4 and then 7 throws.
        if (length > m_preReadSize - m_preReadPos)
            throw WarningException(text::Message(50213), 50213);
        std::memcpy(dest, m_preRead.data() + m_preReadPos, length);
        m_preReadPos += length;
        if (m_preReadPos == m_preReadSize)
            m_preReadActive = false;
        return;
    }
    if (m_inStream->hasPreRead()) {
        m_inStream->getBytes(dest, length);
        return;
    }
    if (length > kMaxWorkBuffer)
        throw WarningException(text::Message(50212), 50212);
    // Restoring takes two calls. The first, with a null target, names the plug-in's own area and
    // how many raw bytes it needs for length plain ones; the second turns those bytes into plain
    // data in dest.
    int raw = 0;
    unsigned char* area = m_pluginStream ? m_pluginStream->RestoreBuffer(nullptr, int(length), &raw)
                                         : m_plugin->RestoreBuffer(nullptr, int(length), &raw);
    if (!area || raw < 0 || std::size_t(raw) > kMaxWorkBuffer)
        throw WarningException(text::Message(50212), 50212);
    m_inStream->getBytes(area, std::size_t(raw));
    int restored = 0;
    if (m_pluginStream)
        m_pluginStream->RestoreBuffer(static_cast<unsigned char*>(dest), raw, &restored);
    else
        m_plugin->RestoreBuffer(static_cast<unsigned char*>(dest), raw, &restored);
    // A different count would leave later reads out of step with the message boundaries, so the
    // connection is given up.
    if (restored < 0 || std::size_t(restored) != length)
        throw WarningException(text::Message(50213), 50213);
}

// The string has its full length before any byte arrives, and it may contain zero bytes.
std::string ClientConnection::ReadString(std::size_t length)
{
    std::string s(length, '\0');
    ReadExact(s.data(), length);
    Log(10, "Read a %d-byte string\n", static_cast<int>(length));
    return s;
}

// Ensures that m_netbuf is larger than size, with 256 bytes to spare when it grows: a request for
// 4096 makes it 4352, and one for 4352 makes it 4608. Growing does not keep the contents and
// invalidates pointers into the buffer, so call this before filling it.
void ClientConnection::CheckBufferSize(std::size_t size)
{
    if (size > kMaxWorkBuffer)
        throw ErrorException(text::Message(50217), 50217);
    std::scoped_lock lock(m_netbufLock);
    if (size < m_netbuf.size())
        return;
    try {
        std::vector<uint8_t> bigger(size + 256);
        m_netbuf.swap(bigger);
    } catch (const std::bad_alloc&) {
        throw ErrorException(text::Message(50217), 50217);
    }
    Log(4, "bufsize expanded to %d\n", static_cast<int>(m_netbuf.size()));
}

} // namespace remote
