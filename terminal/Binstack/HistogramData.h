#pragma once

// What the histogram display draws from one update, as plain functions over the copied records: the
// per-order values of a trace, its vertical range and its list of the largest values. Kept apart from the
// window so that the tests compute the same figures from the same records.

#include "terminal/Binstack/HistogramSettings.h"

#include <cstdint>
#include <utility>
#include <vector>

class QW_DATA_EX;
class QW_DATA_HDR;
class QwInfo;

namespace histogram {

// Values of the orders start .. start + size - 1 of the trace's item. Empty when the element is outside
// the record or not valid, the item has no per-order array, or the range starts beyond the entries the
// record holds (never more entries than both its order count and its array give). Values beyond
// ±9999e9 are cut, values that are not finite read as 0.
std::vector<double> ExtractOrderValues(const QW_DATA_HDR& header, const HistogramTrace& trace,
                                       const QW_DATA_EX& extended);
// Per-order entries the record holds for an element: min(order count, the array's room); 0 outside.
std::uint32_t OrderEntries(const QW_DATA_EX& extended, std::int32_t element);
// The full-scale range (top, bottom) of the item on its element from the record's ranges; (0, 0) for
// items without one.
std::pair<double, double> FullScaleRange(const QwInfo* record, const TerminalItem& item,
                                         std::uint32_t elements);
// The range from the data: the smallest power of ten above the largest value (at least 10; 1 when every
// value is below 1), symmetric about 0.
std::pair<double, double> DataRange(const std::vector<double>& values);
// The vertical range of a trace: the full scale when the item has one, else from the data; the phase
// angle φ with a value above 180 shows 0 .. 360.
std::pair<double, double> VerticalRange(const QwInfo* record, const TerminalItem& item,
                                        std::uint32_t elements, const std::vector<double>& values);

struct ListEntry {
    std::int32_t order;
    double value;
};
// The ten largest values (by magnitude for the phase angles 20 .. 22), the largest first, ties in order.
std::vector<ListEntry> TopTen(const std::vector<double>& values, std::int32_t start, std::int32_t code);

} // namespace histogram
