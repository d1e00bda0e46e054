#pragma once

// Byte layout of the sections of the QW750-series device information (CQwInfo). The sections are the
// instrument's own serialised records: their sizes and the offsets below are fixed, because the
// instrument writes the same bytes into its record files and the views read them by offset. Values are
// little-endian; texts are 8-bit in the system code page (GBK) and NUL-terminated inside their field.
//
// Readers never cast a section to a struct: they read fields with the accessors at the end of this
// header, which check the offset against the span they are given.

#include "base/bytes/Codec.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace QwInfoLayout {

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

// Size of one section (of one record for the element and group sections); 0 for an unknown type.
constexpr std::size_t SectionSize(int type)
{
    switch (type) {
    case kGeneral:
        return kGeneralSize;
    case kElement:
        return kElementSize;
    case kMeasure:
        return kMeasureSize;
    case kConfig:
        return kConfigSize;
    case kGroup:
        return kGroupSize;
    case kOther:
        return kOtherSize;
    case kFonts:
        return kFontsSize;
    case kNetwork:
        return kNetworkSize;
    case kRemote:
        return kRemoteSize;
    case kHardware:
        return kHardwareSize;
    default:
        return 0;
    }
}

// General record (type 1).
namespace General {
constexpr std::size_t kClientX = 0; // int32, window rectangle of the instrument screen
constexpr std::size_t kClientY = 4;
constexpr std::size_t kClientWidth = 8;
constexpr std::size_t kClientHeight = 12;
constexpr std::size_t kWindowHandle = 16; // uint32
constexpr std::size_t kChannel = 20;      // uint32, element count
constexpr std::size_t kElementRecords = 24;
constexpr std::size_t kGroupCount = 28;   // uint32, motor inputs (group records)
constexpr std::size_t kWiringGroups = 32; // uint32, the element count halved
constexpr std::size_t kFuncButtons = 36;  // uint32
} // namespace General

// Element record (type 2), one per element.
namespace Element {
constexpr std::size_t kCardKind = 0;           // int32, -1 = element not available
constexpr std::size_t kVoltageRange = 4;       // float, V
constexpr std::size_t kCurrentRange = 8;       // float, A
constexpr std::size_t kExtSensorRange = 12;    // float
constexpr std::size_t kMinVoltageRange = 16;   // float
constexpr std::size_t kMinCurrentRange = 20;   // float
constexpr std::size_t kMinExtSensorRange = 24; // float
constexpr std::size_t kVoltageAuto = 28;       // byte
constexpr std::size_t kCurrentAuto = 29;       // byte
constexpr std::size_t kExtSensor = 30;         // byte, non-zero: the external sensor input is in use
constexpr std::size_t kWiring = 32;            // int32, 0 1P2W, 1 1P3W, 2 3P3W, 3 3P4W, 4 3V3A
constexpr std::size_t kVoltageMode = 40;       // int32, 0 RMS, 1 MEAN, 2 DC, 3 RMEAN
constexpr std::size_t kCurrentMode = 44;       // int32
constexpr std::size_t kHarmonicGroup = 49;     // int8, written by the instrument only
constexpr std::size_t kSync = 50;              // bytes from here to kCurrentFreqFilter
constexpr std::size_t kTriggerMode = 51;
constexpr std::size_t kSamplingMode = 52;
constexpr std::size_t kVoltageLineFilter = 53;
constexpr std::size_t kCurrentLineFilter = 54;
constexpr std::size_t kVoltageFreqFilter = 55;
constexpr std::size_t kCurrentFreqFilter = 56;
constexpr std::size_t kVoltageScale = 64;           // double, vt
constexpr std::size_t kCurrentScale = 72;           // double, ct
constexpr std::size_t kPowerScale = 80;             // double, sf
constexpr std::size_t kExtSensorRatio = 88;         // double
constexpr std::size_t kVoltageFilter = 96;          // double, digital filter
constexpr std::size_t kCurrentFilter = 104;         // double
constexpr std::size_t kEffectiveVoltageRange = 152; // double, derived
constexpr std::size_t kEffectiveCurrentRange = 160; // double, derived
constexpr std::size_t kVoltageScaleOn = 176;        // byte
constexpr std::size_t kCurrentScaleOn = 177;        // byte
} // namespace Element

