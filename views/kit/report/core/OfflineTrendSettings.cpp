/*
 * Turns the offline trend's settings into a fixed 1,256-byte record and back, and keeps that
 * record on disk. Saving lays the display words, entries and slot list at fixed offsets and hands
 * the bytes to the file writer. Loading runs the other way: the decoder refuses the whole record
 * for one bad display word or entry but repairs a slot list that is not one chain, and the loader
 * falls back on the defaults when nothing decodes. The frame and entry writers work on the
 * caller's buffer, so a file with another arrangement of entries can use them too.
 */
#include "views/kit/report/core/OfflineTrendSettings.h"

#include "base/ProgramFolder.h"
#include "base/bytes/Codec.h"
#include "base/bytes/File.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace tabulon {

// Packed as 0x00BBGGRR, so the first three are red, green and blue. None may be 0: ReadEntry
// refuses that colour, and saved defaults would then not load again.
const std::array<uint32_t, kTrendCount> kOfflineTrendColours = {
    0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0x0080FF, 0xFFFF00, 0x004080, 0x808080,
    0xFF0080, 0xFF80FF, 0x00FFFF, 0x808000, 0x008080, 0x800080, 0x8000FF, 0x80FF00};

namespace {

// Each offset follows from the one before: eight 4-byte words end at 32, 16 pairs of 64 bytes end
// at 1056, the newest index takes 4 bytes, 16 slots of 12 bytes run from 1060 to 1252, and the
// screen count ends the record at 1256.
constexpr uint64_t kEntriesAt = 32;
constexpr uint64_t kEntryPairStride = 64; // normal entry then IEC entry, 32 bytes each
constexpr uint64_t kNewestAt = 1056;
constexpr uint64_t kSlotsAt = 1060;
constexpr uint64_t kSlotStride = 12;
constexpr uint64_t kScreenCountAt = 1252;

bool InRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}
bool IsFlag(int v)
{
    return v == 0 || v == 1;
}

// Reads one entry; false when a field lies outside its range. A colour of 0 is refused when set, so a
// stored 0 was not written by the view.
bool ReadEntry(const bytes::Bytes& b, uint64_t at, int items, int maxOrder, OfflineTrendEntry& e)
{
    e.colour = *bytes::readAt<uint32_t>(b, at);
    e.item = *bytes::readAt<int32_t>(b, at + 4);
    e.order = *bytes::readAt<int32_t>(b, at + 8);
    e.shown = *bytes::readAt<int32_t>(b, at + 12);
    e.upper = *bytes::readAt<double>(b, at + 16);
    e.lower = *bytes::readAt<double>(b, at + 24);
    // Items stop at items - 1 because they are row indices, while maxOrder is itself a legal
    // order: 0 to 132 and 0 to 128 for a normal entry. NaN and infinity are refused as limits. By
    // now e is already overwritten, so after a false answer the caller has to drop it.
    return e.colour != 0 && e.colour <= 0xFFFFFF && InRange(e.item, 0, items - 1) &&
           InRange(e.order, 0, maxOrder) && IsFlag(e.shown) && std::isfinite(e.upper) &&
           std::isfinite(e.lower);
}

} // namespace

OfflineTrendSettings OfflineTrendSettings::Defaults()
{
    OfflineTrendSettings s;
    for (int i = 0; i < kTrendCount; ++i) {
        for (auto* e : {&s.normal[i], &s.iec[i]}) {
            e->shown = i == 0 ? 1 : 0;
            e->item = i;
            e->colour = kOfflineTrendColours[i];
        }
    }
    // The slots keep rank -1 here although entry 0 is shown: chaining the shown trends is the work
    // of RebuildTrendSlots.
    return s;
}

