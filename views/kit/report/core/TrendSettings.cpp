/*
 * Converts the trend view's settings to a fixed-length byte record and back, and loads and saves
 * that record at a path. Both directions go through the same offset constants, so the encoder and
 * decoder have to change together. A load lays the decoded fields over the defaults, and one bad
 * field discards the whole record in favour of those defaults. The encoder checks no ranges: a
 * value out of range is written as it stands and makes the next load fall back.
 */
#include "views/kit/report/core/TrendSettings.h"

#include "base/ProgramFolder.h"
#include "base/bytes/Codec.h"
#include "base/bytes/File.h"

#include <cmath>
#include <sys/stat.h>

namespace trend {

const std::array<uint32_t, kTrendCount> kTrendColours = {
    0x0000FF, 0x00FFFF, 0xFF0000, 0xFFF598, 0x00FF00, 0xB4CDCD, 0x008B8B, 0x8B1A55,
    0x08658B, 0x69698B, 0x247FFF, 0xFF00FF, 0x00A5FF, 0x006400, 0xB469FF, 0x85E6EE};

namespace {

// Offsets of the record.
constexpr uint64_t kTrendsAt = 32;
// The eight leading words fill bytes 0 to 31. Sixteen trends of 32 bytes run from 32 to 544, one
// word follows, sixteen traces of 12 bytes run from 548 to 740, and the last word ends at 744, the
// file size. A new stride shifts every offset after it.
constexpr uint64_t kTrendStride = 32;
constexpr uint64_t kLastTracedAt = 544;
constexpr uint64_t kTracesAt = 548;
constexpr uint64_t kTraceStride = 12;
constexpr uint64_t kScreenCountAt = 740;

bool InRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}
bool IsFlag(int v)
{
    return v == 0 || v == 1;
}

} // namespace

TrendSettings TrendSettings::Defaults()
{
    TrendSettings s;
    for (int n = 0; n < kTrendCount; ++n) {
        s.trends[n].item = n;
        s.trends[n].colour = kTrendColours[n];
    }
    return s;
}

std::vector<uint8_t> EncodeTrendSettings(const TrendSettings& s)
{
    std::vector<uint8_t> out(kSettingsFileSize, 0);
    const bytes::MutableBytes b(out);
    // The position in this array is the place in the file: element i lands at byte 4 * i, and the
    // decoder reads the same eight in the same order.
    const int head[8] = {s.autoScale, s.screenIndex, s.timeBase,    s.pointMode,
                         s.graticule, s.showLabels,  s.scaleValues, s.followTime};
    for (int i = 0; i < 8; ++i)
        bytes::writeAt<int32_t>(b, 4u * i, head[i]);
    for (int n = 0; n < kTrendCount; ++n) {
        const TrendEntry& t = s.trends[n];
        const uint64_t at = kTrendsAt + kTrendStride * n;
        bytes::writeAt<uint32_t>(b, at, t.colour);
        bytes::writeAt<int32_t>(b, at + 4, t.item);
        bytes::writeAt<int32_t>(b, at + 8, t.order);
        bytes::writeAt<int32_t>(b, at + 12, t.enabled);
        // The upper limit is stored before the lower one, the reverse of their order in
        // TrendEntry.
        bytes::writeAt<double>(b, at + 16, t.upper);
        bytes::writeAt<double>(b, at + 24, t.lower);
    }
    bytes::writeAt<int32_t>(b, kLastTracedAt, s.lastTraced);
    for (int n = 0; n < kTrendCount; ++n) {
        const TraceAssignment& a = s.traces[n];
        const uint64_t at = kTracesAt + kTraceStride * n;
        bytes::writeAt<int32_t>(b, at, a.previous);
        bytes::writeAt<int32_t>(b, at + 4, a.serial);
        bytes::writeAt<int32_t>(b, at + 8, a.screen);
    }
    bytes::writeAt<int32_t>(b, kScreenCountAt, s.screenCount);
    return out;
}

