#pragma once

// The power-meter report's trend without windows: the 32 items a trend can show (keys and units), where
// each takes its value in a frame, the element choices of each model, and the trend settings file
// (Config/Current/offline_qw41_trend under the data folder). The file keeps the 744-byte layout of the
// trend view's settings and goes through that view's codec; what this report reads differently is that a
// file is outside input that older or damaged copies may have cut short: whatever it holds is taken, the
// defaults stand for the rest, the screen count is clamped to 1 to 4, and an assignment list that does not
// form one chain is dealt out anew.

#include "app/scpi/PmMeasureData.h"
#include "views/kit/report/core/TrendSettings.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pmtabulon {

constexpr int kPmTrendItems = 32;
constexpr int kPmFirstHarmonicItem = 22;
constexpr int kPmTrendOrders = 50;

struct PmTrendItem {
    const char* key;  // the caption's name of the item (UTF-8)
    const char* unit; // UTF-8, empty for none
};

// Items 0 to 15 are normal values, 16 to 21 integration values, 22 to 31 harmonic values.
const std::array<PmTrendItem, kPmTrendItems>& PmTrendItems();
// The names the trend list offers (four of them read differently from the captions' keys).
const std::array<const char*, kPmTrendItems>& PmTrendListNames();
inline bool IsHarmonicTrendItem(int item)
{
    return item >= kPmFirstHarmonicItem && item < kPmTrendItems;
}

// The choices of a trend's element for a model class (1 QW41, 2 QW45, 3 QW46): the instrument's elements
// and, for a non-harmonic item, the Σ group. The stored element is the instrument's element number minus
// one (3 the Σ group); the position in the choices is the row of the frame's per-element arrays.
int ElementPositionOf(int modelType, int storedElement);
int StoredElementOf(int modelType, int position);
// The caption's element text of a stored element: "1" .. "3", "ΣA" for the group (UTF-8).
std::string ElementCaption(int storedElement);

// The value of item (order index for harmonic items) at the element position in a frame; false when the
// frame has no such value or holds one of the instrument's state values.
bool PmTrendValue(const qw40::MeasureData& frame, int position, int item, int order, double& value);

// The first start's settings: one screen, only trend 1 shown, trend n on item n in its own colour.
trend::TrendSettings PmTrendDefaults();

// The file's bytes onto the defaults (see above). Never fails.
trend::TrendSettings DecodePmTrendSettings(std::span<const uint8_t> bytes);
// True when the assignments and the chain head form one chain: positions counting down by one through
// the previous links from the head to position 0, every placed trend on it, screens below the count.
bool IsAssignmentChain(const trend::TrendSettings& s);

trend::TrendSettings LoadPmTrendSettings(const std::string& path);
// Atomic replace: a failed save leaves the earlier file whole.
bool SavePmTrendSettings(const std::string& path, const trend::TrendSettings& s);
// <data folder>/Config/Current/offline_qw41_trend.
std::string PmTrendSettingsPath();

} // namespace pmtabulon
