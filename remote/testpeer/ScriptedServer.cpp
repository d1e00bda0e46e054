/*
 * Plays the server side of an RFB session on a loopback port, following a script, and records what
 * the client sends. One thread accepts the scripted number of connections in turn, runs the
 * handshake and then answers update requests with prepared messages. The calling thread reads the
 * results through accessors that share m_lock with the server thread. Received messages and
 * counters add up over connections, while the position in the script starts again with each one.
 */
#include "remote/testpeer/ScriptedServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace remote::test {

// The address leaves the port at 0, so the system picks a free one and getsockname reads it back.
// Listening begins before the thread starts, so a client can connect as soon as the constructor
// returns.
ScriptedServer::ScriptedServer(ServerScript script) : m_script(std::move(script))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_listen, 1);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer()
{
    ::shutdown(m_listen, SHUT_RDWR);
    {
        std::scoped_lock lock(m_lock);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
    }
    // The shutdowns above wake the thread from poll or recv. The lock is released before joining
    // because the thread takes it too, and the descriptors are closed only once nothing else uses
    // them.
    m_thread.join();
    if (m_client >= 0)
        ::close(m_client);
    ::close(m_listen);
}

bool ScriptedServer::ReadAll(void* p, std::size_t n)
{
    auto* d = static_cast<uint8_t*>(p);
    while (n > 0) {
        const ssize_t r = ::recv(m_client, d, n, 0);
        if (r <= 0)
            return false;
        d += r;
        n -= std::size_t(r);
    }
    return true;
}

bool ScriptedServer::WriteAll(const void* p, std::size_t n)
{
    auto* d = static_cast<const uint8_t*>(p);
    while (n > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process.
        const ssize_t r = ::send(m_client, d, n, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        d += r;
        n -= std::size_t(r);
    }
    return true;
}

void ScriptedServer::Serve()
{
    for (int i = 0; i < m_script.connections; ++i) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 15000) <= 0 || (p.revents & POLLIN) == 0)
            return;
        const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0)
            return;
        {
            // Only this thread changes m_client while it runs, so its own reads need no lock; the
            // lock keeps the destructor from shutting down a descriptor just closed here. The
            // previous client's socket stays open until this point, even if ServeOne returned
            // early.
            std::scoped_lock lock(m_lock);
            if (m_client >= 0)
                ::close(m_client);
            m_client = c;
            ++m_served;
        }
        ServeOne();
    }
}