// Measurement record (type 3).
namespace Measure {
constexpr std::size_t kInterval = 0;      // uint32, update interval in ms
constexpr std::size_t kIndependent = 4;   // uint32, non-zero: elements may be grouped across card kinds
constexpr std::size_t kHold = 9;          // byte
constexpr std::size_t kModeCode = 10;     // byte, measurement-mode code
constexpr std::size_t kKeepModeCode = 11; // byte, non-zero: an interval change keeps the mode code
constexpr std::size_t kFftPoints = 20;    // uint32
constexpr std::size_t kFftRate = 24;      // uint32, samples per second
} // namespace Measure

// Configuration block (type 4).
namespace Config {
constexpr std::size_t kDeltaWiring = 50;   // + wiring group, byte
constexpr std::size_t kHarmonicGroup = 76; // + 12 x harmonic group
constexpr std::size_t kHarmonicGroupSize = 12;
constexpr std::size_t kHarmonicPllSource = 0;  // within a harmonic group entry, byte
constexpr std::size_t kHarmonicMinOrder = 1;   // int8
constexpr std::size_t kHarmonicMaxOrder = 4;   // int32
constexpr std::size_t kHarmonicThdFormula = 8; // byte
constexpr std::size_t kUserFunction = 100;     // + 87 x function (0 to 19)
constexpr std::size_t kUserFunctionSize = 87;
constexpr std::size_t kUserFunctionCount = 20;
constexpr std::size_t kCommonHarmonic = 1840;
constexpr std::size_t kDeltaMode = 1850; // + wiring group, byte
} // namespace Config

// Group (motor) record (type 5), one per motor input.
namespace Group {
constexpr std::size_t kState = 0;          // int32, -1 = absent
constexpr std::size_t kSpeedScaling = 8;   // double
constexpr std::size_t kTorqueScaling = 16; // double
constexpr std::size_t kPmScaling = 24;     // double
constexpr std::size_t kSpeedSense = 32;    // byte, 0 analog, 1 pulse
constexpr std::size_t kTorqueSense = 33;
constexpr std::size_t kSpeedAutoRange = 34;
constexpr std::size_t kTorqueAutoRange = 35;
constexpr std::size_t kSpeedRange = 36;      // float
constexpr std::size_t kTorqueRange = 40;     // float
constexpr std::size_t kSpeedLineFilter = 44; // byte
constexpr std::size_t kTorqueLineFilter = 45;
constexpr std::size_t kSyncSource = 46;
constexpr std::size_t kSpeedPulseUpper = 48;      // double
constexpr std::size_t kTorquePulseUpper = 56;     // double
constexpr std::size_t kSpeedPulseLower = 64;      // double
constexpr std::size_t kTorquePulseLower = 72;     // double
constexpr std::size_t kTorqueRateFreqUpper = 80;  // int32
constexpr std::size_t kTorqueRateFreqLower = 84;  // int32
constexpr std::size_t kTorquePulseRateUpper = 88; // double
constexpr std::size_t kTorquePulseRateLower = 96; // double
constexpr std::size_t kPulseN = 104;              // int32, pulses per revolution
constexpr std::size_t kPole = 108;                // int32
constexpr std::size_t kSource = 112;              // byte
constexpr std::size_t kSpeedAb = 120;             // two doubles
constexpr std::size_t kTorqueAb = 136;
constexpr std::size_t kSpeedX1Y1 = 152;
constexpr std::size_t kSpeedX2Y2 = 168;
constexpr std::size_t kTorqueX1Y1 = 184;
constexpr std::size_t kTorqueX2Y2 = 200;
constexpr std::size_t kInputElement = 216; // int32
constexpr std::size_t kSpeedUnit = 224;    // text[10]
constexpr std::size_t kTorqueUnit = 234;   // text[10]
constexpr std::size_t kPmUnit = 244;       // text[10]
constexpr std::size_t kUnitSize = 10;
} // namespace Group

// Other settings (type 6).
namespace Other {
constexpr std::size_t kKeyLock = 0;
constexpr std::size_t kShiftLock = 1;
constexpr std::size_t kKeyVoice = 2;
constexpr std::size_t kBrightness = 3;
constexpr std::size_t kContrast = 4;
constexpr std::size_t kColor = 5;
constexpr std::size_t kVgaEnable = 6;
constexpr std::size_t kResolution = 7;
constexpr std::size_t kMainboardFanSpeed = 8;
constexpr std::size_t kLanguage = 12; // int32
constexpr std::size_t kCardFanSpeed = 16;
constexpr std::size_t kTouchScreen = 17;
} // namespace Other

