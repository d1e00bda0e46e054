/*
 * Builds the fixed-size panel and credentials messages byte by byte and reads the LED change that
 * comes back. The builders return whole arrays for the caller to send, and nothing here keeps
 * state. The mask for the credentials comes in from the caller, with FillRandomBytes as the source
 * of 16 fresh bytes.
 */
#include "remote/core/PanelMessages.h"

#include <cerrno>
#include <sys/random.h>

namespace remote::panel {

namespace {

// Shifting the value out highest byte first gives big-endian order on any host: 0x01020304 is
// stored as 01 02 03 04. The caller must have four bytes at the address.
void PutU32(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

// Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the sign
// of an int.
uint32_t GetU32(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

} // namespace

std::array<uint8_t, kPanelMessageSize> BuildPanelKey(uint32_t key, uint32_t kind)
{
    // The braces zero the array, so bytes 2 and 3, which are not set below, go out as 0.
    std::array<uint8_t, kPanelMessageSize> m{};
    m[0] = kPanelMessage;
    m[1] = 1;
    PutU32(&m[4], key);
    PutU32(&m[8], kind);
    return m;
}

std::array<uint8_t, kPanelMessageSize> BuildPanelShutdown()
{
    // Sub-type 2 has no arguments; the remaining ten bytes stay 0 and only keep the message at its
    // fixed length.
    std::array<uint8_t, kPanelMessageSize> m{};
    m[0] = kPanelMessage;
    m[1] = 2;
    return m;
}

std::array<uint8_t, kCredentialsMessageSize> BuildChangeCredentials(const std::string& user,
                                                                    const std::string& password,
                                                                    const std::array<uint8_t, 16>& mask)
{
    std::array<uint8_t, kCredentialsMessageSize> m{};
    m[0] = kCredentialsMessage;
    uint8_t userField[20] = {};
    uint8_t passwordField[16] = {};
    // Longer names are cut at 19 bytes, so the last byte of the 20-byte field is 0 before masking.
    for (std::size_t k = 0; k < user.size() && k < kMaxUserName; ++k)
        userField[k] = uint8_t(user[k]);
    for (std::size_t k = 0; k < password.size() && k < kMaxPassword; ++k)
        passwordField[k] = uint8_t(password[k]);
    for (std::size_t k = 0; k < 16; ++k) {
        m[1 + k] = mask[k];
        passwordField[k] ^= mask[k];
    }
    // The field is longer than the mask, so the mask starts over: byte 16 of the name is combined
    // with mask[0] and byte 19 with mask[3].
    for (std::size_t k = 0; k < 20; ++k)
        userField[k] ^= mask[k % 16];
    // The layout is type at 0, mask at 1 to 16, user name at 17 to 36 and password at 37 to 52,
    // which makes 53 bytes.
    for (std::size_t k = 0; k < 20; ++k)
        m[17 + k] = userField[k];
    for (std::size_t k = 0; k < 16; ++k)
        m[37 + k] = passwordField[k];
    return m;
}

bool FillRandomBytes(std::array<uint8_t, 16>& out)
{
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on behind those already
    // received. A signal before any byte arrives is simply retried.
    while (got < out.size()) {
        const ssize_t n = ::getrandom(out.data() + got, out.size() - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        got += std::size_t(n);
    }
    return true;
}

// The type byte is not checked here, so the caller must have told the message type already. On
// false, out is left untouched.
bool ParseLedState(const std::array<uint8_t, kPanelMessageSize>& message, LedChange& out)
{
    if (message[1] != 1)
        return false;
    out.led = GetU32(&message[4]);
    // With led 5 and a second value of 1 the result is lit; with led 0 it is dark whatever the
    // second value holds.
    out.lit = out.led != 0 && GetU32(&message[8]) != 0;
    return true;
}

} // namespace remote::panel
