/*
 * Turns one item of a frame into display text: value, caption, unit and a status. The public
 * functions differ in which texts they ask for and all go through ItemText, where a null pointer
 * skips an output. ItemText first normalises the item record, then takes caption and unit from the
 * catalogue row and lets the device configuration replace them. Next it finds the value as a
 * setting text, a duration or a measured number, and formats it. Caption suffixes and the unit
 * prefix are added last, because the steps before may replace or clear the texts they are joined
 * to.
 */
#include "data/Qw75ItemText.h"

#include "base/TextConvert.h"
#include "base/catalogue/ValueText.h"
#include "data/detail/QwInfoFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace data {

namespace {

namespace layout = device::layout;

// Views: assigned to every cell's text, so their lengths are known without counting.
constexpr std::wstring_view kNoData = L"------";
constexpr std::wstring_view kTooLarge = L"-OF-";
constexpr std::wstring_view kError = L"Error";

// snprintf of numbers and of our own ASCII formats gives ASCII: widening byte by byte is exact.
std::wstring Widen(const char* text)
{
    std::wstring out;
    for (const char* p = text; *p != '\0'; ++p)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return out;
}

// Assigns a catalogue text of a few characters (a unit), counted in place: a library call to count and
// another to search would cost more than the text itself, once in every cell of a report.
void AssignShortText(std::wstring& out, const wchar_t* text)
{
    size_t n = 0;
    while (text[n] != L'\0')
        ++n;
    out.assign(text, n);
}

// An 8-bit text of a device-information record, in the system code page.
std::wstring Text8(IQwInfo::Bytes record, size_t offset, size_t size)
{
    // NUL-terminated inside its field; a field that runs past the record is cut at the record's end.
    std::string text;
    for (size_t k = 0; k < size && offset + k < record.size() && record[offset + k] != 0; ++k)
        text.push_back(static_cast<char>(record[offset + k]));
    return MBCS2Unicode(text.c_str());
}

// Even codes are voltages and odd ones currents, two per element: 0 gives U1, 1 gives I1 and 13
// gives I7. Codes 14 to 254 give an empty text.
std::wstring PllSourceName(uint8_t s)
{
    if (s == 255)
        return L"ExtClk";
    if (s > 13)
        return L"";
    return std::wstring(1, s % 2 == 0 ? L'U' : L'I') + std::to_wstring(s / 2 + 1);
}

// Class 3: scaled into (0.001, 1000] by up to three steps of 1000 either way.
bool FormatSI(double value, std::wstring& prefix, std::wstring& text)
{
    static const wchar_t* const kPrefixes[] = {L"μ", L"μ", L"m", L"", L"k", L"M", L"G"};
    // 2500000 takes two steps down to 2.5 and becomes "2.5000" with prefix M; 0.0005 takes one
    // step up to 0.5 and becomes "0.5000" with prefix m. Exactly 1000 is not scaled.
    double a = std::fabs(value);
    int steps = 0;
    while (a > 1000) {
        // Still above 1000 after three steps means a magnitude above about 1e12, which has no
        // prefix left.
        if (steps == 3) {
            text = kTooLarge;
            prefix.clear();
            return false;
        }
        a /= 1000;
        ++steps;
    }
    while (a < 0.001 && steps > -3) {
        a *= 1000;
        --steps;
    }
    // What three steps up cannot bring to 0.001 is shown as zero.
    if (a < 0.001)
        a = 0;
    prefix = kPrefixes[steps + 3];
    char buffer[64];
    // signbit also sees the sign of -0.0, so a negative value that was forced to zero still prints
    // as "-0.0000".
    std::snprintf(buffer, sizeof buffer, "%.4lf", std::signbit(value) ? -a : a);
    text = Widen(buffer);
    return true;
}

// The range that picks the class of a range-driven function: the voltage, current or power range of the
// element or group; 0 when nothing is known.
double RangeFor(int32_t formatKind, const Qw75UpdateData& update, const Qw75ItemRecord& item,
                const IQwInfo& info)
{
    double range = 0;
    if (formatKind == kQw75FormatVoltageRange)
        GetQw75VoltageRange(update, item, item.index, info, range);
    else if (formatKind == kQw75FormatCurrentRange)
        GetQw75CurrentRange(update, item, item.index, info, range);
    else
        GetQw75PowerRange(update, item, item.index, info, range);
    return range;
}

// The functions for which ItemText lets the element's current range decide whether the last digit
// is dropped.
bool IsCurrentFunction(int32_t id)
{
    return id == 2 || id == 4 || id == 6 || id == 8 || id == 15;
}

} // namespace

