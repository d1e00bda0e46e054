#pragma once

// The QW750 offline trend's persisted settings and their 2,280-byte file (Config/Current/offline_qw75_trend
// under the data folder): the numeric report view's record with four entry arrays (normal, IEC harmonic,
// cycle and flicker trends) where that one has two. Eight display words, then per trend index its entry of
// each array, then the list of drawn trends (newest first) with their screens, then the screen count; flat
// little-endian, no header. The file is outside input, and older or damaged copies may be cut short or
// hold values beyond the tables: every field the file holds whole and in range is taken, the defaults
// stand for the rest, the screen count is clamped to 1 to 4, and a list of drawn trends that points
// outside its tables or is not one chain is dealt out anew. No Qt.

#include "views/kit/report/core/OfflineTrendSettings.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tabulon75 {

constexpr size_t kQw75TrendFileSize = 2280;
constexpr int kQw75CycleTrendItems = 19;
constexpr int kQw75FlickerTrendItems = 7;
constexpr int kQw75MaxTrendOrder = 500;

using TrendEntries = std::array<tabulon::OfflineTrendEntry, tabulon::kTrendCount>;

struct Qw75TrendSettings {
    // The display words, the slots, the newest index and the screen count; its normal and IEC entries
    // are those of kinds 1 and 2.
    tabulon::OfflineTrendSettings base = tabulon::OfflineTrendSettings::Defaults();
    TrendEntries cycle{};
    TrendEntries flicker{};

    // A first start: one screen, entry 0 of every kind shown, entry i on item row i (i mod 7 for
    // flicker) in colour i.
    static Qw75TrendSettings Defaults();
    // The entries of data kind 1 normal, 2 IEC harmonic, 3 cycle, 5 flicker; null for any other.
    TrendEntries* EntriesOf(int kind);
    const TrendEntries* EntriesOf(int kind) const;
};

// The number of items of a data kind's table (133, 25, 19, 7; 0 for another kind).
int Qw75TrendItemCount(int kind);

std::vector<uint8_t> EncodeQw75TrendSettings(const Qw75TrendSettings& s);
// The bytes read onto the defaults as described above; never fails.
Qw75TrendSettings DecodeQw75TrendSettings(std::span<const uint8_t> bytes);

Qw75TrendSettings LoadQw75TrendSettings(const std::string& path);
// Atomic replace (creating its folder): a failed save leaves the earlier file whole.
bool SaveQw75TrendSettings(const std::string& path, const Qw75TrendSettings& s);
// <data folder>/Config/Current/offline_qw75_trend.
std::string Qw75TrendSettingsPath();

} // namespace tabulon75
