#include "views/PMTabulon/core/PmTrend.h"

#include "base/ProgramFolder.h"
#include "base/bytes/Codec.h"
#include "base/bytes/File.h"
#include "views/PMTabulon/core/PmCsvParser.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace pmtabulon {

namespace {

// Offsets of the record (the trend view's layout).
constexpr size_t kScreenLayoutAt = 4;
constexpr size_t kTrendsAt = 32;
constexpr size_t kTrendStride = 32;
constexpr size_t kAssignmentsAt = 544; // the chain head, then 16 records of 12 bytes
constexpr size_t kScreenCountAt = 740;

// Default colours of trends 1 to 16 (0x00BBGGRR).
constexpr std::array<uint32_t, trend::kTrendCount> kColours = {
    0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF, 0x0080FF, 0xFFFF00, 0x004080, 0x808080,
    0xFF0080, 0xFF80FF, 0x00FFFF, 0x808000, 0x008080, 0x800080, 0x8000FF, 0x80FF00};

int32_t ReadInt(std::span<const uint8_t> b, size_t at)
{
    return *bytes::readAt<int32_t>(bytes::Bytes(b), at);
}

void WriteInt(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    bytes::writeAt<int32_t>(bytes::MutableBytes(b), at, v);
}

// How many of the file's first bytes make whole fields: a field the file cuts through is not taken.
size_t WholeFields(size_t size)
{
    if (size > kTrendsAt && size < kAssignmentsAt) {
        const size_t inRecord = (size - kTrendsAt) % kTrendStride;
        if (inRecord > 16) // the two limits are doubles at 16 and 24
            return size - inRecord + (inRecord >= 24 ? 24 : 16);
    }
    return size - size % 4;
}

void ResetAssignments(trend::TrendSettings& s)
{
    s.traces = {};
    s.lastTraced = 0;
}

} // namespace

const std::array<PmTrendItem, kPmTrendItems>& PmTrendItems()
{
    static const std::array<PmTrendItem, kPmTrendItems> items = {{
        {"U", "V"},          {"I", "A"},        {"P", "W"},        {"S", "VA"},       {"Q", "var"},
        {"PF", ""},          {"Angle", "°"},    {"Ufreq", "Hz"},   {"Ifreq", "Hz"},   {"Upeak+", "V"},
        {"Upeak-", "V"},     {"Ipeak-", "A"},   {"Ipeak+", "A"},   {"Ppeak+", "W"},   {"Ppeak-", "W"},
        {"Math", ""},        {"WP", "Wh"},      {"WP+", "Wh"},     {"WP-", "Wh"},     {"q", "Ah"},
        {"q+", "Ah"},        {"q-", "Ah"},      {"Harm_U", "V"},   {"Harm_I", "A"},   {"Harm_P", "W"},
        {"Harm_Lambda", ""}, {"Harm_Phi", ""},  {"Harm_Phiu", ""}, {"Harm_Phii", ""}, {"Harm_Uhdf", ""},
        {"Harm_Ihdf", ""},   {"Harm_Phdf", ""},
    }};
    return items;
}

const std::array<const char*, kPmTrendItems>& PmTrendListNames()
{
    static const std::array<const char*, kPmTrendItems> names = {
        "U",      "I",           "P",        "S",         "Q",         "PF",        "Angle",     "Ufreq",
        "Ifreq",  "Upeak+",      "Upeak-",   "Ipeak-",    "Ipeak+",    "Ppeak+",    "Ppeak-",    "Math",
        "WP",     "WP_F",        "WP_N",     "q",         "q_F",       "q_N",       "Harm_U",    "Harm_I",
        "Harm_P", "Harm_Lambda", "Harm_Phi", "Harm_Phiu", "Harm_Phii", "Harm_Uhdf", "Harm_Ihdf", "Harm_Phdf"};
    return names;
}

int ElementPositionOf(int modelType, int stored)
{
    switch (modelType) {
    case 1:
        return 0;
    case 2:
        // The instrument numbers its two elements 1 and 3.
        return stored == 2 ? 1 : stored == 3 ? 2 : 0;
    default:
        return stored;
    }
}

int StoredElementOf(int modelType, int position)
{
    return modelType == 2 && position > 0 ? position + 1 : position;
}

std::string ElementCaption(int stored)
{
    return stored == 3 ? "ΣA" : std::to_string(stored + 1);
}