// Element indexes are zero-based and shown one-based, so index 2 gives "3". An index in none of
// the ranges gives an empty text, which ItemText takes as no suffix.
std::wstring GetQw75IndexText(int32_t index, const Qw75IndexRanges& ranges)
{
    char buffer[64];
    if (ranges.IsElement(index)) {
        std::snprintf(buffer, sizeof buffer, "%d", index + 1);
        return Widen(buffer);
    }
    if (ranges.IsGroup(index))
        return std::wstring(L"∑") + static_cast<wchar_t>(L'A' + ranges.GroupNumber(index));
    if (ranges.IsPhase(index)) {
        // Each group has three consecutive phase indexes: j = 4 is group 4 / 3 = 1 and phase 4 % 3
        // = 1, shown as "∑BPhaseB".
        const int32_t j = index - ranges.PhaseBase();
        return std::wstring(L"∑") + static_cast<wchar_t>(L'A' + j / 3) + L"Phase" +
               static_cast<wchar_t>(L'A' + j % 3);
    }
    return L"";
}

// Order -1 stands for the total, and ItemText also sets it for functions without orders.
std::wstring GetQw75OrderText(int32_t order)
{
    if (order == -1)
        return L"(Tot)";
    if (order == 0)
        return L"(dc)";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "(%d)", order);
    return Widen(buffer);
}

// The range-driven classes must be resolved to a concrete class before the call; any class not
// listed here ends as "-OF-" and false. On false the text is already filled in, and the caller has
// only to choose the status.
bool FormatQw75Number(int32_t formatClass, double value, std::wstring& prefix, std::wstring& text)
{
    switch (formatClass) {
    case kQw75Format3Dec:
    case kQw75Format4Dec:
    case kQw75Format5Dec:
    case kQw75FormatPlain4Dec:
        // The fixed digit count of the suite: 7 characters for a positive value, 8 with the sign.
        return catalogue::FormatNumber(static_cast<DATA_FORMAT>(formatClass), value, prefix, text);
    case kQw75FormatSI:
        return FormatSI(value, prefix, text);
    default:
        text = kTooLarge;
        prefix.clear();
        return false;
    }
}