void WriteTrendRecordFrame(std::vector<uint8_t>& out, const OfflineTrendSettings& s)
{
    const bytes::MutableBytes b(out);
    const int head[8] = {s.autoScale, s.screenChoice, s.timeBase,    s.fill,
                         s.grid,      s.labels,       s.scaleValues, s.autoWaveform};
    for (int i = 0; i < 8; ++i)
        bytes::writeAt<int32_t>(b, 4u * i, head[i]);
    // The tail is placed from the end of the buffer, 1256 - 1056 = 200 bytes back, so files of
    // other sizes fit. A 2000-byte buffer gets the newest index at 1800, the slots from 1804 and
    // the screen count at 1996.
    const uint64_t newestAt = out.size() - (kOfflineTrendFileSize - kNewestAt);
    bytes::writeAt<int32_t>(b, newestAt, s.newest);
    for (int i = 0; i < kTrendCount; ++i) {
        const uint64_t at = newestAt + 4 + kSlotStride * i;
        bytes::writeAt<int32_t>(b, at, s.trendSlots[i].previous);
        bytes::writeAt<int32_t>(b, at + 4, s.trendSlots[i].rank);
        bytes::writeAt<int32_t>(b, at + 8, s.trendSlots[i].screen);
    }
    bytes::writeAt<int32_t>(b, out.size() - 4, s.screenCount);
}

void WriteTrendEntry(std::vector<uint8_t>& out, uint64_t at, const OfflineTrendEntry& e)
{
    const bytes::MutableBytes b(out);
    bytes::writeAt<uint32_t>(b, at, e.colour);
    bytes::writeAt<int32_t>(b, at + 4, e.item);
    bytes::writeAt<int32_t>(b, at + 8, e.order);
    bytes::writeAt<int32_t>(b, at + 12, e.shown);
    bytes::writeAt<double>(b, at + 16, e.upper);
    bytes::writeAt<double>(b, at + 24, e.lower);
}

std::vector<uint8_t> EncodeOfflineTrendSettings(const OfflineTrendSettings& s)
{
    std::vector<uint8_t> out(kOfflineTrendFileSize, 0);
    WriteTrendRecordFrame(out, s);
    for (int i = 0; i < kTrendCount; ++i) {
        // Trend 1 has its normal entry at 96 and its IEC entry at 128; trend 15's pair ends at
        // 1056, where the newest index begins.
        const uint64_t at = kEntriesAt + kEntryPairStride * i;
        WriteTrendEntry(out, at, s.normal[i]);
        WriteTrendEntry(out, at + 32, s.iec[i]);
    }
    return out;
}

// All ranges are tested before any link is followed, so the walk can index trendSlots with newest
// and previous. A screen of -1, not yet dealt out, passes.
bool IsTrendSlotChain(const OfflineTrendSettings& s)
{
    if (!InRange(s.newest, 0, kTrendCount - 1) || !InRange(s.screenCount, 1, kMaxTrendScreens))
        return false;
    int ranked = 0;
    for (const OfflineTrendSlot& slot : s.trendSlots) {
        if (!InRange(slot.rank, -1, kTrendCount - 1) || !InRange(slot.previous, -1, kTrendCount - 1) ||
            !InRange(slot.screen, -1, s.screenCount - 1))
            return false;
        if (slot.rank >= 0)
            ++ranked;
    }
    if (ranked == 0)
        return true;
    // From the newest down: ranks ranked - 1 .. 0, one step each, so the walk visits each trend once.
    int at = s.newest;
    // With three ranked trends the walk must meet ranks 2, 1 and 0. A repeated rank, a loop or a
    // link of -1 that comes too early breaks the countdown and ends it.
    for (int rank = ranked - 1; rank >= 0; --rank) {
        if (at < 0 || s.trendSlots[at].rank != rank)
            return false;
        at = rank > 0 ? s.trendSlots[at].previous : -1;
    }
    return true;
}

// With trends 0, 3 and 5 shown on two screens, the ranks become 0, 1 and 2, the screens 0, 1 and
// 1, the previous links -1, 0 and 3, and newest 5. Resetting each slot also drops its series
// handle.
void RebuildTrendSlots(OfflineTrendSettings& s, int kind)
{
    const auto* entries = kind == 1 ? &s.normal : kind == 2 ? &s.iec : nullptr;
    if (!InRange(s.screenCount, 1, kMaxTrendScreens))
        s.screenCount = 1;
    s.newest = 0;
    int rank = 0;
    for (int i = 0; i < kTrendCount; ++i) {
        OfflineTrendSlot& slot = s.trendSlots[i];
        slot = OfflineTrendSlot{};
        if (!entries || !(*entries)[i].shown)
            continue;
        slot.rank = rank;
        slot.screen = i % s.screenCount;
        if (rank > 0)
            slot.previous = s.newest;
        // Moved on only after the link above has taken the old value; the other order would link
        // the trend to itself.
        s.newest = i;
        ++rank;
    }
}

