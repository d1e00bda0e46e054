/*
 * Finds instruments by sending a short UDP request and reading the datagrams that come back.
 * DiscoveryTargets supplies the addresses, SearchInstruments asks them one after another, and
 * ParseDiscoveryReply turns each datagram into an entry or rejects it. SameAddress then keeps an
 * instrument from being listed twice. QueryInstrumentType asks a single address and needs only the
 * type byte. The calls block, with deadlines that limit the waiting.
 */
#include "remote/core/panel/Discovery.h"

#include "compat/ini/PrivateProfile.h"
#include "compat/net/Socket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace remote::panel {

namespace {

// How many reply waits a target is listened to at most.
constexpr int kListenWaits = 10;

// Takes an unsigned char because isalnum is undefined for negative values, which bytes above 127
// would give as plain char.
bool AddressCharacter(unsigned char c)
{
    return std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == ':';
}

compat::net::Socket OpenSocket()
{
    // The port stays zero, so the system picks a free one, and replies come back to it.
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    return compat::net::BindUdp(any);
}

bool SendRequest(int fd, const std::string& target, uint16_t port)
{
    sockaddr_in to{};
    if (!compat::net::MakeIpv4Address(target, port, to))
        return false;
    // The length leaves out the terminating zero, so 11 bytes go out.
    const std::size_t n = std::strlen(kDiscoveryRequest);
    return ::sendto(fd, kDiscoveryRequest, n, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           ssize_t(n);
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    const auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

bool ParseDiscoveryReply(const uint8_t* data, std::size_t size, FoundInstrument& out)
{
    if (!data || size < 2)
        return false;
    size = std::min(size, kMaxReply);
    std::string text;
    // Byte 0 is the type, so the text starts at 1. A reply of 2, '1', '0', 0 gives the text "10"
    // and type 2.
    for (std::size_t i = 1; i < size && data[i] != 0; ++i)
        text += char(data[i]);
    // Whatever the text is, it becomes an entry the user may log on to and a value stored for the next
    // start: only a printable address or host name is taken.
    if (text.empty() || text.size() > kMaxReply - 1 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return AddressCharacter((unsigned char)c); }))
        return false;
    out.address = text;
    out.type = int(int8_t(data[0]));
    return true;
}

bool SameAddress(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
           });
}

std::vector<std::string> DiscoveryTargets(const std::string& optionsFile)
{
    std::vector<std::string> out;
    char buffer[1024] = {};
    if (!optionsFile.empty() &&
        GetPrivateProfileString("discovery", "Targets", "", buffer, sizeof buffer, optionsFile.c_str()) > 0) {
        std::stringstream list(buffer);
        std::string item;
        while (std::getline(list, item, ','))
            if (const std::string t = Trim(item); !t.empty())
                out.push_back(t);
        // A configured list replaces the host's own addresses, even when it holds nothing but
        // commas and the result is empty.
        return out;
    }
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0)
        return out;
    for (ifaddrs* i = all; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        in_addr a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        a.s_addr = htonl((ntohl(a.s_addr) & 0xFFFFFF00u) | 0xFFu);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &a, text, sizeof text);
        // Two addresses that share their first three parts give the same target, which is asked
        // once.
        if (std::find(out.begin(), out.end(), text) == out.end())
            out.emplace_back(text);
    }
    ::freeifaddrs(all);
    return out;
}

void SearchInstruments(const std::vector<std::string>& targets, std::vector<FoundInstrument>& list,
                       int waitMs, uint16_t port)
{
    // One socket serves all targets, so a late reply to an earlier request can still be picked up
    // while a later target is listened to.
    compat::net::Socket s = OpenSocket();
    if (!s)
        return;
    for (const std::string& target : targets) {
        if (!SendRequest(s.get(), target, port))
            break;
        // Each target is listened to for a bounded time: a host that keeps answering would otherwise
        // hold the logon window for as long as it went on.
        const compat::net::Deadline deadline(std::max(0, waitMs) * kListenWaits);
        // Each reply starts a new wait, but the deadline caps the sum. With waitMs 200 a silent
        // target costs about 200 ms and a busy one about 2000 ms.
        while (!deadline.expired() &&
               compat::net::WaitReadable(s.get(), std::min(waitMs, deadline.remainingMs())) == 1) {
            uint8_t reply[kMaxReply] = {};
            const ssize_t n = ::recv(s.get(), reply, sizeof reply, 0);
            if (n <= 0)
                continue;
            FoundInstrument found;
            if (!ParseDiscoveryReply(reply, std::size_t(n), found))
                continue;
            // Entries the caller already had in the list count too, and a known one keeps its
            // stored type.
            const bool known = std::any_of(list.begin(), list.end(), [&](const FoundInstrument& f) {
                return SameAddress(f.address, found.address);
            });
            if (!known)
                list.push_back(found);
        }
    }
    ::shutdown(s.get(), SHUT_RD);
}

int QueryInstrumentType(const std::string& address, int waitMs, uint16_t port)
{
    compat::net::Socket s = OpenSocket();
    if (!s || !SendRequest(s.get(), address, port))
        return 1;
    compat::net::Deadline deadline(std::max(0, waitMs));
    while (!deadline.expired()) {
        if (compat::net::WaitReadable(s.get(), deadline.remainingMs()) != 1)
            break;
        uint8_t reply[260] = {};
        // An empty datagram carries no type, so the loop goes on with the time that is left. The
        // byte is read as signed: 0xFF gives -1.
        if (::recv(s.get(), reply, sizeof reply, 0) >= 1)
            return int(int8_t(reply[0]));
    }
    return 1;
}

} // namespace remote::panel