namespace {

// The item text with or without its caption (the report filters show no caption, and making it is most of
// a cell's cost) and unit (a report takes the units from its first frame alone); measured receives the
// value a shown number was made from, in the item's unit.
Qw75ValueStatus ItemText(const Qw75FrameContext& frame, const Qw75UpdateData& update,
                         const Qw75ItemRecord& original, std::wstring& value, std::wstring* caption,
                         std::wstring* unit, std::optional<double>* measured)
{
    const IQwInfo* info = frame.info;
    // The outputs get their no-data texts first, so that the return without device information
    // leaves none of the previous cell's text in reused strings.
    value = kNoData;
    if (caption)
        *caption = kNoData;
    if (unit)
        unit->clear();
    if (info == nullptr)
        return kQw75NoData;

    // A copy, because order and index may be overwritten below while the caller can go on using
    // its record for the next item.
    Qw75ItemRecord item = original;
    const int32_t id = item.function;
    const Qw75FunctionRow* row = FindQw75Function(id);
    std::wstring prefix;
    if (row == nullptr || row->hasOrder == 0)
        item.order = -1;
    // A function outside the index groups loses its index, so no element is looked up for it;
    // motor functions keep theirs to find their channel.
    if ((row == nullptr || row->group == kQw75IndexNone) && !IsQw75MotorFunction(id))
        item.index = -1;
    const Qw75IndexRanges& r = item.ranges;

    // Kept apart from the caption until the end: the cases below can replace the caption or clear
    // the index text without having to undo a suffix.
    std::wstring indexText, orderText;
    if (caption) {
        indexText = GetQw75IndexText(item.index, r);
        orderText = GetQw75OrderText(item.order);
        *caption = row ? row->name : L"";
    }
    if (row && unit)
        AssignShortText(*unit, row->unit);

    // Without a configuration block all the replacements below are skipped and the catalogue's
    // caption and unit stand.
    const IQwInfo::Bytes config = frame.config;
    const IQwInfo::Bytes element = frame.ElementInfo(item.index);
    if (!config.empty()) {
        if (id == 0) {
            // The no-data caption also keeps the suffix steps at the end from adding anything.
            if (caption)
                *caption = kNoData;
            if (unit)
                unit->clear();
        } else if (id == 23 || id == 24) {
            if (caption)
                *caption = id == 23 ? L"fU" : L"fI";
        } else if (id == 66 || id == 67 || (id >= 113 && id <= 115)) {
            // For these functions only a wiring group is named in the caption; an element or phase
            // index adds no suffix.
            if (!r.IsGroup(item.index))
                indexText.clear();
        } else if (id >= 68 && id <= 72) {
            // The caption built here names its two channels itself, so the index suffix would be
            // superfluous.
            indexText.clear();
            const int32_t g = r.GroupNumber(item.index);
            // A non-zero keepPhaseNames leaves the catalogue's name, as does an index that is no
            // group or has no entry in update.groups.
            if (caption && update.keepPhaseNames == 0 && r.IsGroup(item.index) && g >= 0 &&
                static_cast<size_t>(g) < update.groups.size()) {
                const Qw75Group& group = update.groups[static_cast<size_t>(g)];
                // first and last are zero-based elements. For a group with first 0 and last 2, ids
                // 68 to 72 give φU1-U2, φU1-U3, φU1-I1, φU1-I2 and φU1-I3.
                const bool three = group.last == group.first + 2;
                char buffer[64];
                const char* format = id == 68 || id == 69 ? "φU%d-U%d" : "φU%d-I%d";
                int second = group.first + 2;
                if (id == 69 || id == 72)
                    second = group.last + 1;
                else if (id == 70)
                    second = group.first + 1;
                // Ids 69 and 72 refer to the group's third element, so in a group that does not
                // span three they keep the catalogue's name.
                if ((id != 69 && id != 72) || three) {
                    std::snprintf(buffer, sizeof buffer, format, group.first + 1, second);
                    *caption = UTF8ToUnicode(buffer);
                }
            }
        } else if (unit && (id == 73 || id == 74 || id == 77)) {
            // The unit text is a setting of the device, read from a 10-byte field; without a
            // record the catalogue's unit stays.
            const IQwInfo::Bytes motor = info->GetGroupInfo(item.index);
            if (!motor.empty()) {
                const auto field = id == 73   ? layout::group::kSpeedUnit
                                   : id == 74 ? layout::group::kTorqueUnit
                                              : layout::group::kPmUnit;
                *unit = Text8(motor, field.offset, 10);
            }
        } else if (id >= 78 && id <= 97) {
            // Id 78 is user function 0, so id 80 is number 2. In its block, byte 0 tells whether
            // the unit applies, the unit fills the 10 bytes from 1, and the name runs from 11 to
            // the end of the block. An empty name leaves the catalogue's.
            const size_t at = detail::UserFunctionAt(static_cast<uint32_t>(id - 78));
            if (unit && records::get(config, records::Scalar<uint8_t>{static_cast<uint32_t>(at)}) != 0)
                *unit = Text8(config, at + 1, 10);
            if (caption) {
                std::wstring name = Text8(config, at + 11, layout::config::kUserFunctionSize - 11);
                if (!name.empty())
                    *caption = std::move(name);
            }
        }
    }

    // Setting texts leave this status as it is, so for them kQw75Value comes back even when the
    // text is "------".
    Qw75ValueStatus status = kQw75Value;
    const uint8_t harmonicMode = frame.harmonicMode;
    const int harmonicGroup = element.empty() ? 0 : records::get(element, layout::element::kHarmonicGroup);
    // The clamp only keeps the conversion to unsigned in range; both uses below first require
    // harmonicGroup to be at least 0.
    const uint32_t group = static_cast<uint32_t>(harmonicGroup < 0 ? 0 : harmonicGroup);
    bool settingText = false;
    if (id == 103) {
        // The PLL source of the element's harmonic group.
        value = kNoData;
        if (!config.empty() && detail::IsInstalled(element) && harmonicMode == 2 && harmonicGroup >= 0)
            value = PllSourceName(records::get(config, layout::config::HarmonicPllSource(group)));
        settingText = true;
    } else if (id == 154 && !config.empty()) {
        // The THD formula in use.
        std::optional<uint8_t> formula;
        // Mode 2 has a formula per harmonic group and mode 0 one common formula. In another mode,
        // or for an element not installed, formula stays empty and the text stays "------".
        if (harmonicMode == 2 && detail::IsInstalled(element) && harmonicGroup >= 0)
            formula = records::get(config, layout::config::HarmonicThdFormula(group));
        else if (harmonicMode == 0)
            formula = records::get(config, detail::kCommonThdFormula);
        if (formula)
            value = *formula == 0 ? L"1/Total" : *formula == 1 ? L"1/Fundamental" : L"GBT12668.2";
        settingText = true;
    }

    const CQwDataStatus* statusData = frame.status;
    const bool isElement = r.IsElement(item.index) && item.index >= 0;
    if (settingText) {
        // a setting text: no data-valid test, no number
    } else if (isElement && statusData != nullptr &&
               bytes::readAt<uint8_t>(statusData->GetElementStatus(static_cast<uint32_t>(item.index)), 14) ==
                   std::optional<uint8_t>(0)) {
        // Reached only when the status byte was read and is 0. A status block too short for it
        // compares as an empty optional and goes on to the normal value path.
        status = kQw75NoData;
        value = kNoData;
    } else {
        // Becomes true only when real digits are shown; clearing the unit and dropping the last
        // digit both depend on it.
        bool number = false;
        if (id == 49) {
            const CQwNormalData* normal = frame.normal;
            const bytes::Bytes b3 = normal && isElement
                                        ? normal->GetElementValues(static_cast<uint32_t>(item.index))
                                        : bytes::Bytes{};
            if (!isElement) {
                value.clear();
                status = kQw75NoKind;
            } else if (!b3.empty() && bytes::readAt<int32_t>(b3, 208).value_or(0) != 0) {
                // A count of seconds shown as hours, minutes and seconds: 3725 gives "1:02:05".
                // The hours are not wrapped at 24.
                const uint64_t t = bytes::readAt<uint64_t>(b3, 216).value_or(0);
                char buffer[96];
                std::snprintf(
                    buffer, sizeof buffer, "%llu:%02llu:%02llu", static_cast<unsigned long long>(t / 3600),
                    static_cast<unsigned long long>(t / 60 % 60), static_cast<unsigned long long>(t % 60));
                value = Widen(buffer);
                status = kQw75Value;
                number = true;
            } else {
                value = kNoData;
                status = kQw75NoData;
            }
        } else {
            const Qw75ItemValue v = GetQw75ItemValue(item, frame, update);
            // This is the value before low-signal zeroing and scaling, copied whatever the status
            // is, so a caller must not take its presence as proof that digits are shown. It stays
            // empty for setting texts, for id 49 and for an element without valid data.
            if (measured)
                *measured = v.value;
            status = v.status;
            switch (v.status) {
            case kQw75NoKind:
                value.clear();
                break;
            case kQw75NoData:
                value = kNoData;
                break;
            case kQw75TooLarge:
                value = kTooLarge;
                break;
            case kQw75Error:
                value = kError;
                break;
            case kQw75Value:
            case kQw75LowSignal:
            case kQw75OverRange: {
                const bool over = v.status == kQw75OverRange;
                // The marks are numbers with a special meaning and must be caught before
                // formatting, which would treat them as measurements. An over-range status
                // outlives them; otherwise the status becomes kQw75Error.
                if (catalogue::IsNoDataMark(v.value)) {
                    value = kNoData;
                    status = over ? kQw75OverRange : kQw75Error;
                    break;
                }
                if (catalogue::IsErrorMark(v.value)) {
                    value = kError;
                    status = over ? kQw75OverRange : kQw75Error;
                    break;
                }
                double x = v.value;
                // A low signal shows as zero, and a negative one becomes -0.0 to carry its sign
                // into the formatter.
                if (v.status == kQw75LowSignal)
                    x = x > 0 ? 0.0 : -0.0;
                int32_t formatClass = row ? row->format : kQw75Format5Dec;
                if (formatClass == kQw75FormatVoltageRange || formatClass == kQw75FormatCurrentRange ||
                    formatClass == kQw75FormatPowerRange) {
                    // The range picks a concrete class, since FormatQw75Number rejects the range
                    // classes. Deciding by the range rather than the value keeps the format steady
                    // while the value moves.
                    auto kind = static_cast<DATA_FORMAT>(formatClass);
                    catalogue::ApplyRangeFormat(RangeFor(formatClass, update, item, *info), kind, prefix, x);
                    formatClass = kind;
                }
                if (FormatQw75Number(formatClass, x, prefix, value)) {
                    number = true;
                    status = over ? kQw75OverRange : kQw75Value;
                } else {
                    // The formatter has already written its own text; a value that was also over
                    // range is reported as kQw75Error instead of kQw75TooLarge.
                    status = over ? kQw75Error : kQw75TooLarge;
                }
                break;
            }
            }
        }
        if (unit && !number && update.clearUnitOnNoValue != 0)
            unit->clear();
        // The digit is cut, not rounded: "1.2346" becomes "1.234". A text without a decimal point
        // is left alone, because cutting it would change the value's magnitude. Digit mode 2 keeps
        // all digits.
        if (number && id != 49 && frame.digitMode != 2 &&
            std::find(value.begin(), value.end(), L'.') != value.end()) {
            // The last digit is dropped, except for currents on a range below 0.1 A.
            bool trim = true;
            if (IsCurrentFunction(id)) {
                const double range = records::get(element, layout::element::kCurrentRange);
                // The tolerance makes a stored range a hair under 0.1 count as 0.1: such a range
                // loses the digit, while 0.05 keeps it.
                trim = range > 0.1 || std::fabs(range - 0.1) <= 1e-6;
            }
            if (trim)
                value.pop_back();
        }
        // Comes after formatting so that it overrides whatever was found, in the texts only:
        // status and measured value stay. The prefix must go too, or it would be put before the
        // unit below. Setting texts do not pass through here.
        if (update.dataValid == 0) {
            value = id == 0 ? std::wstring_view() : kNoData;
            prefix.clear();
            if (unit && update.clearUnitOnNoValue != 0)
                unit->clear();
        }
    }

    // Index comes before order, so element index 0 with order 5 appends "1(5)". An empty or
    // no-data caption gets neither.
    if (caption && !caption->empty() && *caption != kNoData && row != nullptr &&
        row->group != kQw75IndexNone && !indexText.empty() && id != 103 && id != 104 && id != 154) {
        *caption += indexText;
    }
    if (caption && !caption->empty() && *caption != kNoData && row != nullptr && row->hasOrder != 0 &&
        !orderText.empty())
        *caption += orderText;
    // Done last because the unit may have come from the device's settings or been cleared; prefix
    // k and unit W give "kW".
    if (unit && !prefix.empty())
        unit->insert(0, prefix);
    return status;
}

} // namespace

