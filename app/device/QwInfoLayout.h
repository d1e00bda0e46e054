#pragma once

// Byte layout of the sections of the QW750-series device information (CQwInfo). The sections are the
// instrument's own serialised records: their sizes and the offsets below are fixed, because the
// instrument writes the same bytes into its record files and the views read them by offset. Values are
// little-endian; texts are 8-bit in the system code page (GBK) and NUL-terminated inside their field.
//
// Every field is a descriptor of base/records/Fields.h, read and written with the shared accessor, which
// checks it against the section it is given (a read outside gives 0 or an empty text, a write outside is
// dropped):
//     records::get(info.GetMeasureInfo(), device::layout::measure::kInterval)       -> std::uint32_t
//     records::set(info.MutableSection(kElement, 0), element::kVoltageRange, 15.0f)
//     records::get(info.GetSystemInfo(), hardware::kDeviceName)                    -> std::string

#include "base/records/Fields.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace device::layout {

using records::CharArray;
using records::Fixed;
using records::Scalar;

// Section types, as they appear in the blob's block headers.
enum SectionType : int {
    kGeneral = 1,
    kElement = 2, // one record per element
    kMeasure = 3,
    kConfig = 4,
    kGroup = 5, // one record per motor input
    kOther = 6,
    kFonts = 7,
    kNetwork = 8,
    kRemote = 9,
    kHardware = 10,
};
constexpr int kFirstSection = kGeneral;
constexpr int kLastSection = kHardware;

constexpr std::size_t kGeneralSize = 84;
constexpr std::size_t kElementSize = 184;
constexpr std::size_t kMeasureSize = 28;
constexpr std::size_t kConfigSize = 1856;
constexpr std::size_t kGroupSize = 296;
constexpr std::size_t kOtherSize = 20;
constexpr std::size_t kFontsSize = 112;
constexpr std::size_t kNetworkSize = 20;
constexpr std::size_t kRemoteSize = 52;
constexpr std::size_t kHardwareSize = 227;

// Sizes by section type (of one record for the element and group sections).
constexpr std::array<std::size_t, kLastSection + 1> kSectionSizes = {
    0,          kGeneralSize, kElementSize, kMeasureSize, kConfigSize,  kGroupSize,
    kOtherSize, kFontsSize,   kNetworkSize, kRemoteSize,  kHardwareSize};

// Size of one section; 0 for an unknown type.
constexpr std::size_t SectionSize(int type)
{
    return type >= kFirstSection && type <= kLastSection ? kSectionSizes[static_cast<std::size_t>(type)] : 0;
}

// Header of each block of the serialised blob (28 bytes).
namespace blockheader {
inline constexpr Scalar<std::uint32_t> kMagic{0}, kType{4}, kNext{8}, kFixed{12}, // always 16
    kDataSize{16}, kCount{20}, kDataOffset{24};
} // namespace blockheader

// General record (type 1).
namespace general {
inline constexpr Scalar<std::int32_t> kClientX{0}, kClientY{4}, kClientWidth{8},
    kClientHeight{12}; // window rectangle of the instrument screen
inline constexpr Scalar<std::uint32_t> kWindowHandle{16}, kChannel{20}, // element count
    kElementRecords{24}, kGroupCount{28},                               // motor inputs (group records)
    kWiringGroups{32},                                                  // the element count halved
    kFuncButtons{36};
} // namespace general

// Element record (type 2), one per element.
namespace element {
inline constexpr Scalar<std::int32_t> kCardKind{0}; // -1 = element not available
inline constexpr Scalar<float> kVoltageRange{4},    // V
    kCurrentRange{8},                               // A
    kExtSensorRange{12}, kMinVoltageRange{16}, kMinCurrentRange{20}, kMinExtSensorRange{24};
inline constexpr Scalar<std::uint8_t> kVoltageAuto{28}, kCurrentAuto{29},
    kExtSensor{30};                                // non-zero: the external sensor input is in use
inline constexpr Scalar<std::int32_t> kWiring{32}, // 0 1P2W, 1 1P3W, 2 3P3W, 3 3P4W, 4 3V3A
    kVoltageMode{40},                              // 0 RMS, 1 MEAN, 2 DC, 3 RMEAN
    kCurrentMode{44};
inline constexpr Scalar<std::int8_t> kHarmonicGroup{49}; // written by the instrument only
inline constexpr Scalar<std::uint8_t> kSync{50}, kTriggerMode{51}, kSamplingMode{52}, kVoltageLineFilter{53},
    kCurrentLineFilter{54}, kVoltageFreqFilter{55}, kCurrentFreqFilter{56};
inline constexpr Scalar<double> kVoltageScale{64},    // vt
    kCurrentScale{72},                                // ct
    kPowerScale{80},                                  // sf
    kExtSensorRatio{88}, kVoltageFilter{96},          // digital filter
    kCurrentFilter{104}, kEffectiveVoltageRange{152}, // derived
    kEffectiveCurrentRange{160};                      // derived
inline constexpr Scalar<std::uint8_t> kVoltageScaleOn{176}, kCurrentScaleOn{177};
} // namespace element

// Measurement record (type 3).
namespace measure {
inline constexpr Scalar<std::uint32_t> kInterval{0}, // update interval in ms
    kIndependent{4};                                 // non-zero: elements may be grouped across card kinds
inline constexpr Scalar<std::uint8_t> kHold{9}, kModeCode{10}, // measurement-mode code
    kKeepModeCode{11}; // the running view's measurement class (the views' harmonic setting mode); non-zero:
                       // an interval change keeps the mode code
inline constexpr Scalar<std::uint32_t> kFftPoints{20}, kFftRate{24}; // FFT rate in samples per second
} // namespace measure