// Font settings (type 7): four entries (mode text, update text, dialog, function buttons).
namespace Fonts {
constexpr std::size_t kCount = 4;
constexpr std::size_t kEntrySize = 28;
constexpr std::size_t kName = 0; // text[20]
constexpr std::size_t kNameSize = 20;
constexpr std::size_t kSize = 20;   // int32
constexpr std::size_t kWeight = 24; // int32
} // namespace Fonts

// Network settings (type 8): five IPv4 addresses, one byte per dotted part in reading order.
namespace Network {
constexpr std::size_t kAddress = 0;
constexpr std::size_t kMask = 4;
constexpr std::size_t kGateway = 8;
constexpr std::size_t kDns1 = 12;
constexpr std::size_t kDns2 = 16;
} // namespace Network

// Remote-interface settings (type 9). The password stays in the record because the instrument's blob
// and record files carry it there; code that shows, logs or exports settings never reads kUserPassword.
namespace Remote {
constexpr std::size_t kDeviceType = 0; // byte
constexpr std::size_t kGpibAddress = 1;
constexpr std::size_t kUserName = 2;      // text[16]
constexpr std::size_t kUserPassword = 18; // text[16]
constexpr std::size_t kCredentialSize = 16;
constexpr std::size_t kComPort = 36;  // int32
constexpr std::size_t kBaudRate = 40; // int32
constexpr std::size_t kByteSize = 44;
constexpr std::size_t kParity = 45;   // Windows codes: 0 none
constexpr std::size_t kStopBits = 46; // Windows codes: 0 one, 1 one and a half, 2 two
} // namespace Remote

// Hardware identity (type 10).
namespace Hardware {
constexpr std::size_t kDeviceName = 0; // text[20]
constexpr std::size_t kDeviceNameSize = 20;
constexpr std::size_t kFuncOptions = 20;   // text[100]
constexpr std::size_t kInterOptions = 120; // text[100]
constexpr std::size_t kOptionsSize = 100;
constexpr std::size_t kCardExist = 220; // one byte per element, 1 = card present
constexpr std::size_t kCardExistCount = kHardwareSize - kCardExist;
} // namespace Hardware

// ---- Field accessors over the record codec of the base library. A read outside the span gives 0 (an
// empty text); a write outside it is dropped.

template <typename T> inline T Read(std::span<const std::uint8_t> s, std::size_t offset)
{
    return bytes::readAt<T>(s, offset).value_or(T{});
}

template <typename T> inline void Write(std::span<std::uint8_t> s, std::size_t offset, T v)
{
    bytes::writeAt<T>(s, offset, v);
}

inline std::uint8_t ReadU8(std::span<const std::uint8_t> s, std::size_t o)
{
    return Read<std::uint8_t>(s, o);
}
inline std::int32_t ReadI32(std::span<const std::uint8_t> s, std::size_t o)
{
    return Read<std::int32_t>(s, o);
}
inline std::uint32_t ReadU32(std::span<const std::uint8_t> s, std::size_t o)
{
    return Read<std::uint32_t>(s, o);
}
inline float ReadFloat(std::span<const std::uint8_t> s, std::size_t o)
{
    return Read<float>(s, o);
}
inline double ReadDouble(std::span<const std::uint8_t> s, std::size_t o)
{
    return Read<double>(s, o);
}

// The 8-bit text of a field of fieldSize bytes, up to its first NUL (the whole field when it has none).
inline std::string_view ReadText(std::span<const std::uint8_t> s, std::size_t offset, std::size_t fieldSize)
{
    if (offset > s.size() || fieldSize > s.size() - offset)
        return {};
    const char* p = reinterpret_cast<const char*>(s.data() + offset);
    std::size_t n = 0;
    while (n < fieldSize && p[n] != '\0')
        ++n;
    return {p, n};
}

// Writes text into a field of fieldSize bytes: cut to fieldSize - 1 bytes, the rest of the field zeroed,
// so that the field always ends in a NUL.
inline void WriteText(std::span<std::uint8_t> s, std::size_t offset, std::size_t fieldSize,
                      std::string_view text)
{
    if (fieldSize == 0 || offset > s.size() || fieldSize > s.size() - offset)
        return;
    std::uint8_t* p = s.data() + offset;
    std::memset(p, 0, fieldSize);
    std::memcpy(p, text.data(), text.size() < fieldSize ? text.size() : fieldSize - 1);
}

} // namespace QwInfoLayout