Qw75ValueStatus GetQw75ItemText(const CQwDataContainer& container, const IQwInfo* info,
                                const Qw75UpdateData& update, const Qw75ItemRecord& item, std::wstring& value,
                                std::wstring& caption, std::wstring& unit)
{
    return ItemText(MakeQw75FrameContext(container, info), update, item, value, &caption, &unit, nullptr);
}

// Builds the frame context anew on each call. For many items of one frame, make the context once
// and call the overload that takes it.
Qw75ValueStatus GetQw75ItemValueText(const CQwDataContainer& container, const IQwInfo* info,
                                     const Qw75UpdateData& update, const Qw75ItemRecord& item,
                                     std::wstring& value, std::wstring& unit, std::optional<double>& number)
{
    return GetQw75ItemValueText(MakeQw75FrameContext(container, info), update, item, value, unit, number);
}

Qw75ValueStatus GetQw75ItemValueText(const Qw75FrameContext& frame, const Qw75UpdateData& update,
                                     const Qw75ItemRecord& item, std::wstring& value, std::wstring& unit,
                                     std::optional<double>& number)
{
    // Cleared here because ItemText leaves it untouched on several paths, and a number from the
    // previous cell would otherwise remain.
    number.reset();
    return ItemText(frame, update, item, value, nullptr, &unit, &number);
}

Qw75ValueStatus GetQw75ItemValueText(const Qw75FrameContext& frame, const Qw75UpdateData& update,
                                     const Qw75ItemRecord& item, std::wstring& value,
                                     std::optional<double>& number)
{
    number.reset();
    // Without a unit pointer the unit texts of motors and user functions are not read either; the
    // value text is the same as with one.
    return ItemText(frame, update, item, value, nullptr, nullptr, &number);
}

} // namespace data
