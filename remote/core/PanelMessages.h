#pragma once

#include <array>
#include <cstdint>
#include <string>

// The instrument's front-panel messages beside RFB: type 22 carries panel keys and the shut-down request to
// the instrument and LED changes back, type 23 new logon credentials. Big-endian like the rest of RFB.
namespace remote::panel {

constexpr uint8_t kPanelMessage = 22;
constexpr uint8_t kCredentialsMessage = 23;
constexpr std::size_t kPanelMessageSize = 12;
constexpr std::size_t kCredentialsMessageSize = 53;
constexpr std::size_t kMaxUserName = 19;
constexpr std::size_t kMaxPassword = 8;

// Press kinds of a key, as the panel's controls report them.
enum PressKind : uint32_t { kClick = 1, kLongPress = 2, kDoubleClick = 3 };

std::array<uint8_t, kPanelMessageSize> BuildPanelKey(uint32_t key, uint32_t kind);
std::array<uint8_t, kPanelMessageSize> BuildPanelShutdown();

// The credentials message: the user name (at most 19 bytes, zero-filled to 20) and the password (cut to 8,
// zero-filled to 16), each byte XOR-ed with the mask that travels in front of them. The mask only keeps
// the texts from showing as they are: anyone who reads the message undoes it, so it protects nothing.
std::array<uint8_t, kCredentialsMessageSize> BuildChangeCredentials(const std::string& user,
                                                                    const std::string& password,
                                                                    const std::array<uint8_t, 16>& mask);

// 16 bytes from the system's random source (getrandom); false when it gave none, and then nothing is sent.
bool FillRandomBytes(std::array<uint8_t, 16>& out);

// An LED change from the instrument (the whole 12-byte message, type byte included). False for sub-types
// other than 1, which are read and ignored. LED 0 means every LED, always switched dark.
struct LedChange {
    uint32_t led = 0;
    bool lit = false;
};
bool ParseLedState(const std::array<uint8_t, kPanelMessageSize>& message, LedChange& out);

} // namespace remote::panel