void ScriptedServer::ServeOne()
{
    const ServerScript& s = m_script;
    if (!WriteAll(s.version.data(), s.version.size()))
        return;
    // The version message is 12 bytes; the thirteenth stays zero and ends the string.
    char version[13] = {};
    if (!ReadAll(version, 12))
        return;
    {
        std::scoped_lock lock(m_lock);
        m_clientVersion = version;
    }
    // In version 3.3 the server dictates one security type as a 32-bit number; later versions
    // offer a list and the client answers with one byte. An empty list, or type 0 in 3.3, means
    // refusal and is followed by the reason.
    const bool v33 = s.version.rfind("RFB 003.003", 0) == 0;
    Bytes out;
    auto sendReason = [&] {
        Bytes r;
        r.u32(uint32_t(s.failureReason.size()));
        r.b.insert(r.b.end(), s.failureReason.begin(), s.failureReason.end());
        WriteAll(r.b.data(), r.b.size());
    };
    if (v33) {
        out.u32(s.securityTypes.empty() ? 0 : s.securityTypes[0]);
        WriteAll(out.b.data(), out.b.size());
        if (s.securityTypes.empty() || s.securityTypes[0] == 0) {
            sendReason();
            return;
        }
    } else {
        out.u8(unsigned(s.securityTypes.size()));
        out.b.insert(out.b.end(), s.securityTypes.begin(), s.securityTypes.end());
        WriteAll(out.b.data(), out.b.size());
        if (s.securityTypes.empty()) {
            sendReason();
            return;
        }
        uint8_t choice = 0;
        if (!ReadAll(&choice, 1))
            return;
        std::scoped_lock lock(m_lock);
        m_securityChoice = choice;
    }
    // No exchange belonging to the chosen type takes place; the script alone decides the result.
    if (s.sendSecurityResult) {
        Bytes r;
        r.u32(s.securityResult);
        WriteAll(r.b.data(), r.b.size());
        if (s.securityResult != 0) {
            sendReason();
            return;
        }
    }
    uint8_t shared = 0;
    if (!ReadAll(&shared, 1))
        return;
    Bytes init;
    init.u16(s.width).u16(s.height);
    uint8_t pf[16];
    s.format.Write(pf);
    init.b.insert(init.b.end(), pf, pf + 16);
    // 0xFFFFFFFF selects the name's real size. Other values are sent as they are, so the announced
    // length can differ from the bytes that follow.
    init.u32(s.nameLength == 0xFFFFFFFF ? uint32_t(s.name.size()) : s.nameLength);
    init.b.insert(init.b.end(), s.name.begin(), s.name.end());
    WriteAll(init.b.data(), init.b.size());

    std::size_t next = 0;
    for (;;) {
        uint8_t type;
        if (!ReadAll(&type, 1))
            return;
        std::vector<uint8_t> msg{type};
        auto more = [&](std::size_t n) {
            const std::size_t at = msg.size();
            msg.resize(at + n);
            return ReadAll(msg.data() + at, n);
        };
        bool ok = true;
        switch (type) {
        case 0:
            ok = more(19);
            break;
        case 2:
            // The number of encodings is in bytes 2 and 3, at 4 bytes apiece: a count of 2 reads 8
            // more.
            ok = more(3) && more(4u * ((msg[2] << 8) | msg[3]));
            break;
        case 3:
            ok = more(9);
            break;
        case 4:
            ok = more(7);
            break;
        case 5:
            ok = more(5);
            break;
        case 6: {
            // A negative length is the extended clipboard's payload of that many bytes.
            ok = more(7);
            // more() has resized msg even if its read failed, so these indexes stay in range. A
            // length of 0xFFFFFFF0 is negative and gives 16 bytes to read.
            const uint32_t n = (uint32_t(msg[4]) << 24) | (msg[5] << 16) | (msg[6] << 8) | msg[7];
            ok = ok && more((n & 0x80000000u) ? ~n + 1 : n);
            break;
        }
        case 8:
        case 9:
            ok = more(3);
            break;
        case 10:
            ok = more(5);
            break;
        default:
            break;
        }
        if (!ok)
            return;
        {
            // Recording comes before answering, so a test that has seen the reply to a request
            // also finds that request here.
            std::scoped_lock lock(m_lock);
            m_received.push_back(msg);
            if (type == 3)
                ++m_requests;
            m_cv.notify_all();
        }
        // With two messages, the first two requests get them in order; a third gets the second
        // again if repeatLast is set, otherwise nothing.
        if (type == 3 && s.repeatLast && next == s.messages.size() && next > 0) {
            const auto& m = s.messages.back();
            if (!WriteAll(m.data(), m.size()))
                return;
        } else if (type == 3 && next < s.messages.size()) {
            const auto& m = s.messages[next++];
            if (!WriteAll(m.data(), m.size()))
                return;
            if (next == s.messages.size() && s.closeAfterMessages) {
                ::shutdown(m_client, SHUT_RDWR);
                return;
            }
        }
    }
}

// Clearing the list per message leaves the encodings of the latest type 2 message, or an empty
// list if none came. They start at byte 4, after the count.
std::vector<uint32_t> ScriptedServer::Encodings()
{
    std::vector<uint32_t> list;
    for (const auto& m : ClientMessages(2)) {
        list.clear();
        for (std::size_t i = 4; i + 4 <= m.size(); i += 4)
            list.push_back((uint32_t(m[i]) << 24) | (m[i + 1] << 16) | (m[i + 2] << 8) | m[i + 3]);
    }
    return list;
}

std::vector<std::vector<uint8_t>> ScriptedServer::ClientMessages(uint8_t type)
{
    std::scoped_lock lock(m_lock);
    std::vector<std::vector<uint8_t>> out;
    for (const auto& m : m_received)
        if (m[0] == type)
            out.push_back(m);
    return out;
}

// Counts from the server's start, not from this call: after waiting for one message, waiting for
// another needs n = 2. Returns false if the time runs out first.
bool ScriptedServer::WaitForClientMessages(uint8_t type, std::size_t n, int ms)
{
    std::unique_lock lock(m_lock);
    return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        std::size_t count = 0;
        for (const auto& m : m_received)
            count += m[0] == type;
        return count >= n;
    });
}

std::string ScriptedServer::ClientVersion()
{
    std::scoped_lock lock(m_lock);
    return m_clientVersion;
}

int ScriptedServer::SecurityChoice()
{
    std::scoped_lock lock(m_lock);
    return m_securityChoice;
}

int ScriptedServer::Served()
{
    std::scoped_lock lock(m_lock);
    return m_served;
}

int ScriptedServer::Requests()
{
    std::scoped_lock lock(m_lock);
    return m_requests;
}

} // namespace remote::test
