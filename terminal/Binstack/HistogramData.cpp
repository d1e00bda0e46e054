/*
 * Turns one measurement update into what a histogram draws: the values of a trace's order range,
 * the vertical axis range and the list of largest orders. ExtractOrderValues comes first, and its
 * cleaned values feed VerticalRange and TopTen. Ranges are pairs with the top first, and {0, 0}
 * means that no full scale is known. The functions keep no state between calls.
 */
#include "terminal/Binstack/HistogramData.h"

#include "base/records/QwDataEx.h"
#include "base/records/QwDataHdr.h"
#include "base/records/QwInfo.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace histogram {

namespace {

// Caps extracted values on both sides, which also bounds the decade search in DataRange: its top
// can reach 1e13 at most.
constexpr double kValueLimit = 9999e9;

// Selects the record's array for a function code. Codes 23 and 24 lie inside the span but have no
// array here, so they give nullopt like any unknown code.
std::optional<QwHarmonicArray> ArrayOf(std::int32_t code)
{
    switch (code) {
    case 14:
        return QwHarmonicArray::u;
    case 15:
        return QwHarmonicArray::i;
    case 16:
        return QwHarmonicArray::p;
    case 17:
        return QwHarmonicArray::s;
    case 18:
        return QwHarmonicArray::q;
    case 19:
        return QwHarmonicArray::lambda;
    case 20:
        return QwHarmonicArray::phase;
    case 21:
        return QwHarmonicArray::u_phase;
    case 22:
        return QwHarmonicArray::i_phase;
    case 25:
        return QwHarmonicArray::z;
    case 26:
        return QwHarmonicArray::rs;
    case 27:
        return QwHarmonicArray::xs;
    case 28:
        return QwHarmonicArray::rp;
    case 29:
        return QwHarmonicArray::xp;
    default:
        return std::nullopt;
    }
}

bool IsPhase(std::int32_t code)
{
    return code >= 20 && code <= 22;
}

} // namespace

// The sign is tested before the cast, since a negative element would become a huge unsigned index.
// An unknown element or absent count reads as 0.
std::uint32_t OrderEntries(const QW_DATA_EX& extended, std::int32_t element)
{
    if (element < 0 || static_cast<std::uint32_t>(element) >= extended.elements())
        return 0;
    return extended.get(qwdataex::order_count, static_cast<std::uint32_t>(element)).value_or(0);
}

std::vector<double> ExtractOrderValues(const QW_DATA_HDR& header, const HistogramTrace& trace,
                                       const QW_DATA_EX& extended)
{
    std::vector<double> values;
    const std::int32_t e = trace.item.element;
    if (e < 0 || static_cast<std::uint32_t>(e) >= extended.elements())
        return values;
    const auto element = static_cast<std::uint32_t>(e);
    // An element whose hardware is not ready yields an empty result, not a row of zeros.
    if (header.get(qwdatahdr::hardware_ready).value(element, 0) != 1)
        return values;
    const std::optional<QwHarmonicArray> which = ArrayOf(trace.item.code);
    if (!which)
        return values;
    const auto array = extended.get(qwdataex::harmonic_array(*which), element);
    // The orders the record holds: the settings may name more than the update carries.
    const auto entries =
        static_cast<std::int64_t>(std::min<std::size_t>(OrderEntries(extended, e), array.size()));
    // Signed arithmetic lets zero entries give last = -1, which the next test rejects. With start
    // 1, end 50 and 41 entries, last is 40 and 40 values come back; result index k stands for
    // order start + k.
    const std::int64_t last = std::min<std::int64_t>(trace.end, entries - 1);
    if (array.empty() || trace.start < 0 || last < trace.start)
        return values;
    values.reserve(static_cast<std::size_t>(last - trace.start + 1));
    for (std::int64_t k = trace.start; k <= last; ++k) {
        double v = array.value(static_cast<std::size_t>(k));
        if (!std::isfinite(v))
            v = 0;
        values.push_back(std::clamp(v, -kValueLimit, kValueLimit));
    }
    return values;
}

// Full scale is crest factor times range, times the VT or CT ratio when scaling is on. Crest
// factor 3 with 600 V and 5 A gives 1800 and 15, and 27000 for the power codes. An external sensor
// replaces the current range with its own range times its ratio. The impedance codes 25 to 29 have
// no full scale and return {0, 0}.
std::pair<double, double> FullScaleRange(const QwInfo* record, const TerminalItem& item,
                                         std::uint32_t elements)
{
    if (!record || item.element < 0 || static_cast<std::uint32_t>(item.element) >= elements)
        return {0, 0};
    const auto e = static_cast<std::size_t>(item.element);
    const double crest = record->get(qwinfo::crest_factor);
    const bool scaling = record->get(qwinfo::scaling_on) != 0;
    double u = crest * record->get(qwinfo::v_range).value(e);
    if (scaling)
        u *= record->get(qwinfo::vt).value(e);
    double i =
        record->get(qwinfo::ext_sensor).value(e) != 0
            ? crest * record->get(qwinfo::c_ext_range).value(e) * record->get(qwinfo::ext_ratio).value(e)
            : crest * record->get(qwinfo::c_range).value(e);
    if (scaling)
        i *= record->get(qwinfo::ct).value(e);
    switch (item.code) {
    case 14:
        return {u, 0};
    case 15:
        return {i, 0};
    case 16:
    case 17:
    case 18:
        return {u * i, 0};
    case 19:
        return {1, -1};
    case 20:
    case 21:
    case 22:
        return {180, -180};
    default:
        return {0, 0};
    }
}

// Picks the first power of ten strictly above the largest value, at least 10: 37 gives 100, and
// exactly 10 also gives 100. A largest value below 1 gives 1 to -1. The input must be finite, as
// an infinite value would keep the loop running.
std::pair<double, double> DataRange(const std::vector<double>& values)
{
    double largest = 0;
    for (double v : values)
        largest = std::max(largest, v);
    if (largest < 1)
        return {1, -1};
    double top = 10;
    while (top <= largest)
        top *= 10;
    return {top, -top};
}

std::pair<double, double> VerticalRange(const QwInfo* record, const TerminalItem& item,
                                        std::uint32_t elements, const std::vector<double>& values)
{
    std::pair<double, double> range = FullScaleRange(record, item, elements);
    if (range.first == 0 && range.second == 0)
        range = DataRange(values);
    // Code 20 may arrive in 0 to 360 form; a single value above 180 switches the axis to match.
    // Codes 21 and 22 stay at 180 to -180.
    if (item.code == 20 && std::any_of(values.begin(), values.end(), [](double v) { return v > 180; }))
        range = {360, 0};
    return range;
}

std::vector<ListEntry> TopTen(const std::vector<double>& values, std::int32_t start, std::int32_t code)
{
    std::vector<ListEntry> list;
    for (std::size_t k = 0; k < values.size(); ++k)
        list.push_back({start + static_cast<std::int32_t>(k), values[k]});
    // Phase angles rank by magnitude, so -170 comes before 90, but the entry keeps its sign.
    const auto key = [code](const ListEntry& e) { return IsPhase(code) ? std::fabs(e.value) : e.value; };
    const std::size_t m = std::min<std::size_t>(list.size(), 10);
    // A partial selection that keeps ties in their order: the largest of the rest moves to position p
    // past the entries it jumps, one place at a time.
    for (std::size_t p = 0; p < m; ++p)
        for (std::size_t k = list.size() - 1; k > p; --k)
            if (key(list[k]) > key(list[k - 1]))
                std::swap(list[k], list[k - 1]);
    list.resize(m);
    return list;
}

} // namespace histogram
