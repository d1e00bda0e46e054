#pragma once

#include <array>
#include <cstdint>

namespace remote::chat {

// The text-chat message (type 11): 8 bytes (type, 3 padding, a 32-bit big-endian length or control), then
// the text in the viewer's 8-bit code page without a terminating zero.
constexpr uint8_t kMessageType = 11;
constexpr uint32_t kMaxText = 16384;
constexpr uint32_t kChatOpen = 0xFFFFFFFFu;     // -1
constexpr uint32_t kChatClose = 0xFFFFFFFEu;    // -2
constexpr uint32_t kChatFinished = 0xFFFFFFFDu; // -3

inline std::array<uint8_t, 8> EncodeHeader(uint32_t lengthOrControl)
{
    return {kMessageType,
            0,
            0,
            0,
            uint8_t(lengthOrControl >> 24),
            uint8_t(lengthOrControl >> 16),
            uint8_t(lengthOrControl >> 8),
            uint8_t(lengthOrControl)};
}

inline uint32_t DecodeLength(const std::array<uint8_t, 12>& header)
{
    return (uint32_t(header[4]) << 24) | (uint32_t(header[5]) << 16) | (uint32_t(header[6]) << 8) | header[7];
}

} // namespace remote::chat
