#pragma once

// Hex block text: how the analysers carry binary blocks inside SCPI text. One decimal digit n, then n
// decimal digits giving the number L of hex characters, then L / 2 bytes as two lower-case hex digits
// each, high nibble first. No leading '#'; "10" is the empty block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SCPI_COMM {

// Decodes a hex block into bytes (resized to L / 2; its capacity is kept, so a list reused from update
// to update is not reallocated). Left empty for a zero length and for any text that is not a whole block:
// a digit count or length that is not decimal, a text shorter than 1 + n + L, or a payload character that
// is not a lower-case hex digit. Characters behind the payload are ignored.
ORVIX_EXPORT void ParseBlockHeader(const std::string& text, std::vector<uint8_t>& bytes);
ORVIX_EXPORT void ParseBlockHeader(const char* text, size_t length, std::vector<uint8_t>& bytes);

// Where the payload of a hex block lies: its first character and the number of whole byte pairs in it.
// False for any text that ParseBlockHeader refuses before decoding (not a whole block, an odd last
// character that is no hex digit); a zero length is a whole, empty block.
ORVIX_EXPORT bool FindBlockPayload(const char* text, size_t length, const char*& payload, size_t& pairs);

// Decodes `pairs` pairs of lower-case hex digits into pairs bytes. False as soon as the text holds any
// other character (out then holds unspecified bytes).
ORVIX_EXPORT bool DecodeHexPairs(const char* hex, size_t pairs, uint8_t* out);

// The hex block of a whole file, followed by a terminating 0 byte (the form the system-update command
// sends as its text argument). 1 when the path is null, the file cannot be read or is empty; else 0.
ORVIX_EXPORT int EncodeFileAsHexBlock(std::vector<char>& out, const char* path);

} // namespace SCPI_COMM
