#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

namespace remote::filetransfer {

// Content kinds of the file-transfer message (type 7), both directions.
enum Kind : uint8_t {
    kListRequest = 1,
    kListReply = 2,
    kDownloadRequest = 3,
    kDownloadHeader = 4,
    kDataBlock = 5,
    kDataEnd = 6,
    kCancel = 7,
    kUploadOffer = 8,
    kUploadReply = 9,
    kFileCommand = 10,
    kFileCommandReply = 11,
    kBlockChecksums = 12,
    kAccessReply = 14,
    kSessionOpen = 15,
    kSessionClose = 16,
    kProtocolVersion = 17,
};

constexpr uint8_t kMessageType = 7;
constexpr uint32_t kRefused = 0xFFFFFFFFu;
// The record of one listing entry (a find-data record) and the most a server may send of it.
constexpr std::size_t kEntryRecord = 320;
constexpr std::size_t kMaxEntryData = 324;
constexpr std::size_t kMaxPath = 260;
// Name markers: a folder packed as an archive, and a download under way.
inline constexpr char kFolderMarker[] = "!XFTMDIR-";
inline constexpr char kPartialMarker[] = "!XFTMPFT-";

struct Header {
    uint8_t kind = 0;
    uint16_t detail = 0;
    uint32_t value = 0;
    uint32_t length = 0;
};

// The 12 bytes of a header: big-endian but for the detail, least significant byte first.
std::array<uint8_t, 12> EncodeHeader(const Header& h);
Header DecodeHeader(const std::array<uint8_t, 12>& bytes);

// How many data bytes the viewer reads of a received message of this kind and value (more is read and
// discarded); value-2 data blocks carry no data, their length is the unchanged block's.
std::size_t DataBound(uint8_t kind, uint32_t value);
bool CarriesData(uint8_t kind, uint32_t value);

// One entry of a remote listing, read field by field from its little-endian record.
struct ListEntry {
    uint32_t attributes = 0;
    uint64_t creationTime = 0;
    uint64_t accessTime = 0;
    uint64_t writeTime = 0;
    uint64_t size = 0;
    std::string name;      // as the server wrote it (8-bit)
    std::string shortName; // likewise
    bool IsFolder() const { return (attributes & 0x10) != 0; }
};
// Reads at most the first 320 bytes of data (a shorter record counts as zero-filled).
ListEntry ParseListEntry(std::span<const uint8_t> data);
// The 320-byte record of an entry (the servers' side and the tests write it).
std::vector<uint8_t> EncodeListEntry(const ListEntry& e);

// FILETIME (100-ns units since 1601, UTC) to and from Unix time.
std::time_t FiletimeToUnix(uint64_t filetime);
uint64_t UnixToFiletime(std::time_t t);
// "%2.2d/%2.2d/%4.4d %2.2d:%2.2d" (month, day, year, hour, minute) of a Unix time, in local time or UTC.
std::string DateText(std::time_t t, bool utc);
// Reads such a text as UTC (month, day, year, hour and minute at positions 0, 3, 6, 11, 14); false when it
// holds no such date.
bool ParseDateText(const std::string& text, std::time_t& utc);
// The name of a download header ends with "," and such a date: the server opened the file it names.
bool NamesDatedFile(std::span<const uint8_t> name);

// One drive of a drive list: "X:" and its type text.
struct Drive {
    std::string name;
    std::string type;
};
std::vector<Drive> ParseDriveList(std::span<const uint8_t> data);

// The size texts of the lists ("%u bytes", "%u.%2.2lu Kb", ...).
std::string SizeText(uint64_t n);
// A size text read back into bytes (folders and other texts ending in "r" give -1).
int64_t SizeFromText(const std::string& text);

// The last component of a path the server named, split at both '\' and '/'. Empty when it would not be a
// safe local file name: empty, ".", "..", or holding NUL or a control character.
std::string SafeLastComponent(const std::string& path);

// How text travels on the wire: the viewer's 8-bit code page (the servers of its own family, the chat), or
// UTF-8, the bytes that servers on Linux name their files with. Local paths are UTF-8 either way.
enum class WireText { CodePage, Utf8 };
std::string WireToLocal(const std::string& wire, WireText encoding = WireText::CodePage);
std::string LocalToWire(const std::string& utf8, WireText encoding = WireText::CodePage);

} // namespace remote::filetransfer
