// Hand-written analyser command methods of the input side: the user-defined function query, the
// composite current-range setters, range lists, wiring, numeric items and the update rate.

#include "app/scpi/QWSCPIComm.h"
#include "app/scpi/QwCommandText.h"
#include "app/scpi/ScpiText.h"

#include "base/StringFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SCPI_COMM {

namespace {

// Copies a field into a caller buffer of `size` bytes (0 byte included), cut to fit.
void CopyBounded(const std::string& field, char* buffer, int size)
{
    // The size test must come before the subtraction below: a size of 0 would wrap to the largest
    // size_t and remove the limit on the copy.
    if (buffer == nullptr || size <= 0)
        return;
    // One byte is kept for the 0 byte. A 10-character field in an 8-byte buffer copies 7
    // characters and ends at index 7.
    const size_t n = std::min(field.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, field.data(), n);
    buffer[n] = '\0';
}

} // namespace

// The reply is split at semicolons into a state digit and two texts. The texts are written only
// when at least three fields arrive; a shorter reply still returns 0 and leaves both buffers as
// they were, so callers should set them beforehand. The function number goes into the command
// unchanged, without the +1 used for elements.
int QWSCPIComm::GetMeasureFunction(int function, uint8_t& state, char* text1, int size1, char* text2,
                                   int size2)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(StringFormatA(":MEASURE:FUNCTION%d?", function), reply, true);
    if (result != 0)
        return result;
    std::vector<std::string> fields;
    StringSplitA(reply, fields, ";");
    // Only the first character counts, so "1" gives state 1. The emptiness test protects the index
    // into the field.
    if (!fields.empty() && !fields[0].empty())
        state = static_cast<uint8_t>(fields[0][0] - '0');
    if (fields.size() >= 3) {
        CopyBounded(fields[1], text1, size1);
        CopyBounded(fields[2], text2, size2);
    }
    return 0;
}

// The elements stay on the direct input afterwards, unlike the single-element form, which restores
// the earlier input. The returned result is that of the range command alone.
int QWSCPIComm::SetInputCurrentRangeAll(float amperes)
{
    SetInputCurrentExtSensorAll(0); // every element on its direct input; the range command tells
    std::string text;
    FormatCurrentRange(amperes, text);
    std::string reply;
    return SendCmdAndGetResStr(StringFormatA(":INPUT:CURRENT:RANGE:ALL %s", text.c_str()), reply, false);
}

// The command header is the same as in the ampere form. Only the sensor switch sent first and the
// voltage formatting make it a sensor range, so the switch has to precede it.
int QWSCPIComm::SetInputCurrentExtSensorRangeAll(float volts)
{
    SetInputCurrentExtSensorAll(1);
    std::string text;
    FormatVoltageRange(volts, text);
    std::string reply;
    return SendCmdAndGetResStr(StringFormatA(":INPUT:CURRENT:RANGE:ALL %s", text.c_str()), reply, false);
}

int QWSCPIComm::SetInputCurrentRangeElement(int element, float amperes)
{
    // The range command sets the range of the input the element measures on now; switch it to the
    // direct input for the command and back afterwards. A failed query counts as "direct".
    bool onSensor = false;
    GetInputCurrentExtSensorElement(element, onSensor);
    if (onSensor)
        SetInputCurrentExtSensorElement(element, 0);
    std::string text;
    FormatCurrentRange(amperes, text);
    std::string reply;
    // Elements count from 0 here and from 1 in the command, so element 0 is sent as ELEMent1.
    const int result = SendCmdAndGetResStr(
        StringFormatA(":INPUT:CURRENT:RANGE:ELEMent%d %s", element + 1, text.c_str()), reply, false);
    // The input is switched back even when the range command failed, and the result kept from that
    // command is what the caller gets.
    if (onSensor)
        SetInputCurrentExtSensorElement(element, 1);
    return result;
}

// Mirror image of SetInputCurrentRangeElement: an element on the direct input visits the sensor
// input for the command and then returns. As a failed query counts as direct, such an element ends
// on the direct input.
int QWSCPIComm::SetInputCurrentExtSensorRangeElement(int element, float volts)
{
    bool onSensor = false;
    GetInputCurrentExtSensorElement(element, onSensor);
    if (!onSensor)
        SetInputCurrentExtSensorElement(element, 1);
    std::string text;
    FormatVoltageRange(volts, text);
    std::string reply;
    const int result = SendCmdAndGetResStr(
        StringFormatA(":INPUT:CURRENT:RANGE:ELEMent%d %s", element + 1, text.c_str()), reply, false);
    if (!onSensor)
        SetInputCurrentExtSensorElement(element, 0);
    return result;
}

