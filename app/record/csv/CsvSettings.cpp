/*
 * Collects the settings of an instrument CSV header into a CsvSettings and then merges them with a
 * device's QwInfo into a new one. The apply functions share that CsvSettings: three of them
 * resolve a setting name to a code, convert the values that came with it and store them, while a
 * fourth fills the slot of one numbered user function. BuildCsvQwInfo belongs after them, because
 * it lays out its block by the element count they gathered and overwrites the device's entries
 * with their lists.
 */
#include "app/record/csv/CsvSettings.h"

#include "base/NameTables.h"
#include "base/bytes/Codec.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace record {

namespace {

using Utility::GetNameTables;
using Utility::IsSwitchOn;
using Utility::WordCode;

// The code of a word in one of the word lists of the name table.
uint8_t Code(const std::vector<std::string>& list, std::string_view word)
{
    return static_cast<uint8_t>(WordCode(list, word));
}

// A word that IsSwitchOn does not accept counts as off; no error is reported.
uint8_t Switch(std::string_view word)
{
    return IsSwitchOn(word) ? 1 : 0;
}

// Keeps the order of the words: entry k of the result becomes the entry of element k when
// BuildCsvQwInfo fills its arrays.
std::vector<uint8_t> Positions(const std::vector<std::string>& words, auto&& position)
{
    std::vector<uint8_t> out;
    out.reserve(words.size());
    for (const auto& w : words)
        out.push_back(position(w));
    return out;
}

std::vector<uint8_t> Codes(const std::vector<std::string>& words, const std::vector<std::string>& list)
{
    return Positions(words, [&](const std::string& w) { return Code(list, w); });
}

// The switch list that a setting name fills, or null.
std::vector<uint8_t>* SwitchList(CsvSettings& s, int setting)
{
    // The pointer leads into s itself, so the caller's assignment replaces that list in place.
    switch (setting) {
    case Utility::kCsvVoltageAutoRange:
        return &s.voltageAutoRange;
    case Utility::kCsvCurrentAutoRange:
        return &s.currentAutoRange;
    case Utility::kCsvULinerFilter:
        return &s.voltageLineFilters;
    case Utility::kCsvILinerFilter:
        return &s.currentLineFilters;
    case Utility::kCsvUFrequencyFilter:
        return &s.voltageFreqFilters;
    case Utility::kCsvIFrequencyFilter:
        return &s.currentFreqFilters;
    case Utility::kCsvWiringCompensation:
        return &s.wiringCompensation;
    default:
        return nullptr;
    }
}

} // namespace

void ApplyCsvUnitSetting(CsvSettings& s, const std::vector<CsvQuantity>& values, std::string_view name)
{
    // A name without values leaves the earlier setting as it was.
    if (values.empty())
        return;
    const Utility::NameTables& t = GetNameTables();
    const int setting = Utility::CsvSettingCode(name);
    if (setting == Utility::kCsvUpdateRate) {
        // The rate is kept in milliseconds: 0.5 with unit "s" becomes 500, and a value with
        // another unit is taken as it stands.
        const double v = values.front().unit == "s" ? values.front().value * 1000.0 : values.front().value;
        // The range is tested before the cast because converting a double that does not fit
        // uint32_t is undefined. NaN fails both comparisons and gives 0 too.
        s.updateRate = v >= 0 && v < 4294967296.0 ? static_cast<uint32_t>(v) : 0;
    } else if (setting == Utility::kCsvVoltageRange || setting == Utility::kCsvCurrentRange) {
        const bool voltage = setting == Utility::kCsvVoltageRange;
        auto& list = voltage ? s.voltageRanges : s.currentRanges;
        const std::vector<std::string>& units = voltage ? t.voltageUnits : t.currentUnits;
        // A repeated range line replaces the earlier list instead of growing it.
        list.clear();
        // Each value is scaled by the factor of its own unit, so one line may mix units.
        for (const auto& q : values)
            list.push_back(static_cast<float>(q.value) *
                           static_cast<float>(Utility::UnitFactor(units, q.unit)));
    }
}

void ApplyCsvNumberSetting(CsvSettings& s, const std::vector<double>& numbers, std::string_view name)
{
    if (numbers.empty())
        return;
    switch (Utility::CsvSettingCode(name)) {
    case Utility::kCsvCrestFactor: {
        const double v = numbers.front();
        // The fraction is cut off, so 3.7 gives 3; a negative value, NaN or 256 and above gives 0.
        s.crestFactor = v >= 0 && v < 256 ? static_cast<uint8_t>(v) : 0;
        break;
    }
    case Utility::kCsvExtSensorRatio:
        s.extSensorRatios = numbers;
        break;
    case Utility::kCsvVtRatio:
        s.vtRatios = numbers;
        break;
    case Utility::kCsvCtRatio:
        s.ctRatios = numbers;
        break;
    default:
        break;
    }
}

