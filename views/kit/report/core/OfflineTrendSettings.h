#pragma once

// The offline trend's persisted settings and their 1,256-byte file (Config/Current/offline_qw_trend under
// the data folder): a flat little-endian record with no header. Eight display words, then per trend index
// its normal entry and its IEC harmonic entry, then the list of drawn trends (newest first) with their
// screens, then the screen count. The file is outside input: it loads only when every field lies within
// its range, and a list of drawn trends that is not one chain is rebuilt, so that neither an index nor a
// walk of the list can run away. No Qt.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tabulon {

constexpr int kTrendCount = 16;
constexpr int kMaxTrendScreens = 4;
constexpr int kNormalTrendItems = 133;
constexpr int kIecTrendItems = 25;
constexpr int kMaxNormalTrendOrder = 128;
constexpr int kMaxIecTrendOrder = 256;
constexpr int kTimeBaseCount = 7;
constexpr size_t kOfflineTrendFileSize = 1256;

// 9.91e37 stands for the instrument's "NAN": extremes start beyond any measured value, and a smallest
// value still equal to it means that no valid point has been seen.
constexpr double kNoLargest = -9.91e37;
constexpr double kNoSmallest = 9.91e37;

// Default colours of trends 1 to 16 (0x00BBGGRR).
extern ORVIX_EXPORT const std::array<uint32_t, kTrendCount> kOfflineTrendColours;

struct OfflineTrendEntry {
    int shown = 0;
    int element = 0; // not stored
    int item = 0;
    int order = 0;
    double largest = kNoLargest;   // not stored
    double smallest = kNoSmallest; // not stored
    uint32_t colour = 0;
    double lower = -100.0;
    double upper = 100.0;
};

// One trend's place in the list of drawn trends.
struct OfflineTrendSlot {
    int rank = -1;     // position in the order the series were added, -1: not drawn
    int screen = -1;   // -1: not yet dealt out
    int series = -1;   // the row's series handle; not stored, a series lives only while the view draws
    int previous = -1; // the trend that was newest when this one was added (rank above 0 only)
};

struct ORVIX_EXPORT OfflineTrendSettings {
    int selectAll = 0;  // not stored
    int selectNone = 0; // not stored
    std::array<OfflineTrendEntry, kTrendCount> normal{};
    std::array<OfflineTrendEntry, kTrendCount> iec{};
    int autoScale = 1;
    int screenChoice = 0; // screen count minus one
    int timeBase = 2;     // index of "1s/div" .. "1day/div"
    int fill = 0;         // 0 lines, 1 points
    int grid = 0;         // 0 grid, 1 none, 2 scale
    int labels = 1;
    int scaleValues = 1;
    int autoWaveform = 1;
    std::array<OfflineTrendSlot, kTrendCount> trendSlots{};
    int newest = 0;
    int screenCount = 1;

    // A first start: one screen, entry 0 of either kind shown, entry i on item row i in colour i.
    static OfflineTrendSettings Defaults();
};

// The record's bytes, field by field.
ORVIX_EXPORT std::vector<uint8_t> EncodeOfflineTrendSettings(const OfflineTrendSettings& s);

// The record read back onto the defaults (elements, extremes, series handles and the two flags are not
// in it). Nullopt when the bytes are not exactly one record or a display or entry field lies outside its
// range. A slot list that is not one chain of ranked trends (ranks counting down by one through the
// previous links from the newest to rank 0, every ranked trend on it, screens below the screen count) is
// rebuilt by RebuildTrendSlots.
ORVIX_EXPORT std::optional<OfflineTrendSettings> DecodeOfflineTrendSettings(std::span<const uint8_t> bytes);

// True when the slots and the newest index form one chain as described above.
ORVIX_EXPORT bool IsTrendSlotChain(const OfflineTrendSettings& s);

// Rebuilds the slot list from the shown flags of the entries of `kind` (1 normal, 2 IEC; any other kind
// leaves it empty): the shown trends chained in index order, each on screen index mod screen count.
ORVIX_EXPORT void RebuildTrendSlots(OfflineTrendSettings& s, int kind);

// What the QW750 trend file shares with this one, written into out (a zeroed record of its file's size):
// the eight display words at its start and, in its last 200 bytes, the newest trend, the sixteen slots
// (previous, rank, screen) and the screen count. The entries between are each file's own arrangement.
ORVIX_EXPORT void WriteTrendRecordFrame(std::vector<uint8_t>& out, const OfflineTrendSettings& s);

// One entry's 32 bytes at `at`: colour, item, order, shown, upper, lower.
ORVIX_EXPORT void WriteTrendEntry(std::vector<uint8_t>& out, uint64_t at, const OfflineTrendEntry& e);

// The file's settings, or the defaults when there is no file or it does not decode.
ORVIX_EXPORT OfflineTrendSettings LoadOfflineTrendSettings(const std::string& path);

// Writes path by atomic replace (creating its folder): a failed save leaves the earlier file whole.
ORVIX_EXPORT bool SaveOfflineTrendSettings(const std::string& path, const OfflineTrendSettings& s);

// <data folder>/Config/Current/offline_qw_trend.
ORVIX_EXPORT std::string OfflineTrendSettingsPath();

// A trend settings file's bytes as they stand, or nothing where it cannot be read: each view's decoder
// then says what of them it takes.
ORVIX_EXPORT std::optional<std::vector<uint8_t>> ReadTrendSettingsFile(const std::string& path);

// Replaces path with out whole or not at all, making its folder first (the first save of a new install).
ORVIX_EXPORT bool WriteTrendSettingsFile(const std::string& path, std::span<const uint8_t> out);

} // namespace tabulon
