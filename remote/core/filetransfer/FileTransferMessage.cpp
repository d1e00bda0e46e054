/*
 * Turns the bytes of file-transfer messages into structs and back, with the dates, sizes, drive
 * lists and names they carry. Integers are assembled byte by byte, so neither alignment nor the
 * host's byte order matters. A receiver decodes the 12-byte header first, then uses its kind and
 * value to learn whether data follows and how much to keep, and only then parses that data. The
 * functions share no state, and most parsers report unusable input through an empty string, false
 * or -1.
 */
#include "remote/core/filetransfer/FileTransferMessage.h"

#include "base/TextConvert.h"

#include <cstdio>
#include <cstring>

namespace remote::filetransfer {

namespace {

// The casts come before the shifts because a plain byte promotes to int, and 0x80 << 24 would not
// fit one.
uint32_t Be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint32_t Le32(const uint8_t* p)
{
    return p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
uint64_t Le64(const uint8_t* p)
{
    return Le32(p) | (uint64_t(Le32(p + 4)) << 32);
}
void PutLe64(uint8_t* p, uint64_t v)
{
    PutLe32(p, uint32_t(v));
    PutLe32(p + 4, uint32_t(v >> 32));
}

// Stops at max when the field has no zero byte, so a completely filled field never runs into the
// next one.
std::string ZeroTerminated(const uint8_t* p, std::size_t max)
{
    std::size_t n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;

} // namespace

std::array<uint8_t, 12> EncodeHeader(const Header& h)
{
    std::array<uint8_t, 12> b{};
    b[0] = kMessageType;
    b[1] = h.kind;
    // Detail goes low byte first, unlike the two fields after it: detail 0x0102 is sent as 02 01,
    // value 0x0102 as 00 00 01 02.
    b[2] = uint8_t(h.detail);
    b[3] = uint8_t(h.detail >> 8);
    PutBe32(b.data() + 4, h.value);
    PutBe32(b.data() + 8, h.length);
    return b;
}

// The type byte b[0] is not looked at, so the caller must already know that this is a
// file-transfer message.
Header DecodeHeader(const std::array<uint8_t, 12>& b)
{
    Header h;
    h.kind = b[1];
    h.detail = uint16_t(b[2] | (b[3] << 8));
    h.value = Be32(b.data() + 4);
    h.length = Be32(b.data() + 8);
    return h;
}

bool CarriesData(uint8_t kind, uint32_t value)
{
    // Here the length describes a block that was not sent; reading that many bytes would swallow
    // the messages that follow.
    return !(kind == kDataBlock && value == 2);
}

std::size_t DataBound(uint8_t kind, uint32_t value)
{
    switch (kind) {
    case kListReply:
        return kMaxEntryData; // an entry (324), a path (260) or a drive list (256)
    case kDownloadHeader:
    case kUploadReply:
        return 4096; // a path and a date; names are kept to 260 characters
    case kDataBlock:
        return value == 2 ? 0 : 8192 + 1024;
    case kFileCommandReply:
        return 520;
    case kBlockChecksums:
        return 64u << 20; // 4 bytes per 8 KiB block: files of up to 128 GiB
    default:
        // Kinds not listed, such as kAccessReply, keep no data.
        return 0;
    }
}

ListEntry ParseListEntry(std::span<const uint8_t> data)
{
    uint8_t r[kEntryRecord] = {};
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!data.empty())
        std::memcpy(r, data.data(), data.size() < kEntryRecord ? data.size() : kEntryRecord);
    ListEntry e;
    e.attributes = Le32(r);
    e.creationTime = Le64(r + 4);
    e.accessTime = Le64(r + 12);
    e.writeTime = Le64(r + 20);
    // The size stores its high half first, while the times store their low half first. 5 GiB is 1
    // at offset 28 and 0x40000000 at offset 32.
    e.size = (uint64_t(Le32(r + 28)) << 32) | Le32(r + 32);
    e.name = ZeroTerminated(r + 44, 260);
    e.shortName = ZeroTerminated(r + 304, 14);
    return e;
}

std::vector<uint8_t> EncodeListEntry(const ListEntry& e)
{
    std::vector<uint8_t> r(kEntryRecord, 0);
    PutLe32(r.data(), e.attributes);
    PutLe64(r.data() + 4, e.creationTime);
    PutLe64(r.data() + 12, e.accessTime);
    PutLe64(r.data() + 20, e.writeTime);
    PutLe32(r.data() + 28, uint32_t(e.size >> 32));
    PutLe32(r.data() + 32, uint32_t(e.size));
    // One byte less than each field's width (260 and 14) is copied, so the zero fill always leaves
    // a terminator; longer names are cut.
    std::memcpy(r.data() + 44, e.name.data(), e.name.size() < 259 ? e.name.size() : 259);
    std::memcpy(r.data() + 304, e.shortName.data(), e.shortName.size() < 13 ? e.shortName.size() : 13);
    return r;
}

std::time_t FiletimeToUnix(uint64_t filetime)
{
    // Dividing first drops fractions of a second and makes the value small enough for int64_t.
    // 116444736000000000 gives 0, the start of 1970.
    return std::time_t(int64_t(filetime / 10000000u) - kEpochDifference);
}

uint64_t UnixToFiletime(std::time_t t)
{
    const int64_t s = int64_t(t) + kEpochDifference;
    // Times before 1601 have no FILETIME and become 0.
    return s < 0 ? 0 : uint64_t(s) * 10000000u;
}

std::string DateText(std::time_t t, bool utc)
{
    std::tm tm{};
    if ((utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm)) == nullptr)
        return {};
    char text[40];
    std::snprintf(text, sizeof text, "%2.2d/%2.2d/%4.4d %2.2d:%2.2d", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    return text;
}

bool ParseDateText(const std::string& text, std::time_t& utc)
{
    if (text.size() < 16)
        return false;
    // Reads a fixed run of digits and fails on anything else. The separators between the runs and
    // any text past the 16th character are not examined.
    auto number = [&](std::size_t at, std::size_t digits, int& out) {
        out = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int month = 0, day = 0, year = 0, hour = 0, minute = 0;
    if (!number(0, 2, month) || !number(3, 2, day) || !number(6, 4, year) || !number(11, 2, hour) ||
        !number(14, 2, minute))
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1601 || hour > 23 || minute > 59)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // timegm takes the fields as UTC; mktime would shift the result by the local time zone.
    utc = timegm(&tm);
    return true;
}

bool NamesDatedFile(std::span<const uint8_t> name)
{
    const std::string text(name.begin(), name.end());
    // The last comma counts, since the file name may hold others: "a,b.txt,01/02/2024 10:30" still
    // yields the date.
    const std::size_t comma = text.rfind(',');
    std::time_t when = 0;
    return comma != std::string::npos && ParseDateText(text.substr(comma + 1), when);
}

std::vector<Drive> ParseDriveList(std::span<const uint8_t> data)
{
    std::vector<Drive> drives;
    // Each drive takes four bytes: two of name, the type letter and one that is not read. An
    // incomplete group at the end is dropped.
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        Drive d;
        d.name = std::string(reinterpret_cast<const char*>(data.data() + i), 2);
        switch (data[i + 2]) {
        case 'l':
            d.type = "Local Disk";
            break;
        case 'f':
            d.type = "Removable";
            break;
        case 'c':
            d.type = "CD-ROM";
            break;
        case 'n':
            d.type = "Network";
            break;
        default:
            d.type = "Unknown";
        }
        drives.push_back(d);
    }
    return drives;
}

std::string SizeText(uint64_t n)
{
    char text[48];
    const auto u = [](uint64_t v) { return unsigned(v); };
    const auto lu = [](uint64_t v) { return (unsigned long)v; };
    if (n > (1ull << 30))
        std::snprintf(text, sizeof text, "%u.%2.2lu Gb", u(n >> 30), lu((n % (1ull << 30)) * 100 >> 30));
    else if (n > 1048576)
        std::snprintf(text, sizeof text, "%u.%2.2lu Mb", u(n >> 20), lu((n % 1048576) * 100 >> 20));
    else if (n <= 1024)
        std::snprintf(text, sizeof text, "%u bytes", u(n));
    else
        std::snprintf(text, sizeof text, "%u.%2.2lu Kb", u(n >> 10), lu((n % 1024) * 100 >> 10));
    return text;
}

// Undoes SizeText only approximately, as the text keeps just two decimals and the Mb and Gb steps
// are whole-number hundredths of the unit. "1.50 Kb" gives 1024 + 512 = 1536, but "1.50 Mb" gives
// 1048576 + 50 * 10485 = 1572826.
int64_t SizeFromText(const std::string& text)
{
    if (text.empty() || text.back() == 'r')
        return -1;
    if (text.size() >= 5 && text.compare(text.size() - 5, 5, "bytes") == 0)
        return std::strtoll(text.c_str(), nullptr, 10);
    int whole = 0, hundredths = 0;
    char unit = 0;
    if (std::sscanf(text.c_str(), "%d.%02d %c", &whole, &hundredths, &unit) != 3)
        return -1;
    switch (unit) {
    case 'K':
        return int64_t(whole) * 1024 + hundredths * 1024 / 100;
    case 'M':
        return int64_t(whole) * 1048576 + int64_t(hundredths) * 10485;
    case 'G':
        return int64_t(whole) * (1ll << 30) + int64_t(hundredths) * 10737418;
    default:
        return -1;
    }
}

// Callers must treat an empty result as a refusal. A path ending in a separator gives one too,
// while "a\..\b.txt" gives "b.txt".
std::string SafeLastComponent(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    // With a signed char, the bytes of non-ASCII names would be negative and fail the < 0x20 test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return {};
    return name;
}

std::string WireToLocal(const std::string& wire, WireText encoding)
{
    std::wstring wide;
    if (encoding == WireText::Utf8)
        wide = Utility::stringToWstring(wire, Utility::lenientConversion);
    // Bytes that are no UTF-8 (a name an older viewer left in the code page) are read in the code page,
    // so that the name shows as it was meant.
    if (encoding == WireText::CodePage || (wide.empty() && !wire.empty()))
        wide = MBCS2Unicode(wire.c_str());
    return Utility::wstringToString(wide, Utility::lenientConversion);
}

std::string LocalToWire(const std::string& utf8, WireText encoding)
{
    if (encoding == WireText::Utf8)
        return utf8;
    return Unicode2MBCS(Utility::stringToWstring(utf8, Utility::lenientConversion).c_str());
}

} // namespace remote::filetransfer
