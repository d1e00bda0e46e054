/*
 * Converts between wide text and 8-bit text along two routes: UTF-8 is encoded and decoded by hand
 * here, and other code pages go through iconv with UTF-32LE as the wide side. The two functions
 * that take a code page choose the route, and the shorter-named ones call them with a fixed code
 * page. These functions replace what they cannot convert and carry on, while the Utility functions
 * use the same UTF-8 helpers but give up with an empty result. Each iconv conversion opens its own
 * descriptor and closes it on return, so calls share no state.
 */
#include "base/TextConvert.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <string_view>

namespace {

// The one place that says which code page "ANSI" is.
constexpr const char* kAnsiCharset = "CP936";
constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Wide text up to its NUL as code points: surrogate pairs combined, lone surrogates and out-of-range values
// kept as they are (no code page can show them).
std::u32string toCodePoints(const wchar_t* text)
{
    std::u32string out;
    for (const wchar_t* p = text; *p; ++p) {
        uint32_t c = static_cast<uint32_t>(*p);
        // *p is not the NUL here, so p[1] is at worst the NUL itself, which is no low surrogate
        // and leaves a final high surrogate alone.
        if (isHighSurrogate(c) && isLowSurrogate(static_cast<uint32_t>(p[1]))) {
            // The increment consumes the low half, so the loop's own step then moves past the
            // whole pair.
            uint32_t low = static_cast<uint32_t>(*++p);
            // Each half carries ten bits above 0x10000. D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        out.push_back(static_cast<char32_t>(c));
    }
    return out;
}

// Picks the shortest form by value and checks nothing: surrogates get three bytes like their
// neighbours, so callers must deal with them and with values above 0x10FFFF first. U+20AC falls in
// the three-byte case and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Length of the UTF-8 sequence that starts at p (at most avail bytes), 0 when the lead byte is illegal.
// Sets *legal to whether the whole sequence is present and legal; *valid to the length of the longest
// legal prefix (at least 1), which is what one replacement character stands for.
size_t utf8Sequence(const unsigned char* p, size_t avail, bool* legal, size_t* validPrefix)
{
    unsigned char lead = p[0];
    // 80..BF are continuation bytes, C0 and C1 could only start overlong forms, and anything above
    // F4 would exceed U+10FFFF, so these leads get length 0.
    size_t len = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead <= 0xF4 ? 4 : 0;
    *validPrefix = 1;
    if (len == 0) {
        *legal = false;
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        // The sequence is cut off. *validPrefix already counts the bytes that were present and
        // matched.
        if (k >= avail) {
            *legal = false;
            return len;
        }
        unsigned char b = p[k];
        // Only the second byte has narrower limits: E0 and F0 raise the lower one to exclude
        // overlong forms, ED lowers the upper one to exclude surrogates, and F4 lowers it to stay
        // within U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (k == 1) {
            if (lead == 0xE0)
                lo = 0xA0;
            else if (lead == 0xED)
                hi = 0x9F;
            else if (lead == 0xF0)
                lo = 0x90;
            else if (lead == 0xF4)
                hi = 0x8F;
        }
        // For E2 82 41 the check fails at the third byte with *validPrefix at 2, so a replacing
        // caller resumes at 41 and keeps the letter.
        if (b < lo || b > hi) {
            *legal = false;
            return len;
        }
        *validPrefix = k + 1;
    }
    *legal = true;
    return len;
}

uint32_t decodeUtf8(const unsigned char* p, size_t len)
{
    // Indexed by sequence length, each mask strips the length marker from the lead byte. len must
    // come from a sequence found legal, so it is 1 to 4 and entry 0 is just filler.
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t c = p[0] & kLeadMask[len];
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (size_t k = 1; k < len; ++k)
        c = (c << 6) | (p[k] & 0x3F);
    return c;
}

// UTF-8 as the platform decodes it for display: every ill-formed part becomes one U+FFFD.
std::wstring decodeUtf8Replacing(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t n = std::strlen(text);
    std::wstring out;
    // Every round adds one character and uses at least one byte, so n characters are enough.
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        bool legal = false;
        size_t prefix = 1;
        size_t len = utf8Sequence(p + i, n - i, &legal, &prefix);
        if (legal) {
            out.push_back(static_cast<wchar_t>(decodeUtf8(p + i, len)));
            i += len;
        } else {
            out.push_back(static_cast<wchar_t>(kReplacement));
            // Advancing by the prefix and not by len keeps a good character that follows a broken
            // one. ED A0 80 fails at its second byte, and the two bytes left are illegal leads, so
            // it yields three U+FFFD.
            i += prefix;
        }
    }
    return out;
}