std::optional<OfflineTrendSettings> DecodeOfflineTrendSettings(std::span<const uint8_t> in)
{
    // The exact size is what allows the reads below to be dereferenced unchecked: the furthest
    // one, the screen count, ends at byte 1256.
    if (in.size() != kOfflineTrendFileSize)
        return std::nullopt;
    const bytes::Bytes b(in);
    auto i32 = [&](uint64_t at) { return *bytes::readAt<int32_t>(b, at); };
    OfflineTrendSettings s = OfflineTrendSettings::Defaults();
    s.autoScale = i32(0);
    s.screenChoice = i32(4);
    s.timeBase = i32(8);
    s.fill = i32(12);
    s.grid = i32(16);
    s.labels = i32(20);
    s.scaleValues = i32(24);
    s.autoWaveform = i32(28);
    s.screenCount = i32(kScreenCountAt);
    // The screen count is held twice, as a choice from 0 to 3 and as a count from 1 to 4, and both
    // must agree: choice 3 goes only with count 4.
    if (!IsFlag(s.autoScale) || !InRange(s.screenChoice, 0, kMaxTrendScreens - 1) ||
        !InRange(s.timeBase, 0, kTimeBaseCount - 1) || !IsFlag(s.fill) || !InRange(s.grid, 0, 2) ||
        !IsFlag(s.labels) || !IsFlag(s.scaleValues) || !IsFlag(s.autoWaveform) ||
        s.screenCount != s.screenChoice + 1)
        return std::nullopt;
    for (int i = 0; i < kTrendCount; ++i) {
        const uint64_t at = kEntriesAt + kEntryPairStride * i;
        if (!ReadEntry(b, at, kNormalTrendItems, kMaxNormalTrendOrder, s.normal[i]) ||
            !ReadEntry(b, at + 32, kIecTrendItems, kMaxIecTrendOrder, s.iec[i]))
            return std::nullopt;
    }
    s.newest = i32(kNewestAt);
    for (int i = 0; i < kTrendCount; ++i) {
        const uint64_t at = kSlotsAt + kSlotStride * i;
        s.trendSlots[i].previous = i32(at);
        s.trendSlots[i].rank = i32(at + 4);
        s.trendSlots[i].screen = i32(at + 8);
    }
    // The kind of the next recording is not known here; the normal entries' flags stand for both.
    if (!IsTrendSlotChain(s))
        RebuildTrendSlots(s, 1);
    return s;
}

std::optional<std::vector<uint8_t>> ReadTrendSettingsFile(const std::string& path)
{
    const std::optional<std::string> text = bytes::ReadWholeFile(path);
    if (!text)
        return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

bool WriteTrendSettingsFile(const std::string& path, std::span<const uint8_t> out)
{
    std::error_code ec;
    // The error code keeps a failure here from throwing. It is not examined; the result is that of
    // the write alone.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return bytes::WriteFileAtomically(path, bytes::Bytes(out));
}

OfflineTrendSettings LoadOfflineTrendSettings(const std::string& path)
{
    const std::optional<std::vector<uint8_t>> in = ReadTrendSettingsFile(path);
    if (!in)
        return OfflineTrendSettings::Defaults();
    return DecodeOfflineTrendSettings(*in).value_or(OfflineTrendSettings::Defaults());
}

// Nothing is range-checked on the way out. A display word or entry field outside its range would
// be written, and the next load would then answer with the defaults.
bool SaveOfflineTrendSettings(const std::string& path, const OfflineTrendSettings& s)
{
    return WriteTrendSettingsFile(path, EncodeOfflineTrendSettings(s));
}

std::string OfflineTrendSettingsPath()
{
    return Utility::JoinPath(Utility::JoinPath(Utility::GetConfigFolder(), "Current"), "offline_qw_trend");
}

} // namespace tabulon
