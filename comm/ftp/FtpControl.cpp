/*
 * Carries the FTP command dialogue over one TCP socket: sends a command line, collects the
 * numbered reply and hands back its code. LogIn resolves the host, opens a prepared socket, wraps
 * it in a FtpControl and takes it through greeting, user and password. Received bytes gather in
 * m_pending, from which takeLine cuts lines and ReadReply builds replies. Replies carry no link to
 * their command, so callers must read each expected one in order.
 */
#include "comm/ftp/FtpControl.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace ftp {

namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kReceiveTimeoutMs = 3000;
constexpr int kSendTimeoutMs = 2000;
// Counts the closing CR LF, so command, blank and argument together may take 638 bytes.
constexpr size_t kMaxCommand = 640;
// A reply is a few lines; a peer that sends more without ever ending its reply is cut off here.
constexpr size_t kMaxReply = 64 * 1024;
constexpr int kLogInAttempts = 3;
constexpr int kLogInPauseMs = 500;

void setTimeout(int fd, int option, int ms)
{
    // Splits milliseconds into seconds and microseconds: 2500 becomes 2 s and 500000 us.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool isCode(const std::string& line, size_t at)
{
    if (line.size() < at + 3)
        return false;
    for (size_t i = at; i < at + 3; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return true;
}

} // namespace

void PrepareSocket(int fd)
{
    setTimeout(fd, SO_RCVTIMEO, kReceiveTimeoutMs);
    setTimeout(fd, SO_SNDTIMEO, kSendTimeoutMs);
    int size = 0;
    socklen_t len = sizeof size;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0 || size <= 0)
        size = 8192;
    size *= 10;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

compat::net::Socket OpenConnection(const sockaddr_in& address)
{
    compat::net::Socket s = compat::net::ConnectTcp(address, kConnectTimeoutMs);
    if (s)
        PrepareSocket(s.get());
    return s;
}

void FtpControl::Shutdown()
{
    if (m_socket)
        ::shutdown(m_socket.get(), SHUT_RDWR);
}

bool FtpControl::Send(const char* command, const char* argument)
{
    if (!m_socket || !command)
        return false;
    std::string line = command;
    if (argument) {
        line += ' ';
        line += argument;
    }
    // Must run before the line's own CR LF is added, which would match as well.
    if (line.find_first_of("\r\n") != std::string::npos)
        return false;
    line += "\r\n";
    // A line longer than a command may be is refused whole: cut short it would lose its CR LF, the peer
    // would wait for the rest and read the next command as part of it, or act on a shortened path.
    if (line.size() > kMaxCommand)
        return false;
    // One deadline spans all partial sends, so a peer that drains slowly cannot stretch the 2 s.
    compat::net::Deadline deadline(kSendTimeoutMs);
    size_t sent = 0;
    while (sent < line.size()) {
        if (compat::net::WaitWritable(m_socket.get(), deadline.remainingMs()) <= 0)
            return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the process.
        ssize_t n = ::send(m_socket.get(), line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Without a '\n' in m_pending nothing is removed, so a half-received line waits there for its
// remainder. A bare '\n' ends a line too.
bool FtpControl::takeLine(std::string& line)
{
    size_t end = m_pending.find('\n');
    if (end == std::string::npos)
        return false;
    line.assign(m_pending, 0, end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    m_pending.erase(0, end + 1);
    return true;
}

int FtpControl::ReadReply(std::string* text, int firstWaitMs)
{
    if (text)
        text->clear();
    if (!m_socket)
        return 0;
    std::string reply;
    std::string first; // the code of a multi-line reply ("123-"), until its last line ("123 ")
    int waitMs = firstWaitMs;
    for (;;) {
        std::string line;
        while (takeLine(line)) {
            if (reply.size() + line.size() > kMaxReply)
                return 0;
            reply += line;
            reply += "\r\n";
            if (first.empty()) {
                if (!isCode(line, 0))
                    continue; // stray text before a reply
                // A line of just three digits is a complete reply, hence the length check before
                // the fourth character is read.
                if (line.size() > 3 && line[3] == '-') {
                    first = line.substr(0, 3);
                    continue;
                }
            } else if (line.compare(0, 3, first) != 0 || line.size() < 4 || line[3] != ' ') {
                // Inner lines may start with digits themselves. With "211-Features", " SIZE", "211
                // End", only the third line has the opening code plus a blank, so 211 is returned
                // there.
                continue;
            }
            if (text)
                *text = reply;
            return std::atoi(line.substr(0, 3).c_str());
        }
        // At this point m_pending holds one unfinished line, which the check on the collected
        // reply has not counted yet.
        if (m_pending.size() > kMaxReply)
            return 0;
        if (compat::net::WaitReadable(m_socket.get(), waitMs) <= 0)
            return 0;
        char piece[1024];
        ssize_t n = ::recv(m_socket.get(), piece, sizeof piece, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        m_pending.append(piece, static_cast<size_t>(n));
        waitMs = kReceiveTimeoutMs;
    }
}

// Takes the oldest unread reply: if the 226 after a transfer is still outstanding, the next
// command gets that 226 as its own result.
int FtpControl::Command(const char* command, const char* argument, std::string* text)
{
    if (text)
        text->clear();
    if (!Send(command, argument))
        return 0;
    return ReadReply(text);
}

// IPv4 only; out is left untouched on failure.
bool FtpControl::PeerAddress(sockaddr_in& out) const
{
    sockaddr_in address{};
    socklen_t len = sizeof address;
    if (!m_socket || ::getpeername(m_socket.get(), reinterpret_cast<sockaddr*>(&address), &len) != 0 ||
        address.sin_family != AF_INET)
        return false;
    out = address;
    return true;
}

std::shared_ptr<FtpControl> LogIn(const std::string& host, int port, const std::string& user,
                                  const std::string& password)
{
    sockaddr_in address{};
    if (port <= 0 || port > 65535 ||
        !compat::net::ResolveIpv4Address(host, static_cast<uint16_t>(port), address))
        return nullptr;
    // Every attempt starts on a fresh connection, as leaving the loop body destroys the previous
    // control. A refused password is retried like a failed connect.
    for (int attempt = 0; attempt < kLogInAttempts; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(kLogInPauseMs));
        compat::net::Socket s = OpenConnection(address);
        if (!s)
            continue;
        auto control = std::make_shared<FtpControl>(std::move(s));
        if (control->ReadReply() != 220)
            continue;
        if (control->Command("USER", user.c_str()) != 331)
            continue;
        if (control->Command("PASS", password.c_str()) != 230)
            continue;
        return control;
    }
    return nullptr;
}

} // namespace ftp