std::string encodeUtf8Replacing(const std::u32string& points)
{
    std::string out;
    out.reserve(points.size());
    for (char32_t c : points) {
        uint32_t v = static_cast<uint32_t>(c);
        // Replacing these before appendUtf8 is what keeps the output legal UTF-8, since that
        // helper would encode them as they are.
        if (isHighSurrogate(v) || isLowSurrogate(v) || v > 0x10FFFF)
            v = kReplacement;
        appendUtf8(out, v);
    }
    return out;
}

struct IconvCloser {
    void operator()(void* cd) const { ::iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle openIconv(const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    // iconv_open reports failure as -1, not null. Turning it into null lets callers test the
    // handle plainly and keeps the deleter from closing an invalid descriptor.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return IconvHandle(cd);
}

std::string charsetOf(unsigned codePage)
{
    if (codePage == kCodePageAnsi)
        return kAnsiCharset;
    return "CP" + std::to_string(codePage);
}

// Code points into the charset; what it cannot show becomes '?'. Empty when the charset is unknown.
std::string encodeIconv(const std::u32string& points, const char* charset)
{
    // The explicit byte order matches the bytes built below and means no byte order mark is
    // expected in front of them.
    IconvHandle cd = openIconv(charset, "UTF-32LE");
    if (!cd || points.empty())
        return {};
    std::string in;
    // Four bytes per code point, lowest first: U+4E2D becomes 2D 4E 00 00.
    in.reserve(points.size() * 4);
    for (char32_t c : points)
        for (int shift = 0; shift < 32; shift += 8)
            in.push_back(static_cast<char>((static_cast<uint32_t>(c) >> shift) & 0xFF));

    // This size is only a first guess; the E2BIG branch doubles it when the output needs more.
    std::string out(points.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    size_t used = 0;
    auto* handle = static_cast<iconv_t>(cd.get());
    for (;;) {
        // The output pointer is rebuilt from the offset each round because a resize may have moved
        // the buffer. inPtr and inLeft carry over, so iconv resumes where it stopped.
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t rc = inLeft ? ::iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft)
                           : ::iconv(handle, nullptr, nullptr, &outPtr, &outLeft);
        // errno is saved at once, before another call can change it.
        int err = errno;
        // iconv may have written characters before it failed, so the count is updated on errors
        // too.
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0 && inPtr != nullptr) {
                inPtr = nullptr; // input done; flush the shift state next round
                continue;
            }
            break;
        }
        if (err == E2BIG) {
            out.resize(out.size() * 2);
        } else if (err == EILSEQ || err == EINVAL) {
            // A character this code page cannot show: substitute it ourselves, iconv will not.
            if (out.size() - used < 1)
                out.resize(out.size() * 2);
            out[used++] = '?';
            // iconv leaves inPtr at the character it rejected, and one code point is four bytes
            // here, so this skips exactly that one. The limit keeps inLeft from wrapping below
            // zero.
            size_t skip = inLeft < 4 ? inLeft : 4;
            inPtr += skip;
            inLeft -= skip;
        } else {
            // On any other error the part already converted is dropped as well.
            return {};
        }
    }
    out.resize(used);
    return out;
}

// Bytes of the charset into wide text; bytes that form no character become '?'. Empty when the charset is
// unknown.
std::wstring decodeIconv(const char* text, const char* charset)
{
    IconvHandle cd = openIconv("UTF-32LE", charset);
    size_t n = std::strlen(text);
    if (!cd || n == 0)
        return {};
    std::string in(text, n);
    // Each input byte yields about one code point of four bytes at most; E2BIG covers the rest.
    std::string out(n * 4 + 16, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    size_t used = 0;
    auto* handle = static_cast<iconv_t>(cd.get());
    // Appends '?' as one UTF-32LE unit, 3F 00 00 00, so the buffer stays a series of four-byte
    // units for the loop at the end. The buffer starts with at least 20 bytes, so one doubling
    // always makes room.
    auto putQuestionMark = [&] {
        if (out.size() - used < 4)
            out.resize(out.size() * 2);
        out[used] = '?';
        out[used + 1] = out[used + 2] = out[used + 3] = '\0';
        used += 4;
    };
    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t rc = ::iconv(handle, &inPtr, &inLeft, &outPtr, &outLeft);
        int err = errno;
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1))
            break;
        if (err == E2BIG) {
            out.resize(out.size() * 2);
        } else if (err == EILSEQ) {
            // Only one byte is skipped, so the byte behind a bad lead byte is tried again as the
            // start of a character.
            putQuestionMark();
            ++inPtr;
            --inLeft;
        } else if (err == EINVAL) {
            putQuestionMark(); // a character cut off at the end of the text
            break;
        } else {
            return {};
        }
    }
    std::wstring result;
    result.reserve(used / 4);
    // Rebuilds each code point from its highest byte down. The cast to unsigned char stops bytes
    // from 0x80 up from sign-extending into the higher bits.
    for (size_t i = 0; i + 4 <= used; i += 4) {
        uint32_t c = 0;
        for (int k = 3; k >= 0; --k)
            c = (c << 8) | static_cast<unsigned char>(out[i + static_cast<size_t>(k)]);
        result.push_back(static_cast<wchar_t>(c));
    }
    return result;
}

} // namespace

