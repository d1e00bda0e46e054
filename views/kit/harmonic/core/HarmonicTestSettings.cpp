/*
 * Maps the settings structure to its fixed 608-byte block and back, and handles the model name and
 * the list of enabled units. Encode and Decode both run Walk, which pairs a member with its byte
 * offset and hands both to a callback that either writes or reads. A new field therefore goes into
 * Walk once, at an offset no other field covers. The model name is kept as UTF-16 in the block and
 * crosses to UTF-8 through wide strings.
 */
#include "views/kit/harmonic/core/HarmonicTestSettings.h"

#include "base/TextConvert.h"
#include "base/bytes/Codec.h"

namespace overtonia {
namespace {

namespace off = settings_offset;

// One walk over every field at its offset serves both directions, so the encoder and the decoder can never
// disagree on a place.
template <class Settings, class Field> void Walk(Settings& s, Field&& field)
{
    for (size_t i = 0; i < s.model.size(); ++i)
        field(off::model + 2 * i, s.model[i]);
    field(off::wiring, s.wiring);
    field(off::pllSource, s.pllSource);
    for (int i = 0; i < kMaxUnits; ++i)
        field(off::unitFlags + 4 * i, s.unitFlags[i]);
    field(off::crestFactor, s.crestFactor);
    field(off::iecEdition, s.iecEdition);
    field(76, s.reserved76);
    for (int i = 0; i < kMaxUnits; ++i) {
        auto& u = s.units[i];
        // Records are 64 bytes apart, so unit index 2 starts at 80 + 128 = 208 and its
        // currentRange lies at 216. That field is a double, which is why the next offset is 16 and
        // not 12. Seven records end at 528, where the standard's part begins.
        const size_t at = off::units + off::unitRecordSize * i;
        field(at + 0, u.voltageRange);
        field(at + 4, u.reserved4);
        field(at + 8, u.currentRange);
        field(at + 16, u.currentRangeIndex);
        field(at + 20, u.extSensor);
        field(at + 24, u.sensorRatio);
        field(at + 28, u.voltageFreqFilter);
        field(at + 32, u.currentFreqFilter);
        field(at + 36, u.voltageLineFilter);
        field(at + 40, u.currentLineFilter);
        field(at + 44, u.scaling);
        field(at + 48, u.vtRatio);
        field(at + 52, u.ctRatio);
        field(at + 56, u.scalingFactor);
        field(at + 60, u.reserved60);
    }
    auto& h = s.standard;
    field(off::standard, h.standard);
    field(off::equipmentClass, h.equipmentClass);
    field(off::powerLimit, h.powerLimit);
    field(off::powerRange, h.powerRange);
    field(off::classCMethod, h.classCMethod);
    field(off::useSetFundamental, h.useSetFundamental);
    for (int i = 0; i < kMaxUnits; ++i)
        field(off::setFundamental + 4 * i, h.setFundamental[i]);
    field(off::setPowerFactor, h.setPowerFactor);
    field(off::useSetRatedPower, h.useSetRatedPower);
    field(off::setRatedPower, h.setRatedPower);
    field(off::testTime, h.testTime);
    field(off::duration, h.durationMs);
    field(off::startTime, h.startTime);
}

} // namespace

std::array<uint8_t, kSettingsSize> HarmonicTestSettings::Encode() const
{
    std::array<uint8_t, kSettingsSize> out{};
    Walk(*this, [&](size_t at, const auto& v) { bytes::writeAt(bytes::MutableBytes(out), at, v); });
    return out;
}

std::optional<HarmonicTestSettings> HarmonicTestSettings::Decode(std::span<const uint8_t> block)
{
    if (block.size() < kSettingsSize)
        return std::nullopt;
    HarmonicTestSettings s;
    Walk(s, [&](size_t at, auto& v) {
        using T = std::remove_reference_t<decltype(v)>;
        // The width read follows the member's own type, so changing a type in the structure
        // changes the file layout. The size check above keeps the fields within the block, so each
        // read has a value.
        v = *bytes::readAt<T>(block, at);
    });
    return s;
}

std::string HarmonicTestSettings::ModelName() const
{
    std::wstring wide;
    for (size_t i = 0; i < model.size() && model[i] != 0; ++i) {
        char32_t c = model[i];
        // A high surrogate followed by a low one becomes a single code point, and the increment
        // skips the second half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone
        // surrogate passes on unchanged to the lenient conversion.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < model.size() && model[i + 1] >= 0xDC00 &&
            model[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (model[++i] - 0xDC00);
        wide += static_cast<wchar_t>(c);
    }
    return Utility::wstringToString(wide, Utility::lenientConversion);
}

void HarmonicTestSettings::SetModelName(const std::string& utf8)
{
    model.fill(0);
    size_t at = 0;
    for (wchar_t c : Utility::stringToWstring(utf8, Utility::lenientConversion)) {
        const auto code = static_cast<char32_t>(c);
        const size_t units = code >= 0x10000 ? 2 : 1;
        // The last element stays 0 as the terminator. With 14 elements used, a character that
        // needs two no longer fits, and the name ends there instead of keeping half a pair.
        if (at + units > model.size() - 1)
            break;
        if (units == 2) {
            model[at++] = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            model[at++] = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            model[at++] = static_cast<char16_t>(code);
        }
    }
}

int HarmonicTestSettings::EnabledUnitCount() const
{
    int n = 0;
    for (int f : unitFlags)
        n += f == 1;
    return n;
}

int HarmonicTestSettings::EnabledUnit(int k) const
{
    for (int i = 0; i < kMaxUnits; ++i) {
        // k counts down only at enabled units, because the flag is tested first. With units 1 and
        // 3 enabled and k = 1, unit 1 lowers k to 0 and unit 3 is returned.
        if (unitFlags[i] == 1 && k-- == 0)
            return i;
    }
    return -1;
}

} // namespace overtonia
