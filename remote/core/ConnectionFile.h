#pragma once

#include "remote/core/RVWOptions.h"

#include <array>
#include <cstdint>
#include <string>

namespace remote {

// A connection file (.rvw): the "connection" section (server, repeater, the masked password) and the
// "options" section of RVWOptions.
struct ConnectionFileData {
    std::string host;
    int port = 0;
    std::string proxyHost;
    int proxyPort = 0;
    bool useProxy = false;
    // The masked password (ObfuscatePassword); all zero = none.
    std::array<uint8_t, 8> password{};
};

// "<first 10 characters of host>-<display number for 5901..5999, else port>.rvw".
std::string SuggestedConnectionFileName(const std::string& host, int port);

// Writes data and options to path. The password is written only with withPassword (else the key is
// empty); the file is made beside the target with mode 0600 and renamed over it when complete, so that a
// password never lies in a file others can read, nor in a half-written one. False when it cannot be made.
bool WriteConnectionFile(const std::string& path, const ConnectionFileData& data, bool withPassword,
                         const RVWOptions& options);

// Reads the connection section into data (the options section into options when it is not null): 0, or
// -1 when the file gives no port. The password is read from consecutive pairs of hexadecimal digits; a
// missing or broken pair gives 0.
int ReadConnectionFile(const std::string& path, ConnectionFileData& data, RVWOptions* options);

} // namespace remote