bool PmTrendValue(const qw40::MeasureData& frame, int position, int item, int order, double& value)
{
    if (position < 0 || item < 0 || item >= kPmTrendItems)
        return false;
    const auto e = static_cast<size_t>(position);
    if (item < 16) {
        if (e >= frame.normal.size())
            return false;
        value = frame.normal[e][static_cast<size_t>(item)];
    } else if (item < kPmFirstHarmonicItem) {
        if (e >= frame.integ.size())
            return false;
        value = frame.integ[e][static_cast<size_t>(item - 15)];
    } else {
        if (e >= frame.harmonics.size() || order < 0 || order >= kPmTrendOrders)
            return false;
        value = frame.harmonics[e].table[static_cast<size_t>(order)][static_cast<size_t>(item - 22)];
    }
    std::string text;
    return std::isfinite(value) && CPMCsvFileParaser::FormatValue(value, text);
}

trend::TrendSettings PmTrendDefaults()
{
    trend::TrendSettings s = trend::TrendSettings::Defaults();
    for (int t = 0; t < trend::kTrendCount; ++t) {
        s.trends[t].enabled = t == 0 ? 1 : 0;
        s.trends[t].colour = kColours[t];
    }
    s.followTime = 0; // the marker type: single-channel labels
    return s;
}

bool IsAssignmentChain(const trend::TrendSettings& s)
{
    int placed = 0;
    for (const trend::TraceAssignment& a : s.traces) {
        if (a.screen >= s.screenCount || a.serial >= trend::kTrendCount)
            return false;
        placed += a.serial >= 0 ? 1 : 0;
    }
    if (placed == 0)
        return true;
    // From the head down through the previous links, one step per position, to position 0.
    int t = s.lastTraced, walked = 0;
    for (int expected = s.traces[t].serial; expected >= 0; --expected) {
        if (t < 0 || t >= trend::kTrendCount || s.traces[t].serial != expected)
            return false;
        ++walked;
        t = s.traces[t].previous;
    }
    return walked == placed;
}

trend::TrendSettings DecodePmTrendSettings(std::span<const uint8_t> in)
{
    const trend::TrendSettings defaults = PmTrendDefaults();
    // What the file holds over the defaults' own bytes.
    std::vector<uint8_t> b = trend::EncodeTrendSettings(defaults);
    std::copy_n(in.begin(), std::min(WholeFields(in.size()), b.size()), b.begin());
    // Both words say how many screens there are; the count clamped wins, the layout word follows it. A
    // file that ends before the count gives it by the layout word it holds.
    int count =
        in.size() >= kScreenCountAt + 4 ? ReadInt(b, kScreenCountAt) : ReadInt(b, kScreenLayoutAt) + 1;
    count = std::clamp(count, 1, trend::kMaxScreens);
    WriteInt(b, kScreenCountAt, count);
    WriteInt(b, kScreenLayoutAt, count - 1);
    // A trend record outside this report's items or orders is the default trend of its index.
    const std::vector<uint8_t> plain = trend::EncodeTrendSettings(defaults);
    for (size_t n = 0; n < trend::kTrendCount; ++n) {
        const size_t at = kTrendsAt + kTrendStride * n;
        const int item = ReadInt(b, at + 4), order = ReadInt(b, at + 8);
        if (item < 0 || item >= kPmTrendItems || order < 0 || order >= kPmTrendOrders)
            std::copy_n(plain.begin() + static_cast<long>(at), kTrendStride,
                        b.begin() + static_cast<long>(at));
    }
    const std::span<const uint8_t> bytesIn(b);
    if (std::optional<trend::TrendSettings> s = trend::DecodeTrendSettings(bytesIn, defaults)) {
        if (!IsAssignmentChain(*s))
            ResetAssignments(*s);
        return *s;
    }
    // Assignments that point outside their tables are dealt out anew; then a record whose header or
    // trends cannot be taken leaves the defaults.
    std::copy_n(plain.begin() + kAssignmentsAt, kScreenCountAt - kAssignmentsAt, b.begin() + kAssignmentsAt);
    if (std::optional<trend::TrendSettings> s = trend::DecodeTrendSettings(bytesIn, defaults))
        return *s;
    return defaults;
}

trend::TrendSettings LoadPmTrendSettings(const std::string& path)
{
    const std::optional<std::string> text = bytes::ReadWholeFile(path);
    if (!text)
        return PmTrendDefaults();
    const auto* p = reinterpret_cast<const uint8_t*>(text->data());
    return DecodePmTrendSettings(std::span<const uint8_t>(p, text->size()));
}

bool SavePmTrendSettings(const std::string& path, const trend::TrendSettings& s)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::vector<uint8_t> out = trend::EncodeTrendSettings(s);
    return bytes::WriteFileAtomically(path, bytes::Bytes(out));
}

std::string PmTrendSettingsPath()
{
    return Utility::JoinPath(Utility::JoinPath(Utility::GetConfigFolder(), "Current"), "offline_qw41_trend");
}

} // namespace pmtabulon
