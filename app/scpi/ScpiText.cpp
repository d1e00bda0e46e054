/*
 * Translates between the analyser's texts and plain numbers in both directions, keeping no state
 * between calls. Named settings go through the keyword tables, while list replies are first cut by
 * SplitByChar and then read field by field. In the number lists an unreadable field still yields
 * an entry, so later values keep their positions. The wiring and join functions append to the
 * caller's text; the numeric-item and time formatters replace it.
 */
#include "app/scpi/ScpiText.h"

#include "app/scpi/ScpiArgTables.h"
#include "base/StringFunctions.h"
#include "base/records/MeasModes.h"

#include <cstdlib>
#include <optional>

namespace SCPI_COMM {

namespace {

// The equality pass runs first, so a complete keyword is not taken by another row that merely
// contains it.
int lookUp(std::span<const ScpiArgRow> rows, const std::string& text, int32_t& value)
{
    return RowsTextToEnum(rows, text, value, ScpiMatch::EqualThenContained);
}

} // namespace

std::string ElementNameText(int element, int channelCount)
{
    for (const ScpiArgRow& row : ElementNameRows(channelCount))
        if (row.value == element)
            return row.keyword;
    // Widened before the addition, so the largest int gives 2147483648 instead of overflowing.
    return std::to_string(static_cast<long long>(element) + 1);
}

std::string OrderText(int order)
{
    if (order == -1)
        return "TOTAL";
    if (order == 0)
        return "DC";
    return std::to_string(order);
}

int FormatNumericItem(int32_t function, int order, int element, int channelCount, std::string& text)
{
    std::string keyword;
    // Looked up before text is touched, so a function without an alias leaves the caller's text as
    // it was.
    if (ScpiEnumToText(tableid::Function, function, keyword) != 0)
        return 1;
    const std::string orderText = order > 0 ? std::to_string(order) : OrderText(order);
    // The element is written before the order, the reverse of the parameter order.
    text = StringFormatA("%s,%s,%s", keyword.c_str(), ElementNameText(element, channelCount).c_str(),
                         orderText.c_str());
    return 0;
}

int ParseNumericItem(const std::vector<std::string>& fields, int32_t& function, int32_t& element,
                     int32_t& order, int channelCount)
{
    if (fields.empty())
        return 1;
    int32_t value = 0;
    // An unknown function name becomes 0 without affecting the result, so a result of 0 does not
    // prove that the name was recognised.
    function = ScpiTextToEnum(fields[0], tableid::Function, value) == 0 ? value : 0;
    if (fields.size() < 2)
        return 1;
    int result = 0;
    if (lookUp(ElementNameRows(channelCount), fields[1], value) == 0) {
        element = value;
    } else {
        element = std::atoi(fields[1].c_str());
        result = 1;
    }
    if (fields.size() == 2)
        return result;
    if (lookUp(OrderNameRows(), fields[2], value) == 0) {
        order = value;
        return 0;
    }
    // A plain number such as "5" ends here with order 5 and result 1, so order is usable despite
    // the 1.
    order = std::atoi(fields[2].c_str());
    return 1;
}

int FormatWiringList(std::string& text, const int32_t* wirings, int elementCount)
{
    // How many elements each wiring covers, by wiring value.
    static constexpr int kSpan[] = {1, 2, 2, 3, 3};
    // Null wirings append nothing. With {3, 3, 3, 0} the first step writes "3P4W" and jumps to
    // index 3, the second writes "1P2W", giving "3P4W,1P2W".
    for (int e = 0; wirings && e < elementCount;) {
        const int32_t wiring = wirings[e];
        // This range check guards both the row index and kSpan below; the wiring value serves
        // directly as the row number, so the table must stay in value order.
        if (wiring < 0 || wiring > 4) {
            ++e;
            continue;
        }
        text += WiringNameRows()[static_cast<size_t>(wiring)].keyword;
        text += ',';
        e += kSpan[wiring];
    }
    if (text.size() > 1 && text.back() == ',')
        text.pop_back();
    return 0;
}

int ParseWiringList(const std::string& reply, std::vector<int32_t>& wirings)
{
    wirings.clear();
    std::vector<std::string> fields;
    SplitByChar(fields, reply, ',');
    for (const std::string& field : fields) {
        int32_t value = 0;
        if (lookUp(WiringNameRows(), field, value) != 0)
            continue;
        // The repeat counts must agree with kSpan in FormatWiringList, or a parsed list would not
        // format back to the same wirings. A count left at 0 inserts nothing.
        int times = 0;
        if (Utility::FindSubStrA("1P2W", field.c_str()))
            times = 1;
        else if (Utility::FindSubStrA("1P3W", field.c_str()) || Utility::FindSubStrA("3P3W", field.c_str()))
            times = 2;
        else if (Utility::FindSubStrA("3V3A", field.c_str()) || Utility::FindSubStrA("3P4W", field.c_str()))
            times = 3;
        wirings.insert(wirings.end(), static_cast<size_t>(times), value);
    }
    return 0;
}

int ParseOnOff(const std::string& reply, uint8_t& value)
{
    int32_t v = 0;
    if (lookUp(SwitchNameRows(), reply, v) != 0)
        return 1;
    value = static_cast<uint8_t>(v);
    return 0;
}

int FormatTimeText(uint32_t milliseconds, std::string& text)
{
    // The division drops the remainder: 1000 gives "1000ms", 1001 and 1999 both give "1s".
    text = milliseconds <= 1000 ? StringFormatA("%ums", milliseconds)
                                : StringFormatA("%us", milliseconds / 1000);
    return 0;
}

void SplitByChar(std::vector<std::string>& fields, const std::string& text, char separator)
{
    // Cleared before text is read, so text must not be an element of fields.
    fields.clear();
    StringSplitA(text, fields, std::string(1, separator));
}

void SplitFloatList(const std::string& reply, std::vector<float>& values)
{
    std::vector<std::string> fields;
    SplitByChar(fields, reply, ';');
    values.clear();
    // atof knows none of the instrument's dashed placeholders: "---OF-" reads as 0 here, unlike in
    // ParseNumberList.
    for (const std::string& field : fields)
        values.push_back(static_cast<float>(std::atof(Utility::trimA(field).c_str())));
}

int SplitDigitPrefix(const char* text, std::string& digits, std::string& rest)
{
    if (!text)
        return 1;
    const char* p = text;
    while (*p >= '0' && *p <= '9')
        ++p;
    // "12ms" splits into "12" and "ms"; without leading digits the first part is empty and the
    // result is still 0. The rest is copied after digits is overwritten, so text must not point
    // into digits.
    digits.assign(text, p);
    rest.assign(p);
    return 0;
}

double ParseScpiNumber(const std::string& text)
{
    struct Placeholder {
        const char* text;
        double value;
    };
    static constexpr Placeholder kPlaceholders[] = {{"NAN", 9.91e37},    {"INF", 9.9e37},
                                                    {"------", 9.89e37}, {"---OL-", 9.88e37},
                                                    {"---OF-", 9.87e37}, {"ERROR", 9.86e37}};
    // Must precede strtod, which would turn "NAN" and "INF" into a real NaN and infinity and the
    // dashed forms into 0.
    for (const Placeholder& p : kPlaceholders)
        if (Utility::FindSubStrAEqual(text.c_str(), p.text))
            return p.value;
    return std::strtod(text.c_str(), nullptr);
}

void SplitByComma(const std::string& reply, std::vector<std::string>& fields)
{
    SplitByChar(fields, reply, ',');
}

void ParseNumberList(const std::string& reply, std::vector<double>& values)
{
    std::vector<std::string> fields;
    SplitByChar(fields, reply, ',');
    values.clear();
    // Trimmed first because the placeholders are matched against the whole field.
    for (const std::string& field : fields)
        values.push_back(ParseScpiNumber(Utility::trimA(field)));
}

void ParseIntList(const std::string& reply, std::vector<int32_t>& values)
{
    std::vector<std::string> fields;
    SplitByChar(fields, reply, ',');
    values.clear();
    for (const std::string& field : fields)
        values.push_back(std::atoi(Utility::trimA(field).c_str()));
}

void ParseIntListPlain(const std::string& reply, std::vector<int32_t>& values)
{
    std::vector<std::string> fields;
    SplitByChar(fields, reply, ',');
    values.clear();
    // atoi skips leading blanks and stops at the first non-digit, so " 7 " gives 7 and "3.9" gives
    // 3. Values must fit an int.
    for (const std::string& field : fields)
        values.push_back(std::atoi(field.c_str()));
}

void JoinIntList(const std::vector<int32_t>& values, std::string& text)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // Decided by the index, not by text being empty, because text may already hold the start
        // of a command.
        if (i > 0)
            text += ',';
        text += std::to_string(values[i]);
    }
}

void JoinTextList(const std::vector<std::string>& values, std::string& text)
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ',';
        // Commas inside a value are not quoted, so splitting the result again would cut there.
        text += values[i];
    }
}

uint8_t GetDisplayModeCode(uint32_t intervalMs, uint32_t displayMode)
{
    // Display modes above 12 and intervals without a named code fall back to the 250 ms code.
    constexpr uint8_t kFallback = 2;
    if (displayMode > 12)
        return kFallback;
    // A code that depends on the display mode takes precedence over the one for the interval
    // alone. The test is for presence, so a code of 0 would still be returned.
    if (const std::optional<uint8_t> special = records::MeasModeForDisplay(displayMode, intervalMs))
        return *special;
    return records::MeasModeForInterval(intervalMs, true).value_or(kFallback);
}

} // namespace SCPI_COMM
