// Hand-written analyser storage commands: the texts (directory, file name, recall file), the real-time
// window, the trigger source reference and the trigger condition query.

#include "app/scpi/QWSCPIComm.h"
#include "app/scpi/QwCommandText.h"
#include "app/scpi/ScpiArgTables.h"
#include "app/scpi/ScpiText.h"

#include "base/StringFunctions.h"

#include <cstring>

namespace SCPI_COMM {

namespace {

constexpr size_t kNoCap = static_cast<size_t>(-1);

// Appends the first min(length, text length, cap) characters of a caller's text to the fixed command.
// The text is refused (10, nothing sent) when it is null or empty by length, or when it holds a
// character that ends a command: a ';' or line feed would let the text add commands of its own.
int SendText(QWSCPIComm& comm, const char* fixed, const char* text, uint32_t length, size_t cap)
{
    if (text == nullptr || length == 0)
        return 10;
    size_t n = strnlen(text, length);
    if (n > cap)
        n = cap;
    if (commandtext::EndsCommand(text, n))
        return 10;
    std::string reply;
    return comm.SendCmdAndGetResStr(std::string(fixed).append(text, n), reply, false);
}

int QueryText(QWSCPIComm& comm, const char* command, char* buffer, uint32_t& length)
{
    if (buffer == nullptr)
        return 10;
    std::string reply;
    const int result = comm.SendCmdAndGetResStr(command, reply, true);
    if (result != 0)
        return result;
    if (reply.size() >= length) {
        length = static_cast<uint32_t>(reply.size()); // the size needed, without the 0 byte
        return 12;
    }
    std::memcpy(buffer, reply.c_str(), reply.size() + 1);
    length = static_cast<uint32_t>(reply.size());
    return 0;
}

// One part of the storage window: true when the reply had the seven fields the instrument sends.
bool ReadRealTimePart(QWSCPIComm& comm, const char* command, QwDateTime& record)
{
    std::string reply;
    if (comm.SendCmdAndGetResStr(command, reply, true) != 0)
        return false;
    std::vector<std::string> fields;
    StringSplitA(reply, fields, ",");
    return fields.size() >= 7 && commandtext::ReadDateTime(fields, record);
}

} // namespace

int QWSCPIComm::SetStoreFileDirectory(const char* text, uint32_t length)
{
    return SendText(*this, ":STORe:FILE:DIRectory ", text, length, kNoCap);
}

int QWSCPIComm::SetStoreFileName(const char* text, uint32_t length)
{
    return SendText(*this, ":STORe:FILE:NAME ", text, length, 1000);
}

int QWSCPIComm::SetStoreRecallFile(const char* text, uint32_t length)
{
    return SendText(*this, ":STORe:RECall:FILE ", text, length, 100);
}

int QWSCPIComm::GetStoreFileDirectory(char* buffer, uint32_t& length)
{
    return QueryText(*this, ":STORe:FILE:DIRectory?", buffer, length);
}

int QWSCPIComm::GetStoreFileName(char* buffer, uint32_t& length)
{
    return QueryText(*this, ":STORe:FILE:NAME?", buffer, length);
}

int QWSCPIComm::GetStoreRecallFile(char* buffer, uint32_t& length)
{
    return QueryText(*this, ":STORe:RECall:FILE?", buffer, length);
}

int QWSCPIComm::SetStoreRealTime(const QwDateTime* start, const QwDateTime* end, uint8_t parts)
{
    if ((parts & 3) == 0)
        return 10;
    int first = 0;
    std::string reply;
    if (parts & 1) {
        if (start == nullptr)
            return 10;
        first = SendCmdAndGetResStr(":STORe:RTIMe:STARt " + commandtext::DateTimeText(*start), reply, false);
    }
    if (parts & 2) {
        if (end == nullptr)
            return 10;
        const int result =
            SendCmdAndGetResStr(":STORe:RTIMe:END " + commandtext::DateTimeText(*end), reply, false);
        if (first == 0)
            first = result;
    }
    return first;
}

int QWSCPIComm::GetStoreRealTime(QwDateTime* start, QwDateTime* end, uint8_t& parts)
{
    const uint8_t asked = parts;
    parts = 0;
    if (asked & 1) {
        if (start == nullptr)
            return 10;
        if (ReadRealTimePart(*this, ":STORe:RTIMe:STARt?", *start))
            parts |= 1;
    }
    if (asked & 2) {
        if (end == nullptr)
            return 10;
        if (ReadRealTimePart(*this, ":STORe:RTIMe:END?", *end))
            parts |= 2;
    }
    return parts == 0 ? 1 : 0;
}

int QWSCPIComm::SetStoreTriggerNormalSource(int function, int element, int order)
{
    std::string text;
    if (FormatNumericItem(function, order, element, GetChannelCount(), text) != 0)
        return 1;
    std::string reply;
    return SendCmdAndGetResStr(":STORe:TRIGer:NORMal:SOURce " + text, reply, false);
}

int QWSCPIComm::GetStoreTriggerNormalSource(int& function, int& element, int& order)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(":STORe:TRIGer:NORMal:SOURce?", reply, true);
    if (result != 0)
        return result;
    std::vector<std::string> fields;
    StringSplitA(reply, fields, ",");
    int32_t f = function, e = element, o = order;
    ParseNumericItem(fields, f, e, o, GetChannelCount());
    function = f;
    element = e;
    order = o;
    return 0;
}

int QWSCPIComm::GetStoreTriggerCondition(int& condition, double& value)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(":STORe:TRIGer:CONDition?", reply, true);
    if (result != 0)
        return result;
    std::vector<std::string> fields;
    StringSplitA(reply, fields, ",");
    if (fields.size() >= 2) {
        int32_t c = condition;
        ScpiTextToEnum(fields[0], tableid::StoreTriggerCondition, c);
        condition = c;
        value = commandtext::LeadingDouble(fields[1]);
    }
    return 0;
}

} // namespace SCPI_COMM