namespace {

// The all-element form "<list>:ALL <text>" or the element form "<list>:ELEMENT<n> <text>".
int SendRangeList(QWSCPIComm& comm, const char* list, bool allElements, int element,
                  const std::vector<float>& ranges, uint8_t allRanges, bool voltage)
{
    const std::string text = RangeListText(ranges, allRanges, voltage);
    // The all-element form ignores the element number, so its callers pass 0. Element 2 with the
    // voltage list becomes ":INPUT:VOLTAGE:CONFig:ELEMENT3" followed by the range text.
    const std::string command = allElements
                                    ? StringFormatA("%s:ALL %s", list, text.c_str())
                                    : StringFormatA("%s:ELEMENT%d %s", list, element + 1, text.c_str());
    std::string reply;
    return comm.SendCmdAndGetResStr(command, reply, false);
}

constexpr const char* kVoltageList = ":INPUT:VOLTAGE:CONFig";
constexpr const char* kCurrentList = ":INPUT:CURRENT:CONFig";
constexpr const char* kSensorList = ":INPUT:CURRENT:EXTSensor:CONFig";

} // namespace

int QWSCPIComm::SetInputVoltageConfigAll(const std::vector<float>& ranges, uint8_t allRanges)
{
    return SendRangeList(*this, kVoltageList, true, 0, ranges, allRanges, true);
}

int QWSCPIComm::SetInputVoltageConfigElement(const std::vector<float>& ranges, int element, uint8_t allRanges)
{
    return SendRangeList(*this, kVoltageList, false, element, ranges, allRanges, true);
}

int QWSCPIComm::SetInputCurrentConfigAll(const std::vector<float>& ranges, uint8_t allRanges)
{
    return SendRangeList(*this, kCurrentList, true, 0, ranges, allRanges, false);
}

int QWSCPIComm::SetInputCurrentConfigElement(const std::vector<float>& ranges, int element, uint8_t allRanges)
{
    return SendRangeList(*this, kCurrentList, false, element, ranges, allRanges, false);
}

int QWSCPIComm::SetInputCurrentExtSensorConfigAll(const std::vector<float>& ranges, uint8_t allRanges)
{
    // Sensor lists use the voltage form although they sit under the CURRENT header, because sensor
    // ranges are given in volts.
    return SendRangeList(*this, kSensorList, true, 0, ranges, allRanges, true);
}

int QWSCPIComm::SetInputCurrentExtSensorConfigElement(const std::vector<float>& ranges, int element,
                                                      uint8_t allRanges)
{
    return SendRangeList(*this, kSensorList, false, element, ranges, allRanges, true);
}

int QWSCPIComm::SetInputWiring(const int32_t* wirings, int elementCount)
{
    std::string text;
    // The test keeps the formatter away from a null array. Without wirings the command goes out
    // with no list after the header.
    if (wirings != nullptr && elementCount > 0)
        FormatWiringList(text, wirings, elementCount);
    std::string reply;
    return SendCmdAndGetResStr(":INPut:WIRing " + text, reply, false);
}

// On entry count is the capacity of the array; on return it is the number of wirings in the reply.
// If seven arrive for a capacity of 4, nothing is copied, count becomes 7 and the result is 12, so
// the caller can retry with a larger array.
int QWSCPIComm::GetInputWiring(int32_t* wirings, int& count)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(":INPut:WIRing?", reply, true);
    if (result != 0)
        return result;
    std::vector<int32_t> values;
    ParseWiringList(reply, values);
    const int n = static_cast<int>(values.size());
    // A null array is accepted only when there is nothing to copy.
    if (n > count || (n > 0 && wirings == nullptr)) {
        count = n;
        return 12;
    }
    std::copy(values.begin(), values.end(), wirings);
    count = n;
    return 0;
}

int QWSCPIComm::GetNumericNormalValue(int item, std::vector<std::string>& values)
{
    // Item 0 asks for the values without naming an item; other numbers are appended as they are,
    // so 3 asks "NUMeric:NORMal:VALue? 3".
    const std::string command =
        item == 0 ? std::string("NUMeric:NORMal:VALue?") : StringFormatA("NUMeric:NORMal:VALue? %d", item);
    std::string reply;
    const int result = SendCmdAndGetResStr(command, reply, true);
    if (result == 0)
        StringSplitA(reply, values, ",");
    return result;
}

int QWSCPIComm::SetNumericNormalItem(int item, int function, int element, int order)
{
    std::string text;
    // The formatter takes order before element, the reverse of this method's parameters; both are
    // int, so a swap would compile unnoticed. When it cannot build the text, the method returns 1
    // and sends nothing.
    if (FormatNumericItem(function, order, element, GetChannelCount(), text) != 0)
        return 1;
    std::string reply;
    return SendCmdAndGetResStr(StringFormatA("NUMeric:NORMal:ITEM%d %s", item, text.c_str()), reply, false);
}

int QWSCPIComm::SetRate(uint32_t milliseconds)
{
    std::string text;
    FormatTimeText(milliseconds, text);
    std::string reply;
    return SendCmdAndGetResStr(":RATE " + text, reply, false);
}

int QWSCPIComm::GetRate(uint32_t& milliseconds)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(":RATE?", reply, true);
    if (result != 0)
        return result;
    // Reached only after a successful query, so a failed one leaves the caller's value unchanged.
    milliseconds = commandtext::RateMilliseconds(reply);
    return 0;
}

} // namespace SCPI_COMM