std::optional<TrendSettings> DecodeTrendSettings(std::span<const uint8_t> in, const TrendSettings& base)
{
    if (in.size() != kSettingsFileSize)
        return std::nullopt;
    const bytes::Bytes b(in);
    // Dereferences each read without a test; the exact size check above is what makes every fixed
    // offset lie inside the record.
    auto i32 = [&](uint64_t at) { return *bytes::readAt<int32_t>(b, at); };
    TrendSettings s = base;
    s.autoScale = i32(0);
    s.screenIndex = i32(4);
    s.timeBase = i32(8);
    s.pointMode = i32(12);
    s.graticule = i32(16);
    s.showLabels = i32(20);
    s.scaleValues = i32(24);
    s.followTime = i32(28);
    if (!IsFlag(s.autoScale) || !InRange(s.screenIndex, 0, kMaxScreens - 1) ||
        !InRange(s.timeBase, 0, kTimeBaseCount - 1) || !IsFlag(s.pointMode) || !InRange(s.graticule, 0, 2) ||
        !IsFlag(s.showLabels) || !IsFlag(s.scaleValues) || !IsFlag(s.followTime))
        return std::nullopt;
    // Has to be read and checked before the traces, whose screen numbers are bounded by it: with a
    // count of 2 a trace may name screen -1, 0 or 1.
    s.screenCount = i32(kScreenCountAt);
    // The two say the same thing; a file where they differ was not written by the view.
    if (s.screenCount != s.screenIndex + 1)
        return std::nullopt;
    for (int n = 0; n < kTrendCount; ++n) {
        TrendEntry& t = s.trends[n];
        const uint64_t at = kTrendsAt + kTrendStride * n;
        t.colour = *bytes::readAt<uint32_t>(b, at);
        t.item = i32(at + 4);
        t.order = i32(at + 8);
        t.enabled = i32(at + 12);
        t.upper = *bytes::readAt<double>(b, at + 16);
        t.lower = *bytes::readAt<double>(b, at + 24);
        // A colour of 0 is refused when set, and the limits never cross.
        if (t.colour == 0 || t.colour > 0xFFFFFF || !InRange(t.item, 0, kItemRows - 1) ||
            !InRange(t.order, 0, kMaxOrder) || !IsFlag(t.enabled) || !std::isfinite(t.upper) ||
            !std::isfinite(t.lower) || !(t.lower <= t.upper))
            return std::nullopt;
    }
    s.lastTraced = i32(kLastTracedAt);
    if (!InRange(s.lastTraced, 0, kTrendCount - 1))
        return std::nullopt;
    for (int n = 0; n < kTrendCount; ++n) {
        TraceAssignment& a = s.traces[n];
        const uint64_t at = kTracesAt + kTraceStride * n;
        a.previous = i32(at);
        a.serial = i32(at + 4);
        a.screen = i32(at + 8);
        // Cleared rather than taken from base, because an id belongs to a trace that is being
        // drawn.
        a.traceId = -1;
        if (!InRange(a.previous, -1, kTrendCount - 1) || !InRange(a.serial, -1, kTrendCount - 1) ||
            !InRange(a.screen, -1, s.screenCount - 1))
            return std::nullopt;
    }
    return s;
}

TrendSettings LoadTrendSettings(const std::string& path)
{
    TrendSettings defaults = TrendSettings::Defaults();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Set on every failure of stat, so a path that cannot be reached counts as a first start
        // too. A file that exists but is not accepted leaves the flag at 0.
        defaults.allOn = 1;
        return defaults;
    }
    const std::optional<std::string> text = bytes::ReadWholeFile(path);
    if (!text)
        return defaults;
    const auto* p = reinterpret_cast<const uint8_t*>(text->data());
    return DecodeTrendSettings(std::span<const uint8_t>(p, text->size()), defaults).value_or(defaults);
}

bool SaveTrendSettings(const std::string& path, const TrendSettings& s)
{
    const std::vector<uint8_t> out = EncodeTrendSettings(s);
    return bytes::WriteFileAtomically(path, bytes::Bytes(out));
}

std::string TrendSettingsPath()
{
    return Utility::JoinPath(Utility::GetConfigFolder(), "QW_trend");
}

} // namespace trend
