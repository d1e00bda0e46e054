// The power-meter command methods that break the patterns of the command table: text and list arguments,
// replies of several fields and converted replies.
#include "app/scpi/PMScpiComm.h"

#include "app/scpi/PmArgTables.h"
#include "app/scpi/QwCommandText.h"
#include "app/scpi/ScpiText.h"
#include "base/StringFunctions.h"

#include <cstdlib>
#include <cstring>

namespace SCPI_COMM {

namespace {

// Results of the methods below. A nonzero result of GetResponse is passed on unchanged, so callers
// can see other codes than these.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kWouldEndCommand = 10;
constexpr int kMissing = 12;

// The list must not be empty, because front() is read first; SetIntList checks that beforehand. A
// leading 0 selects everything and the remaining entries are ignored, so {0, 15} gives ALL.
std::string joinInts(const std::vector<int32_t>& values)
{
    if (values.front() == 0)
        return "ALL";
    std::string text;
    JoinIntList(values, text);
    return text;
}

std::vector<std::string> fieldsOf(const std::string& reply)
{
    std::vector<std::string> fields;
    SplitByComma(reply, fields);
    return fields;
}

bool endsCommand(const std::string& text)
{
    return commandtext::EndsCommand(text.data(), text.size());
}

} // namespace

// Appends to values instead of replacing them, so a caller that reuses a list has to clear it
// before each poll. When the query fails, values is left as it was.
int PMScpiComm::QueryNumberList(const std::string& query, std::vector<double>& values)
{
    std::string reply;
    const int result = GetResponse(query, reply, true);
    if (result != kDone)
        return result;
    std::vector<double> parsed;
    ParseNumberList(reply, parsed);
    values.insert(values.end(), parsed.begin(), parsed.end());
    return kDone;
}

// The head has to bring its own trailing space, as the list is attached directly to it. An empty
// list returns 12 and sends nothing.
int PMScpiComm::SetIntList(const std::string& head, const std::vector<int32_t>& values)
{
    if (values.empty())
        return kMissing;
    std::string reply;
    return GetResponse(head + joinInts(values), reply, false);
}

// Sends caller-supplied text after head, once it has passed the checks. Text must be
// null-terminated, and capacity is compared with its length without the terminator, so a capacity
// of 3 accepts "300".
int PMScpiComm::SetTextArgument(const std::string& head, const char* text, const int* capacity)
{
    // The test for a negative capacity must come before the cast: -1 as size_t would be the
    // largest value and let text of any length through.
    if (!text || !capacity || *capacity < 0 || static_cast<size_t>(*capacity) < std::strlen(text))
        return kMissing;
    // A line feed (or ';') inside the argument would start a second command on the instrument.
    if (commandtext::EndsCommand(text, std::strlen(text)))
        return kWouldEndCommand;
    std::string reply;
    return GetResponse(head + text, reply, false);
}

int PMScpiComm::GetNumericValues(std::vector<double>& values, bool list)
{
    return QueryNumberList(list ? ":NUMERIC:LIST:PC:VALUE?" : ":NUMERIC:NORMAL:PC:VALUE?", values);
}

// The parameter is an integer and cannot hold 7.5, so 8 stands for that range; other values are
// sent as they are.
int PMScpiComm::SetInputVoltageRange(int range)
{
    std::string reply;
    return GetResponse(range == 8 ? std::string(":INPUT:VOLTAGE:RANGE 7.5")
                                  : StringFormatA(":INPUT:VOLTAGE:RANGE %d", range),
                       reply, false);
}

int PMScpiComm::SetInputVoltageConfig(const std::vector<int32_t>& ranges)
{
    return SetIntList(":INPUT:VOLTAGE:CONFIG ", ranges);
}

int PMScpiComm::GetInputVoltageConfig(std::vector<double>& ranges)
{
    return QueryNumberList(":INPUT:VOLTAGE:CONFIG?", ranges);
}

int PMScpiComm::SetInputVoltagePoJump(const char* text, const int* capacity)
{
    return SetTextArgument(":INPUT:VOLTAGE:POJUMP ", text, capacity);
}

// For an external range the head already ends in the comma that separates EXTERNAL from the value,
// giving for example ":INPUT:CURRENT:RANGE EXTERNAL,2.5".
int PMScpiComm::SetInputCurrentRange(const char* text, const int* capacity, bool external)
{
    return SetTextArgument(external ? ":INPUT:CURRENT:RANGE EXTERNAL," : ":INPUT:CURRENT:RANGE ", text,
                           capacity);
}

int PMScpiComm::GetInputCurrentRange(double* range, bool* external)
{
    std::string reply;
    const int result = GetResponse(":INPUT:CURRENT:RANGE?", reply, true);
    if (result != kDone)
        return result;
    // An external reply puts the word before the number, so the value is taken after the last
    // comma: "EXTERNAL,2.5" gives 2.5. Otherwise the number starts the reply. Either output
    // pointer may be null.
    if (Utility::FindSubStrA(reply.c_str(), "EXTERNAL")) {
        const size_t comma = reply.rfind(',');
        if (range)
            *range = std::atof(comma == std::string::npos ? "" : reply.c_str() + comma + 1);
        if (external)
            *external = true;
    } else {
        if (range)
            *range = std::strtod(reply.c_str(), nullptr);
        if (external)
            *external = false;
    }
    return kDone;
}

int PMScpiComm::SetInputCurrentConfig(const std::vector<int32_t>& ranges)
{
    return SetIntList(":INPUT:CURRENT:CONFIG ", ranges);
}

int PMScpiComm::GetInputCurrentConfig(std::vector<double>& ranges)
{
    return QueryNumberList(":INPUT:CURRENT:CONFIG?", ranges);
}

int PMScpiComm::SetInputCurrentPoJump(const char* text, const int* capacity)
{
    return SetTextArgument(":INPUT:CURRENT:POJUMP ", text, capacity);
}

int PMScpiComm::SetInputCurrentExtSensorConfig(const std::vector<std::string>& ranges)
{
    if (ranges.empty())
        return kMissing;
    // Every entry is free text, so all of them are checked before anything is joined or sent; one
    // bad entry rejects the whole list.
    for (const std::string& r : ranges)
        if (endsCommand(r))
            return kWouldEndCommand;
    std::string text;
    // Compared as text, so only exactly "0" in first place selects ALL; "0.0" would be sent as a
    // value.
    if (ranges.front() == "0")
        text = "ALL";
    else
        JoinTextList(ranges, text);
    std::string reply;
    return GetResponse(":INPUT:CURRENT:EXTSENSOR:CONFIG " + text, reply, false);
}

int PMScpiComm::GetInputCurrentExtSensorConfig(std::vector<double>& ranges)
{
    return QueryNumberList(":INPUT:CURRENT:EXTSENSOR:CONFIG?", ranges);
}

int PMScpiComm::SetInputCurrentExtSensorPoJump(const char* text, const int* capacity)
{
    return SetTextArgument(":INPUT:CURRENT:EXTSENSOR:POJUMP ", text, capacity);
}

int PMScpiComm::SetRate(const char* text, const int* capacity)
{
    return SetTextArgument(":RATE ", text, capacity);
}

int PMScpiComm::GetRate(int* milliseconds)
{
    double seconds = 0;
    std::string reply;
    const int result = GetResponse(":RATE?", reply, true);
    if (result != kDone)
        return result;
    seconds = std::strtod(reply.c_str(), nullptr);
    // The reply is in seconds. Adding 0.5 before the cut rounds to the nearest millisecond: 0.0126
    // becomes 12.6, then 13.1, then 13. Without it, a product just below a whole number would lose
    // a millisecond.
    if (milliseconds)
        *milliseconds = commandtext::CutToInt(seconds * 1000 + 0.5);
    return kDone;
}

// Element 0 addresses all elements. Kind 0, element 0 and value 2 send ":INPUT:SCALING:VT:ALL
// 2.000000"; the space before the number comes from target.
int PMScpiComm::SetInputScaling(int kind, int element, double value)
{
    std::string kindText;
    PmEnumToText(pmtable::ScalingKind, kind, kindText);
    const std::string target = element != 0 ? StringFormatA(":ELEMENT%d ", element) : std::string(":ALL ");
    std::string reply;
    return GetResponse(":INPUT:SCALING:" + kindText + target + StringFormatA("%f", value), reply, false);
}

// A query names one element, so 0 or less, which means all elements when setting, reads element 1
// here.
int PMScpiComm::GetInputScaling(int kind, int element, double* value)
{
    std::string kindText;
    PmEnumToText(pmtable::ScalingKind, kind, kindText);
    return QueryDouble(value, ":INPUT:SCALING:" + StringFormatA("%s:ELEMENT%d?", kindText.c_str(),
                                                                element <= 0 ? 1 : element));
}

// Here the space before the number is part of the " %f" format, not of target as in
// SetInputScaling.
int PMScpiComm::SetInputCurrentSensorRatio(int element, double value)
{
    const std::string target = element != 0 ? StringFormatA(":ELEMENT%d", element) : std::string(":ALL");
    std::string reply;
    return GetResponse(":INPUT:CURRENT:SRATIO" + target + StringFormatA(" %f", value), reply, false);
}

int PMScpiComm::GetInputCurrentSensorRatioElement(int element, double* value)
{
    return QueryDouble(value, StringFormatA(":INPUT:CURRENT:SRATIO:ELEMENT%d?", element <= 0 ? 1 : element));
}

int PMScpiComm::GetHarmonicsOrder(int* highest)
{
    std::string reply;
    const int result = GetResponse(":HARMonics:ORDer?", reply, true);
    if (result != kDone)
        return result;
    // The reply lists the lowest order first, so the highest is the second field: "1,50" gives 50.
    const std::vector<std::string> fields = fieldsOf(reply);
    if (fields.size() >= 2 && highest)
        *highest = std::atoi(fields[1].c_str());
    return kDone;
}

// Builds one item definition. Item 3, function 1, element 2, order 5 without display sends
// ":NUMERIC:NORMAL:ITEM3 U,2,5".
int PMScpiComm::SetNormalItem(int item, int function, int element, int order, bool display)
{
    std::string functionText;
    PmEnumToText(pmtable::Function, function, functionText);
    // A null pointer marks elements 1 to 3, which are written as numbers on the next line. Values
    // outside 0 to 3, such as 4, select SIGMA.
    const char* elementText = element >= 1 && element <= 3 ? nullptr : element == 0 ? "" : "SIGMA";
    const std::string elementField = elementText ? std::string(elementText) : std::to_string(element);
    std::string command = StringFormatA("%s:NORMAL:ITEM%d %s,%s", display ? ":DISPLAY" : ":NUMERIC", item,
                                        functionText.c_str(), elementField.c_str());
    // Orders -1 and 0 have keywords, -2 leaves the field out, and other values are sent as a
    // number.
    if (order == -1)
        command += ",TOTal";
    else if (order == 0)
        command += ",DC";
    else if (order != -2)
        command += StringFormatA(",%d", order);
    std::string reply;
    return GetResponse(command, reply, false);
}

// Shared reader for normal and list items, whose replies have the form function, element and an
// optional order. Fewer than two fields is a failure, reported before any output is written. Each
// output pointer may be null.
int PMScpiComm::GetItem(const std::string& command, int* function, int* element, int* order)
{
    std::string reply;
    const int result = GetResponse(command, reply, true);
    if (result != kDone)
        return result;
    const std::vector<std::string> fields = fieldsOf(reply);
    if (fields.size() < 2)
        return kFailed;
    int32_t value = 0;
    // A keyword that is not in the table leaves *function unchanged and does not fail the call.
    if (function && PmTextToEnum(fields[0], pmtable::Function, value) == 0)
        *function = value;
    if (element)
        *element = std::atoi(fields[1].c_str()); // "SIGMA" reads as 0
    // Words read as 0 through atoi, so TOTal, DC and an absent order all come back as 0.
    if (order)
        *order = fields.size() == 3 ? std::atoi(fields[2].c_str()) : 0;
    return kDone;
}

int PMScpiComm::GetNormalItem(int item, int* function, int* element, int* order, bool display)
{
    return GetItem(StringFormatA("%s:NORMAL:ITEM%d?", display ? ":DISPLAY" : ":NUMERIC", item), function,
                   element, order);
}

int PMScpiComm::SetListItem(int item, int function, int element, int order, bool display)
{
    std::string functionText;
    PmEnumToText(pmtable::Function, function, functionText);
    // List items take a single element and have no SIGMA form, so anything outside 1 to 3 is sent
    // as 1.
    const int sentElement = element >= 1 && element <= 3 ? element : 1;
    std::string reply;
    const int result =
        GetResponse(StringFormatA("%s:ITEM%d %s,%d", display ? ":DISPLAY:HARMONICS" : ":NUMERIC:LIST", item,
                                  functionText.c_str(), sentElement),
                    reply, false);
    // The order goes out as a separate command that carries no item number. It is sent only after
    // the item was accepted, and its result then becomes the result of the call.
    if (result == kDone && order > 0)
        return GetResponse(StringFormatA(":HARMONICS:DISPLAY:ORDER %d", order), reply, false);
    return result;
}

int PMScpiComm::GetListItem(int item, int* function, int* element, int* order, bool display)
{
    return GetItem(StringFormatA("%s:ITEM%d?", display ? ":DISPLAY:HARMONICS" : ":NUMERIC:LIST", item),
                   function, element, order);
}

namespace {
// The field count is checked before the first assignment, so a short reply leaves all three
// outputs untouched. "1,30,0" gives 1, 30 and 0; null outputs are skipped.
int threeInts(PMScpiComm& comm, const char* command, int* a, int* b, int* c)
{
    std::string reply;
    const int result = comm.GetResponse(command, reply, true);
    if (result != kDone)
        return result;
    std::vector<std::string> fields;
    SplitByComma(reply, fields);
    if (fields.size() < 3)
        return kFailed;
    if (a)
        *a = std::atoi(fields[0].c_str());
    if (b)
        *b = std::atoi(fields[1].c_str());
    if (c)
        *c = std::atoi(fields[2].c_str());
    return kDone;
}
} // namespace

int PMScpiComm::GetStoreInterval(int* hours, int* minutes, int* seconds)
{
    return threeInts(*this, ":STORE:INTERVAL?", hours, minutes, seconds);
}

int PMScpiComm::GetIntegrateTimer(int* hours, int* minutes, int* seconds)
{
    return threeInts(*this, ":INTEGRATE:TIMER?", hours, minutes, seconds);
}

// Everything is validated before sending: an empty order list, an unknown function or a state
// other than 0 or 1 returns 12. Function 1, element 2, state 1 and orders {5} send ":STORe:ITEM
// U,2,ON,5".
int PMScpiComm::SetStoreItem(int function, int element, int state, const std::vector<int32_t>& orders)
{
    std::string functionText;
    std::string stateText;
    if (orders.empty() || PmEnumToText(pmtable::StoreFunction, function, functionText) != 0 ||
        PmEnumToText(pmtable::Switch, state, stateText) != 0)
        return kMissing;
    std::string orderText;
    JoinIntList(orders, orderText);
    std::string reply;
    return GetResponse(StringFormatA(":STORe:ITEM %s,%d,%s,%s", functionText.c_str(), element,
                                     stateText.c_str(), orderText.c_str()),
                       reply, false);
}

} // namespace SCPI_COMM
