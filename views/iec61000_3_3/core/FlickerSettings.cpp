/*
 * Turns the test settings into a fixed block of bytes and back, and supplies their default values.
 * Encode and Decode both hand a small function to Walk, which calls it with the offset and
 * reference of each field, so a new field or a moved offset is entered in one place. The width of
 * each field follows from its C++ type, so changing a type changes the layout too.
 */
#include "views/iec61000_3_3/core/FlickerSettings.h"

#include "base/bytes/Codec.h"

namespace glimmer33 {
namespace {

// One walk over every field at its offset serves both directions, so that the encoder and the decoder can
// never disagree on a place.
template <class Settings, class Field> void Walk(Settings& s, Field&& field)
{
    field(0, s.dcCheck);
    field(1, s.dmaxCheck);
    field(2, s.dtCheck);
    field(3, s.pstCheck);
    field(4, s.pltCheck);
    field(5, s.manualDmaxCheck);
    field(8, s.testMode);
    field(12, s.unMode);
    field(16, s.unValue);
    field(20, s.frequency);
    field(24, s.wiring);
    field(28, s.dcLimit);
    field(32, s.dmaxLimit);
    field(36, s.dtLimit);
    field(40, s.dtTime);
    field(44, s.pstLimit);
    field(48, s.pltLimit);
    field(52, s.pltN);
    field(56, s.manualDmaxLimit);
    field(60, s.dminLimit);
    field(64, s.periodMinutes);
    field(68, s.periodSeconds);
    field(72, s.periodCount);
    for (int i = 0; i < kMaxUnits; ++i)
        field(76 + i, s.units[i]);
    field(84, s.unitCount);
    auto& c = s.conditions;
    const size_t m = kConditionsOffset;
    field(m, c.confirmed);
    // Each array takes 7 * 4 = 28 bytes, hence the steps of 28 between the bases. ctRatio[2] lies
    // at 88 + 284 + 8 = 380.
    for (int i = 0; i < kMaxUnits; ++i) {
        field(m + 4 + 4 * i, c.unitUsed[i]);
        field(m + 32 + 4 * i, c.voltageRange[i]);
        field(m + 60 + 4 * i, c.currentRange[i]);
        field(m + 88 + 4 * i, c.sensorRange[i]);
        field(m + 116 + 4 * i, c.sensorOn[i]);
        field(m + 144 + 4 * i, c.sensorRatio[i]);
        field(m + 172 + 4 * i, c.frequencyFilter[i]);
        field(m + 200 + 4 * i, c.lineFilter[i]);
        field(m + 228 + 4 * i, c.scalingOn[i]);
        field(m + 256 + 4 * i, c.vtRatio[i]);
        field(m + 284 + 4 * i, c.ctRatio[i]);
        field(m + 312 + 4 * i, c.scalingFactor[i]);
    }
    // Follows the conditions directly, 88 + 340 = 428, and its 8 bytes end the block at 436.
    field(428, s.startTime);
}

} // namespace

MeasurementConditions MeasurementConditions::Defaults()
{
    MeasurementConditions c;
    c.voltageRange.fill(6);
    c.currentRange.fill(5);
    c.sensorRange.fill(5);
    c.sensorRatio.fill(1.0f);
    c.vtRatio.fill(1.0f);
    c.ctRatio.fill(1.0f);
    c.scalingFactor.fill(1.0f);
    return c;
}

// No unit is selected here and manualDmaxCheck stays 0, so FirstUnit gives -1 until units are set.
FlickerSettings FlickerSettings::Defaults()
{
    FlickerSettings s;
    s.dcCheck = s.dmaxCheck = s.dtCheck = s.pstCheck = s.pltCheck = 1;
    s.testMode = TEST_MODE_FLICKER;
    s.unMode = UN_MODE_AUTO;
    s.unValue = 230.0f;
    s.frequency = 50;
    s.dcLimit = 3.3f;
    s.dmaxLimit = 4.0f;
    s.dtLimit = 3.3f;
    s.dtTime = 500;
    s.pstLimit = 1.0f;
    s.pltLimit = 0.65f;
    s.pltN = 12;
    s.manualDmaxLimit = 6.0f;
    s.dminLimit = 0.1f;
    s.periodMinutes = 1;
    s.periodCount = 12;
    s.unitCount = 6;
    s.conditions = MeasurementConditions::Defaults();
    return s;
}

std::array<uint8_t, kSettingsSize> FlickerSettings::Encode() const
{
    // The zero fill supplies the bytes Walk never visits: 6, 7 and 83.
    std::array<uint8_t, kSettingsSize> out{};
    Walk(*this, [&](size_t at, const auto& v) { bytes::writeAt(bytes::MutableBytes(out), at, v); });
    return out;
}

std::optional<FlickerSettings> FlickerSettings::Decode(std::span<const uint8_t> block)
{
    // Has to come before the walk, which dereferences each read without testing it.
    if (block.size() < kSettingsSize)
        return std::nullopt;
    FlickerSettings s;
    // Fields are taken as stored, without range checks, so a reader must allow for values such as
    // a negative periodCount.
    Walk(s, [&](size_t at, auto& v) { v = *bytes::readAt<std::remove_reference_t<decltype(v)>>(block, at); });
    return s;
}

int FlickerSettings::FirstUnit() const
{
    for (int i = 0; i < kMaxUnits; ++i)
        if (units[i] == 1)
            return i;
    return -1;
}

} // namespace glimmer33
