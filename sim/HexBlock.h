#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The analysers carry binary blocks inside text replies as: one decimal digit n, then n decimal digits
// giving the number L of hex characters, then the bytes as two lower-case hex digits each (high nibble
// first). There is no leading '#'. An empty block is "10".
std::string EncodeHexBlock(std::span<const std::uint8_t> bytes);

// The inverse, strict: the digit count, the length and every hex digit must be well formed and the text
// must hold exactly L hex characters after the length (L even). Used by the tests and by commands that
// carry a block to the instrument.
bool DecodeHexBlock(std::string_view text, std::vector<std::uint8_t>& out);

} // namespace sim
