// The analysers' hex block replies: a digit count, a decimal length and lower-case hex pairs, decoded by
// vector code where the machine has it. Any text is read as a block and decoded as a wave sample block
// both ways the suite has (the text decoded to bytes and the bytes decoded; the text decoded straight into
// the traces), and both must agree with each other and with a plain reading of the format written here,
// block after block on the same objects, as the acquisition loop reuses them.
#include "app/scpi/DataBlocks.h"
#include "app/scpi/HexBlock.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

int Nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The block's bytes by the format alone; nullopt for text that is not a whole block.
std::optional<std::vector<uint8_t>> Reference(const std::string& text, size_t* payloadAt)
{
    if (text.empty() || text[0] < '1' || text[0] > '9')
        return std::nullopt;
    const size_t digits = static_cast<size_t>(text[0] - '0');
    if (text.size() < 1 + digits)
        return std::nullopt;
    size_t length = 0;
    for (size_t i = 1; i <= digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        length = length * 10 + static_cast<size_t>(text[i] - '0');
    }
    if (text.size() - 1 - digits < length)
        return std::nullopt;
    *payloadAt = 1 + digits;
    std::vector<uint8_t> out;
    for (size_t i = 0; i < length; ++i)
        if (Nibble(text[1 + digits + i]) < 0)
            return std::nullopt;
    for (size_t i = 0; i + 1 < length; i += 2)
        out.push_back(static_cast<uint8_t>(Nibble(text[1 + digits + i]) * 16 + Nibble(text[2 + digits + i])));
    return out;
}

bool SameTrace(std::span<const double> a, std::span<const double> b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

bool SameBlock(const SCPI_COMM::QwSampleBlock& a, const SCPI_COMM::QwSampleBlock& b)
{
    if (a.valid() != b.valid() || a.byte_count() != b.byte_count() || a.size() != b.size())
        return false;
    for (uint32_t w = 0; w < 5; ++w)
        if (a.header_word(w) != b.header_word(w))
            return false;
    for (uint32_t ch = 0; ch < a.channels(); ++ch)
        if (!SameTrace(a.channel(ch), b.channel(ch)))
            return false;
    const auto ra = a.record().bytes(), rb = b.record().bytes();
    return SameTrace(a.extra(), b.extra()) && ra.size() == rb.size() &&
           (ra.empty() || std::memcmp(ra.data(), rb.data(), ra.size()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The block's shape: 1 to 8 channels, which of them are enabled, and the motor's extra trace.
    const uint32_t channels = 1 + data[0] % 8;
    const uint8_t enabled = data[1];
    std::vector<uint8_t> flags(channels);
    for (uint32_t ch = 0; ch < channels; ++ch)
        flags[ch] = (enabled >> ch) & 1;
    const char extra = (data[0] & 0x80) ? '1' : '0';
    SCPI_COMM::QwSampleBlock viaBytes(channels, 1, extra), viaText(channels, 1, extra);
    viaBytes.SetChannelEnable(flags);
    viaText.SetChannelEnable(flags);

    // Blocks one after another, each ended by a newline as the replies are.
    const std::string all(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t from = 0;
    std::vector<uint8_t> decoded;
    while (from <= all.size()) {
        size_t end = all.find('\n', from);
        if (end == std::string::npos)
            end = all.size();
        const std::string text = all.substr(from, end - from);
        from = end + 1;

        size_t payloadAt = 0;
        const std::optional<std::vector<uint8_t>> expected = Reference(text, &payloadAt);
        SCPI_COMM::ParseBlockHeader(text, decoded);
        if (decoded != (expected ? *expected : std::vector<uint8_t>()))
            std::abort(); // the block's bytes are not what the text says
        const char* payload = nullptr;
        size_t pairs = 0;
        const bool found = SCPI_COMM::FindBlockPayload(text.data(), text.size(), payload, pairs);
        if (expected && (!found || payload != text.data() + payloadAt || pairs != expected->size()))
            std::abort();
        if (!expected && found) {
            // Only a payload whose pairs hold a character that is no hex digit is found but not decoded.
            std::vector<uint8_t> scratch(pairs);
            if (SCPI_COMM::DecodeHexPairs(payload, pairs, scratch.data()))
                std::abort();
        }
        if (!expected)
            continue; // the text decoder leaves its block as it was; the bytes decoder is given nothing
        const bool byBytes = viaBytes.Decode(bytes::Bytes(expected->data(), expected->size()));
        const bool byText = viaText.DecodeHex(payload, pairs);
        if (byBytes != byText || !SameBlock(viaBytes, viaText))
            std::abort(); // the two ways disagree
    }
    return 0;
}