std::string wcpWideChar2MultiByte(const wchar_t* text, unsigned codePage)
{
    if (!text || !*text)
        return {};
    // Pairs are combined before the route is chosen, so a character outside the code page costs
    // one '?' and not one for each half.
    std::u32string points = toCodePoints(text);
    if (codePage == kCodePageUtf8)
        return encodeUtf8Replacing(points);
    return encodeIconv(points, charsetOf(codePage).c_str());
}

std::wstring cwpMultiByte2WideChar(const char* text, unsigned codePage)
{
    if (!text || !*text)
        return {};
    if (codePage == kCodePageUtf8)
        return decodeUtf8Replacing(text);
    return decodeIconv(text, charsetOf(codePage).c_str());
}

std::string wcWideChar2MultiByte(const wchar_t* text)
{
    return wcpWideChar2MultiByte(text, kCodePageAnsi);
}
std::wstring cwMultiByte2WideChar(const char* text)
{
    return cwpMultiByte2WideChar(text, kCodePageAnsi);
}
std::wstring MBCS2Unicode(const char* text)
{
    return cwpMultiByte2WideChar(text, kCodePageAnsi);
}
std::string Unicode2MBCS(const wchar_t* text)
{
    return wcpWideChar2MultiByte(text, kCodePageAnsi);
}
std::wstring UTF8ToUnicode(const char* text)
{
    return cwpMultiByte2WideChar(text, kCodePageUtf8);
}

namespace Utility {

// Works on the string's length and not up to a NUL, so embedded NULs are converted too. A failure
// throws away everything encoded so far.
std::string wstringToString(const std::wstring& text, ConversionFlags flags)
{
    std::string out;
    // Three bytes cover any value up to U+FFFF; four-byte characters may make the string grow.
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (isHighSurrogate(c)) {
            if (i + 1 == text.size())
                return {}; // the text ends inside a surrogate pair
            uint32_t next = static_cast<uint32_t>(text[i + 1]);
            if (isLowSurrogate(next)) {
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            } else if (flags == strictConversion) {
                return {};
            }
        } else if (isLowSurrogate(c)) {
            if (flags == strictConversion)
                return {};
        } else if (c > 0x10FFFF) {
            return {};
        }
        appendUtf8(out, c);
    }
    return out;
}

// The flags are ignored. An empty input and an illegal one both give an empty result, so a caller
// that must tell them apart has to check the input itself.
std::wstring stringToWstring(const std::string& text, ConversionFlags)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    std::wstring out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        bool legal = false;
        size_t prefix = 1;
        size_t len = utf8Sequence(p + i, n - i, &legal, &prefix);
        if (!legal)
            return {};
        out.push_back(static_cast<wchar_t>(decodeUtf8(p + i, len)));
        i += len;
    }
    return out;
}

bool isLegalUTF8Sequence(const unsigned char* first, const unsigned char* last)
{
    // Two null pointers count as an empty range and give true; a single null or a reversed range
    // gives false.
    if (!first || !last || last < first)
        return first == last;
    size_t n = static_cast<size_t>(last - first);
    // len is at least 1 for a legal sequence, so the loop always advances. A NUL byte passes as an
    // ordinary one-byte character.
    for (size_t i = 0; i < n;) {
        bool legal = false;
        size_t prefix = 1;
        size_t len = utf8Sequence(first + i, n - i, &legal, &prefix);
        if (!legal)
            return false;
        i += len;
    }
    return true;
}

bool isLegalUTF8Sequence(const char* first, const char* last)
{
    return isLegalUTF8Sequence(reinterpret_cast<const unsigned char*>(first),
                               reinterpret_cast<const unsigned char*>(last));
}

} // namespace Utility