void ApplyCsvTextSetting(CsvSettings& s, const std::vector<std::string>& words, std::string_view name)
{
    if (words.empty())
        return;
    const Utility::NameTables& t = GetNameTables();
    switch (const int setting = Utility::CsvSettingCode(name)) {
    case Utility::kCsvScaling:
        s.scalingOn = Switch(words.front());
        break;
    case Utility::kCsvEfficiencyCompensation:
        s.efficiencyCompensation = Switch(words.front());
        break;
    case Utility::kCsvElement:
        // The element count is the number of words; their content is not looked at.
        s.elementCount = static_cast<uint32_t>(words.size());
        break;
    case Utility::kCsvWiring:
        s.wiring = Codes(words, t.wiringModes);
        break;
    case Utility::kCsvVoltageMeasuringMode:
        s.voltageModes = Codes(words, t.measuringModes);
        break;
    case Utility::kCsvCurrentMeasuringMode:
        s.currentModes = Codes(words, t.measuringModes);
        break;
    case Utility::kCsvSyncSource:
        s.syncSource = Codes(words, t.syncSources);
        break;
    default:
        // The remaining names are the per-element switches; a name without a list is ignored.
        if (std::vector<uint8_t>* list = SwitchList(s, setting))
            *list = Positions(words, [](const std::string& w) { return Switch(w); });
        break;
    }
}

namespace {
// Whether text holds F, digits, one comma and On or Off somewhere.
bool HasFunctionSwitch(std::string_view text)
{
    // Tries every F in turn, since an earlier one may belong to other text: in "F,F3,On" the first
    // F has no digits and the second one matches.
    for (size_t at = text.find('F'); at != std::string_view::npos; at = text.find('F', at + 1)) {
        size_t p = at + 1;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9')
            ++p;
        if (p == at + 1 || p >= text.size() || text[p] != ',')
            continue;
        const std::string_view tail = text.substr(p + 1);
        if (tail.starts_with("On") || tail.starts_with("Off"))
            return true;
    }
    return false;
}
} // namespace

// Stores the switch, unit and expression of one user function. With function "F3,On" and rest
// ",W,F1+F2", slot 2 gets switch 1, unit "W" and expression "F1+F2".
void ApplyCsvFunctionSwitch(CsvSettings& s, std::string_view rest, std::string_view function)
{
    if (!HasFunctionSwitch(function))
        return;
    std::vector<std::string_view> pieces;
    size_t p = 0;
    while (true) {
        const size_t comma = function.find(',', p);
        pieces.push_back(
            function.substr(p, comma == std::string_view::npos ? std::string_view::npos : comma - p));
        if (comma == std::string_view::npos)
            break;
        p = comma + 1;
    }
    // Exactly one comma is accepted, and the first piece needs at least one character behind its
    // letter.
    if (pieces.size() != 2 || pieces[0].size() < 2)
        return;
    int n = 0;
    const std::string_view digits = pieces[0].substr(1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The end check refuses digits followed by other text, and the limits 1 to 20 keep the index
    // below within the twenty slots.
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > 20)
        return;
    const size_t k = static_cast<size_t>(n - 1);
    s.functionSwitches[k] = pieces[1] == "On" ? 1 : 0;
    // ",unit,expression": the unit between the first and the last comma, the expression after it, both
    // within the line (a carriage return ends them).
    const std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
    const size_t first = line.find(','), last = line.rfind(',');
    // Two different commas are needed; with fewer, the slot keeps its unit and expression while
    // its switch has already changed.
    if (first != std::string_view::npos && last != first) {
        s.functionUnits[k] = std::string(line.substr(first + 1, last - first - 1));
        s.functionExpressions[k] = std::string(line.substr(last + 1));
    }
}

// The position in the table is the value stored as meas_mode, so the order of the entries matters:
// 500 gives 3, 10 gives 9, and a rate not listed gives 12, one past the last position.
uint32_t CsvUpdateRatePosition(uint32_t milliseconds)
{
    constexpr uint32_t kRates[] = {50, 100, 250, 500, 1000, 2000, 5000, 10000, 20000, 10, 25, 200};
    for (uint32_t k = 0; k < std::size(kRates); ++k)
        if (kRates[k] == milliseconds)
            return k;
    return 12;
}

