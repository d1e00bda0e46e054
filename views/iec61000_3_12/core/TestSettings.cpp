/*
 * Converts the settings record to and from its 600 bytes. The 3-2 codec handles the instrument
 * part, and WalkStandard lists the offsets of the rest once for both directions, so Encode and
 * Decode cannot disagree about them.
 */
#include "views/iec61000_3_12/core/TestSettings.h"

#include "base/bytes/Codec.h"

#include <algorithm>

namespace iec312 {
namespace {

// Settings is const when encoding and mutable when decoding. The member's type sets the width:
// startTime takes 8 bytes at 592 and ends the record at 600.
template <class Settings, class Field> void WalkStandard(Settings& h, Field&& field)
{
    field(528, h.standard);
    field(532, h.ratedVoltage);
    field(536, h.impedance);
    field(540, h.ratedCurrent);
    field(544, h.referenceSource);
    field(548, h.setReference);
    field(552, h.autoLimit);
    field(556, h.limitTable);
    field(560, h.balanced);
    field(564, h.hybrid);
    field(568, h.balancedPart);
    for (size_t i = 0; i < h.conditions.size(); ++i)
        field(572 + 4 * i, h.conditions[i]);
    field(584, h.durationS);
    field(588, h.testTimeMs);
    field(592, h.startTime);
}

} // namespace

std::array<uint8_t, kSettingsSize> TestSettings::Encode() const
{
    std::array<uint8_t, kSettingsSize> out{};
    const auto head = instrument.Encode();
    std::copy_n(head.begin(), kInstrumentSize, out.begin());
    WalkStandard(standard,
                 [&](size_t at, const auto& v) { bytes::writeAt(bytes::MutableBytes(out), at, v); });
    return out;
}

std::optional<TestSettings> TestSettings::Decode(std::span<const uint8_t> block)
{
    if (block.size() < kSettingsSize)
        return std::nullopt;
    // The 3-2 codec reads a whole block of its own size: the instrument part, then zeros.
    std::array<uint8_t, overtonia::kSettingsSize> head{};
    std::copy_n(block.begin(), kInstrumentSize, head.begin());
    TestSettings s;
    s.instrument = *overtonia::HarmonicTestSettings::Decode(head);
    // The zeros after the instrument part were decoded as a 3-2 standard part; this puts its
    // defaults back.
    s.instrument.standard = {};
    WalkStandard(s.standard, [&](size_t at, auto& v) {
        using T = std::remove_reference_t<decltype(v)>;
        // Cannot be empty: the size was checked above and the last field ends at 600.
        v = *bytes::readAt<T>(block, at);
    });
    return s;
}

} // namespace iec312
