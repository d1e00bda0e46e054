#pragma once

// The fields of the device information that the value rules read, by their fixed byte positions in the
// instrument's records. Reads outside a record give 0, as QwInfoLayout's accessors do.

#include "app/device/IQwInfo.h"
#include "app/device/QwInfoLayout.h"

#include <cmath>
#include <cstdint>

namespace data::detail {

namespace layout = device::layout;

// The measurement record's harmonic setting mode: 0 one common harmonic setting, other values one setting
// per harmonic group (2 is required for the PLL source and frequency items).
constexpr records::Scalar<std::uint8_t> kHarmonicSettingMode{11};
// The common harmonic setting of the configuration block.
constexpr records::Scalar<std::int8_t> kCommonMinOrder{layout::config::kCommonHarmonic.offset + 1};
constexpr records::Scalar<std::int32_t> kCommonMaxOrder{layout::config::kCommonHarmonic.offset + 4};
constexpr records::Scalar<std::uint8_t> kCommonThdFormula{layout::config::kCommonHarmonic.offset + 8};

// The first byte of user function n of the configuration block (0: the function is on); its 8-bit name
// follows at 11.
constexpr uint32_t UserFunctionAt(uint32_t n)
{
    return layout::config::kUserFunction + layout::config::kUserFunctionSize * n;
}

inline uint32_t ElementCount(IQwInfo::Bytes general)
{
    return records::get(general, layout::general::kChannel);
}

inline uint32_t MotorCount(IQwInfo::Bytes general)
{
    return records::get(general, layout::general::kGroupCount);
}

// An element record that exists and is not marked -1 (no power element in that slot).
inline bool IsInstalled(IQwInfo::Bytes record)
{
    return !record.empty() && records::get(record, layout::element::kCardKind) != -1;
}

// A motor record that exists and is not marked -1.
inline bool IsMotorPresent(IQwInfo::Bytes record)
{
    return !record.empty() && records::get(record, layout::group::kState) != -1;
}

inline bool NearlyEqual(float a, float b)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <= 1e-6;
}

// The element sits on its lowest voltage range (the range value equals the smallest one).
inline bool OnLowestVoltageRange(IQwInfo::Bytes element)
{
    return NearlyEqual(records::get(element, layout::element::kVoltageRange),
                       records::get(element, layout::element::kMinVoltageRange));
}

// The same for the current input in use (the external sensor when its byte is set).
inline bool OnLowestCurrentRange(IQwInfo::Bytes element)
{
    if (records::get(element, layout::element::kExtSensor) != 0)
        return NearlyEqual(records::get(element, layout::element::kExtSensorRange),
                           records::get(element, layout::element::kMinExtSensorRange));
    return NearlyEqual(records::get(element, layout::element::kCurrentRange),
                       records::get(element, layout::element::kMinCurrentRange));
}

} // namespace data::detail