// Gives nothing without a device, with more elements than QwInfo::kMaxChannels, or when
// QwInfo::FromBytes refuses the block. It may also change s, by filling in a missing element
// count.
std::optional<QwInfo> BuildCsvQwInfo(CsvSettings& s, const QwInfo* device)
{
    if (!device)
        return std::nullopt;
    if (s.elementCount == 0)
        s.elementCount = device->channel();
    const uint32_t n = s.elementCount;
    if (n > QwInfo::kMaxChannels)
        return std::nullopt;
    // The device's fixed part, then every array packed behind it for n elements: the device's entries
    // (as many as both have, the rest 0) unless the file sets the array.
    const bytes::Bytes dev = device->bytes();
    const uint32_t devChannels = device->channel();
    // The zero fill supplies the entries the device lacks: with 6 elements and a 4-channel device,
    // the last two of each array stay 0.
    std::vector<uint8_t> block(CalcQwInfoSizeForChannels(n), 0);
    // The array offsets copied here describe the device's layout, so the loop below has to write
    // each one anew.
    std::memcpy(block.data(), dev.data(), qwinfo::kFixedSize);
    uint32_t at = qwinfo::kFixedSize;
    for (const auto& a : qwinfo::kPackedArrays) {
        const uint32_t from = bytes::Codec<uint32_t>::read(dev.data() + a.offset);
        // The 64-bit count keeps the bounds sum below from wrapping around.
        const uint64_t entries = std::min(n, devChannels);
        if (n == 0) {
            bytes::Codec<uint32_t>::write(block.data() + a.offset, 0u);
            continue;
        }
        // An array is copied only if the device has one and it lies whole within the device's
        // bytes; otherwise its entries stay 0.
        if (from != 0 && from + entries * a.element_size <= dev.size())
            std::memcpy(block.data() + at, dev.data() + from, entries * a.element_size);
        // The offset is written even when nothing was copied, so that the array has its place for
        // values from the file.
        bytes::Codec<uint32_t>::write(block.data() + a.offset, at);
        // With 4 elements of 4 bytes each, the next array starts 16 bytes further on.
        at += n * a.element_size;
    }
    // The count has to match the arrays just laid out, and it must be in place before FromBytes
    // reads the block.
    bytes::Codec<uint32_t>::write(block.data() + qwinfo::channel.offset, n);
    std::optional<QwInfo> info = QwInfo::FromBytes(block, device->strings());
    if (!info)
        return std::nullopt;
    // These single fields come from s whether or not the file set them; the arrays below fall back
    // to the device's entries instead.
    info->set(qwinfo::update_rate, s.updateRate);
    info->set(qwinfo::scaling_on, static_cast<int8_t>(s.scalingOn));
    info->set(qwinfo::crest_factor, static_cast<int8_t>(s.crestFactor));
    info->set(qwinfo::effiency_compensation, static_cast<int8_t>(s.efficiencyCompensation));
    info->set(qwinfo::meas_mode, static_cast<uint8_t>(CsvUpdateRatePosition(s.updateRate)));
    // An empty list keeps the device's entries. Any other list sets all n: with n = 4, the list 1,
    // 1 gives 1, 1, 0, 0, and surplus entries are dropped.
    auto fill = [&]<class T, class V>(qwinfo::PerElement<T> field, const std::vector<V>& list) {
        if (list.empty())
            return;
        for (uint32_t e = 0; e < n; ++e)
            info->set(field, e, e < list.size() ? static_cast<T>(list[e]) : T{});
    };
    fill(qwinfo::v_range, s.voltageRanges);
    fill(qwinfo::c_range, s.currentRanges);
    fill(qwinfo::v_auto_range, s.voltageAutoRange);
    fill(qwinfo::c_auto_range, s.currentAutoRange);
    fill(qwinfo::wiring, s.wiring);
    fill(qwinfo::wiring_compensation, s.wiringCompensation);
    fill(qwinfo::u_mode, s.voltageModes);
    fill(qwinfo::i_mode, s.currentModes);
    fill(qwinfo::sync, s.syncSource);
    fill(qwinfo::u_line_filter, s.voltageLineFilters);
    fill(qwinfo::i_line_filter, s.currentLineFilters);
    fill(qwinfo::u_freq_filter, s.voltageFreqFilters);
    fill(qwinfo::i_freq_filter, s.currentFreqFilters);
    fill(qwinfo::vt, s.vtRatios);
    fill(qwinfo::ct, s.ctRatios);
    fill(qwinfo::ext_ratio, s.extSensorRatios);
    // All twenty function slots are written, so a slot the file did not mention takes its content
    // from s, not from the device.
    for (uint32_t k = 0; k < 20; ++k) {
        info->set(qwinfo::user_define, k, static_cast<int8_t>(s.functionSwitches[k]));
        info->setText(qwinfo::user_def_unit, k, s.functionUnits[k]);
        info->setText(qwinfo::user_def_expression, k, s.functionExpressions[k]);
    }
    return info;
}

} // namespace record
