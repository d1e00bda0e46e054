/*
 * Turns raw bytes into length-prefixed hex text and back; the decoder hands out either the
 * complete bytes or false with an empty vector.
 */
#include "sim/HexBlock.h"

#include <charconv>

namespace sim {

std::string EncodeHexBlock(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::string length = std::to_string(2 * static_cast<std::uint64_t>(bytes.size()));
    std::string out;
    out.reserve(1 + length.size() + 2 * bytes.size() + 1);
    // One character holds the digit count, so the length may have at most nine digits, which
    // 499,999,999 bytes still meet. The bytes 0a ff give length 4, hence "140aff".
    out += static_cast<char>('0' + length.size());
    out += length;
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0f];
    }
    return out;
}

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool DecodeHexBlock(std::string_view text, std::vector<std::uint8_t>& out)
{
    out.clear();
    if (text.empty() || text[0] < '1' || text[0] > '9')
        return false;
    const std::size_t n = static_cast<std::size_t>(text[0] - '0');
    if (text.size() < 1 + n)
        return false;
    std::uint64_t hexChars = 0;
    const char* first = text.data() + 1;
    const char* last = first + n;
    auto [end, ec] = std::from_chars(first, last, hexChars);
    // from_chars stops at a non-digit without an error, so end must reach last: "24x" fails here.
    if (ec != std::errc() || end != last || hexChars % 2 != 0)
        return false;
    const std::string_view hex = text.substr(1 + n);
    if (hex.size() != hexChars)
        return false;
    out.resize(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int hi = HexValue(hex[2 * i]);
        const int lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            // Drops the bytes already converted, so that a failure leaves no partial result.
            out.clear();
            return false;
        }
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

} // namespace sim