// Configuration block (type 4); the fields of wiring group and harmonic group g.
namespace config {
constexpr Scalar<std::uint8_t> DeltaWiring(std::uint32_t g)
{
    return {50 + g};
}
constexpr std::uint32_t kHarmonicGroup = 76, kHarmonicGroupSize = 12;
constexpr Scalar<std::uint8_t> HarmonicPllSource(std::uint32_t g)
{
    return {kHarmonicGroup + kHarmonicGroupSize * g};
}
constexpr Scalar<std::int8_t> HarmonicMinOrder(std::uint32_t g)
{
    return {kHarmonicGroup + kHarmonicGroupSize * g + 1};
}
constexpr Scalar<std::int32_t> HarmonicMaxOrder(std::uint32_t g)
{
    return {kHarmonicGroup + kHarmonicGroupSize * g + 4};
}
constexpr Scalar<std::uint8_t> HarmonicThdFormula(std::uint32_t g)
{
    return {kHarmonicGroup + kHarmonicGroupSize * g + 8};
}
constexpr std::uint32_t kUserFunction = 100, kUserFunctionSize = 87, kUserFunctionCount = 20; // 87 x function
inline constexpr Scalar<std::uint8_t> kCommonHarmonic{1840};
constexpr Scalar<std::uint8_t> DeltaMode(std::uint32_t g)
{
    return {1850 + g};
}
} // namespace config

// Group (motor) record (type 5), one per motor input.
namespace group {
inline constexpr Scalar<std::int32_t> kState{0}; // -1 = absent
inline constexpr Scalar<double> kSpeedScaling{8}, kTorqueScaling{16}, kPmScaling{24};
inline constexpr Scalar<std::uint8_t> kSpeedSense{32}, // 0 analog, 1 pulse
    kTorqueSense{33}, kSpeedAutoRange{34}, kTorqueAutoRange{35};
inline constexpr Scalar<float> kSpeedRange{36}, kTorqueRange{40};
inline constexpr Scalar<std::uint8_t> kSpeedLineFilter{44}, kTorqueLineFilter{45}, kSyncSource{46};
inline constexpr Scalar<double> kSpeedPulseUpper{48}, kTorquePulseUpper{56}, kSpeedPulseLower{64},
    kTorquePulseLower{72};
inline constexpr Scalar<std::int32_t> kTorqueRateFreqUpper{80}, kTorqueRateFreqLower{84};
inline constexpr Scalar<double> kTorquePulseRateUpper{88}, kTorquePulseRateLower{96};
inline constexpr Scalar<std::int32_t> kPulseN{104}, // pulses per revolution
    kPole{108};
inline constexpr Scalar<std::uint8_t> kSource{112};
inline constexpr Fixed<double, 2> kSpeedAb{120}, kTorqueAb{136}, kSpeedX1Y1{152}, kSpeedX2Y2{168},
    kTorqueX1Y1{184}, kTorqueX2Y2{200};
inline constexpr Scalar<std::int32_t> kInputElement{216};
inline constexpr CharArray<10> kSpeedUnit{224}, kTorqueUnit{234}, kPmUnit{244};
} // namespace group

// Other settings (type 6).
namespace other {
inline constexpr Scalar<std::uint8_t> kKeyLock{0}, kShiftLock{1}, kKeyVoice{2}, kBrightness{3}, kContrast{4},
    kColor{5}, kVgaEnable{6}, kResolution{7}, kMainboardFanSpeed{8};
inline constexpr Scalar<std::int32_t> kLanguage{12};
inline constexpr Scalar<std::uint8_t> kCardFanSpeed{16}, kTouchScreen{17};
} // namespace other

// Font settings (type 7): four entries (mode text, update text, dialog, function buttons) of 28 bytes.
namespace fonts {
constexpr std::size_t kCount = 4;
constexpr std::uint32_t kEntrySize = 28;
constexpr CharArray<20> Name(std::uint32_t f)
{
    return {kEntrySize * f};
}
constexpr Scalar<std::int32_t> Size(std::uint32_t f)
{
    return {kEntrySize * f + 20};
}
constexpr Scalar<std::int32_t> Weight(std::uint32_t f)
{
    return {kEntrySize * f + 24};
}
} // namespace fonts

// Network settings (type 8): five IPv4 addresses, one byte per dotted part in reading order.
namespace network {
inline constexpr Fixed<std::uint8_t, 4> kAddress{0}, kMask{4}, kGateway{8}, kDns1{12}, kDns2{16};
} // namespace network

// Remote-interface settings (type 9). The password stays in the record because the instrument's blob
// and record files carry it there; code that shows, logs or exports settings never reads kUserPassword.
namespace remote {
inline constexpr Scalar<std::uint8_t> kDeviceType{0}, kGpibAddress{1};
inline constexpr CharArray<16> kUserName{2}, kUserPassword{18};
inline constexpr Scalar<std::int32_t> kComPort{36}, kBaudRate{40};
inline constexpr Scalar<std::uint8_t> kByteSize{44}, kParity{45}, // Windows codes: 0 none
    kStopBits{46}; // Windows codes: 0 one, 1 one and a half, 2 two
} // namespace remote

// Hardware identity (type 10).
namespace hardware {
inline constexpr CharArray<20> kDeviceName{0};
inline constexpr CharArray<100> kFuncOptions{20}, kInterOptions{120};
inline constexpr Fixed<std::uint8_t, 7> kCardExist{220}; // one byte per element, 1 = card present
} // namespace hardware

} // namespace device::layout
