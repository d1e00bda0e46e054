#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The instruments' UDP search: "Get Your IP" to port 4567, answered by one datagram of the instrument's
// type byte and its address as text. Blocking calls for the logon window's thread, each bounded in time.
namespace remote::panel {

constexpr uint16_t kDiscoveryPort = 4567;
constexpr const char* kDiscoveryRequest = "Get Your IP";
constexpr std::size_t kMaxReply = 100;

struct FoundInstrument {
    std::string address;
    int type = 1;
};

// A reply's type (byte 0, signed) and address text (up to a zero byte or the end, at most 99 characters
// of a 100-byte reply). False when the text is empty or is not a printable address or host name.
bool ParseDiscoveryReply(const uint8_t* data, std::size_t size, FoundInstrument& out);

// Two addresses name the same instrument: the whole texts are equal, letter case ignored.
bool SameAddress(const std::string& a, const std::string& b);

// Where the search sends its request: the Targets list (comma-separated) of the [discovery] section of
// the options file when it has one, else a.b.c.255 for every IPv4 address a.b.c.d of this host.
std::vector<std::string> DiscoveryTargets(const std::string& optionsFile);

// Sends the request to each target in turn and takes the replies that arrive within waitMs of the last
// one, for at most ten times waitMs per target; each new address (not yet in list) is added with its
// type. Ends at the first send error.
void SearchInstruments(const std::vector<std::string>& targets, std::vector<FoundInstrument>& list,
                       int waitMs = 200, uint16_t port = kDiscoveryPort);

// One instrument's type, asked at its address; 1 when it does not answer within waitMs or the address is
// not a dotted IPv4 address.
int QueryInstrumentType(const std::string& address, int waitMs = 1000, uint16_t port = kDiscoveryPort);

} // namespace remote::panel
