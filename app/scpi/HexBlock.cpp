#include "app/scpi/HexBlock.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVIX_HEX_X86 1
#endif

namespace SCPI_COMM {

namespace {

// Nibble of each character; -1 for everything but '0'..'9' and 'a'..'f' (upper case is not accepted: the
// instrument never sends it, and a block that holds it is damaged).
constexpr std::array<int8_t, 256> makeNibbles()
{
    std::array<int8_t, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<size_t>(c)] = -1;
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        table[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
    return table;
}
constexpr std::array<int8_t, 256> kNibbles = makeNibbles();

bool decodeScalar(const char* hex, size_t pairs, uint8_t* out)
{
    int bad = 0;
    for (size_t i = 0; i < pairs; ++i) {
        const int high = kNibbles[static_cast<uint8_t>(hex[2 * i])];
        const int low = kNibbles[static_cast<uint8_t>(hex[2 * i + 1])];
        bad |= high | low; // negative when either is -1
        out[i] = static_cast<uint8_t>((high << 4) | (low & 0x0f));
    }
    return bad >= 0;
}

#ifdef ORVIX_HEX_X86

// The vector decoders work on unsigned byte ranges: c - '0' <= 9 is a digit, c - 'a' <= 5 a letter; any
// other byte (upper case, punctuation, bytes from 0x80) is in neither range and marks the block bad.
// Nibbles are combined by pairs within 16-bit lanes (first character high) and packed back to bytes.

// Nibbles of 32 characters; clears bytes of `good` where a character is no lower-case hex digit.
__attribute__((target("avx2"))) inline __m256i nibblesAvx2(__m256i c, __m256i& good)
{
    const __m256i d = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
    const __m256i a = _mm256_sub_epi8(c, _mm256_set1_epi8('a'));
    const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
    const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(a, _mm256_set1_epi8(5)), a);
    good = _mm256_and_si256(good, _mm256_or_si256(isDigit, isLetter));
    return _mm256_or_si256(_mm256_and_si256(isDigit, d),
                           _mm256_and_si256(isLetter, _mm256_add_epi8(a, _mm256_set1_epi8(10))));
}

__attribute__((target("avx2"))) bool decodeAvx2(const char* hex, size_t pairs, uint8_t* out)
{
    const __m256i weights = _mm256_set1_epi16(0x0110); // first byte x 16, second x 1
    __m256i good = _mm256_set1_epi8(-1);
    size_t i = 0;
    for (; i + 32 <= pairs; i += 32) {
        const __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hex + 2 * i));
        const __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hex + 2 * i + 32));
        const __m256i w0 = _mm256_maddubs_epi16(nibblesAvx2(c0, good), weights);
        const __m256i w1 = _mm256_maddubs_epi16(nibblesAvx2(c1, good), weights);
        // packus works per 128-bit lane; the permutation puts the four quarters back in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(w0, w1), _MM_SHUFFLE(3, 1, 2, 0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    const bool vectorGood = _mm256_movemask_epi8(good) == -1;
    return decodeScalar(hex + 2 * i, pairs - i, out + i) && vectorGood;
}

bool decodeSse2(const char* hex, size_t pairs, uint8_t* out)
{
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i letterA = _mm_set1_epi8('a');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i five = _mm_set1_epi8(5);
    const __m128i ten = _mm_set1_epi8(10);
    const __m128i lowByte = _mm_set1_epi16(0x00ff);
    __m128i good = _mm_set1_epi8(-1);
    auto combined = [&](__m128i c) {
        const __m128i d = _mm_sub_epi8(c, zero);
        const __m128i a = _mm_sub_epi8(c, letterA);
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, nine), d);
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(a, five), a);
        good = _mm_and_si128(good, _mm_or_si128(isDigit, isLetter));
        const __m128i n =
            _mm_or_si128(_mm_and_si128(isDigit, d), _mm_and_si128(isLetter, _mm_add_epi8(a, ten)));
        return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(n, lowByte), 4), _mm_srli_epi16(n, 8));
    };
    size_t i = 0;
    for (; i + 16 <= pairs; i += 16) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hex + 2 * i));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hex + 2 * i + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(combined(c0), combined(c1)));
    }
    const bool vectorGood = _mm_movemask_epi8(good) == 0xffff;
    return decodeScalar(hex + 2 * i, pairs - i, out + i) && vectorGood;
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

// Decimal digits only; false for anything else or a value beyond 64 bits.
bool parseDecimal(const char* text, size_t length, uint64_t& value)
{
    value = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

} // namespace

bool DecodeHexPairs(const char* hex, size_t pairs, uint8_t* out)
{
    if (pairs == 0)
        return true;
    if (!hex || !out)
        return false;
#ifdef ORVIX_HEX_X86
    return hasAvx2() ? decodeAvx2(hex, pairs, out) : decodeSse2(hex, pairs, out);
#else
    return decodeScalar(hex, pairs, out);
#endif
}

bool FindBlockPayload(const char* text, size_t length, const char*& payload, size_t& pairs)
{
    if (!text || length == 0)
        return false;
    const uint64_t digits = text[0] >= '0' && text[0] <= '9' ? static_cast<uint64_t>(text[0] - '0') : 0;
    uint64_t hexLength = 0;
    // The whole announced payload must be there: 1 + n + L characters at least.
    if (digits == 0 || length - 1 < digits || !parseDecimal(text + 1, digits, hexLength) ||
        hexLength > length - 1 - digits)
        return false;
    payload = text + 1 + digits;
    // An odd length leaves one character unused, but it must still be a hex digit.
    if (hexLength % 2 != 0 && kNibbles[static_cast<uint8_t>(payload[hexLength - 1])] < 0)
        return false;
    pairs = static_cast<size_t>(hexLength / 2);
    return true;
}

void ParseBlockHeader(const char* text, size_t length, std::vector<uint8_t>& bytes)
{
    const char* payload = nullptr;
    size_t pairs = 0;
    if (!FindBlockPayload(text, length, payload, pairs)) {
        bytes.clear();
        return;
    }
    bytes.resize(pairs);
    if (!DecodeHexPairs(payload, pairs, bytes.data()))
        bytes.clear();
}

void ParseBlockHeader(const std::string& text, std::vector<uint8_t>& bytes)
{
    ParseBlockHeader(text.data(), text.size(), bytes);
}

int EncodeFileAsHexBlock(std::vector<char>& out, const char* path)
{
    if (!path)
        return 1;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return 1;
    std::vector<uint8_t> content;
    uint8_t chunk[65536];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        content.insert(content.end(), chunk, chunk + got);
        if (got < sizeof chunk)
            break;
    }
    if (std::ferror(file.get()) || content.empty())
        return 1;
    const std::string length = std::to_string(2 * static_cast<uint64_t>(content.size()));
    static constexpr char kDigits[] = "0123456789abcdef";
    out.clear();
    out.reserve(1 + length.size() + 2 * content.size() + 1);
    out.push_back(static_cast<char>('0' + length.size()));
    out.insert(out.end(), length.begin(), length.end());
    for (uint8_t b : content) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    out.push_back('\0');
    return 0;
}

} // namespace SCPI_COMM
