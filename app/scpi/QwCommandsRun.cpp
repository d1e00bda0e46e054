// Hand-written analyser command methods of integration, flicker and FFT that break the single-command
// patterns: element lists, date-and-time records, multi-field replies and the checked FFT point count.

#include "app/scpi/QWSCPIComm.h"
#include "app/scpi/QwCommandText.h"

#include "base/StringFunctions.h"

namespace SCPI_COMM {

namespace {

// Joins the elements with commas behind the fixed text, counting them from 1: {0, 2} with
// ":INTEGRATE:START " sends ":INTEGRATE:START 1,3". An empty list is refused with 10 before
// anything is sent.
int SendElementList(QWSCPIComm& comm, const char* fixed, const std::vector<int>& elements)
{
    if (elements.empty())
        return 10;
    std::string command = fixed;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i)
            command += ',';
        // Widening before the addition keeps the +1 from overflowing at the largest int.
        command += std::to_string(static_cast<long long>(elements[i]) + 1);
    }
    std::string reply;
    return comm.SendCmdAndGetResStr(command, reply, false);
}

// ":INTEGRATE:RTIME:<part>" or ":INTEGRATE:RTIME<n>:<part>".
std::string RealTimeHeader(int element, const char* part)
{
    // Element -1 selects the header without a number; element 0 gives RTIME1.
    return element == -1 ? StringFormatA(":INTEGRATE:RTIME:%s", part)
                         : StringFormatA(":INTEGRATE:RTIME%d:%s", element + 1, part);
}

int SetRealTime(QWSCPIComm& comm, int element, const char* part, const QwDateTime* record)
{
    // The record is dereferenced while the command is built, so null has to be refused first.
    if (record == nullptr)
        return 10;
    std::string reply;
    return comm.SendCmdAndGetResStr(RealTimeHeader(element, part) + " " + commandtext::DateTimeText(*record),
                                    reply, false);
}

int GetRealTime(QWSCPIComm& comm, int element, const char* part, QwDateTime* record)
{
    if (record == nullptr)
        return 10;
    std::string reply;
    const int result = comm.SendCmdAndGetResStr(RealTimeHeader(element, part) + "?", reply, true);
    if (result != 0)
        return result;
    std::vector<std::string> fields;
    StringSplitA(reply, fields, ",");
    // The result 10 has two causes here: a null record, for which nothing was sent, or a reply
    // that does not read as a date and time.
    return commandtext::ReadDateTime(fields, *record) ? 0 : 10;
}

} // namespace

int QWSCPIComm::IntegrateStartGroup(const std::vector<int>& elements)
{
    // The blank at the end of the fixed text separates header and list; SendElementList adds none
    // itself.
    return SendElementList(*this, ":INTEGRATE:START ", elements);
}

int QWSCPIComm::IntegrateStopGroup(const std::vector<int>& elements)
{
    return SendElementList(*this, ":INTEGRATE:STOP ", elements);
}

int QWSCPIComm::IntegrateResetGroup(const std::vector<int>& elements)
{
    return SendElementList(*this, ":INTEGRATE:RESET ", elements);
}

int QWSCPIComm::SetIntegrateRealTimeStart(int element, const QwDateTime* record)
{
    return SetRealTime(*this, element, "START", record);
}

int QWSCPIComm::SetIntegrateRealTimeEnd(int element, const QwDateTime* record)
{
    return SetRealTime(*this, element, "END", record);
}

int QWSCPIComm::GetIntegrateRealTimeStart(int element, QwDateTime* record)
{
    return GetRealTime(*this, element, "START", record);
}

int QWSCPIComm::GetIntegrateRealTimeEnd(int element, QwDateTime* record)
{
    return GetRealTime(*this, element, "END", record);
}

// Element -1 asks for the timer without an element number. The three outputs are written together
// or not at all: a failed query or a reply with fewer than three fields changes none of them.
int QWSCPIComm::GetIntegrateTimer(int& hours, int& minutes, int& seconds, int element)
{
    const std::string command =
        element == -1 ? std::string(":INTEGRATE:TIMER?") : StringFormatA(":INTEGRATE:TIMER%d?", element + 1);
    std::string reply;
    const int result = SendCmdAndGetResStr(command, reply, true);
    if (result != 0)
        return result;
    std::vector<std::string> fields;
    StringSplitA(reply, fields, ",");
    if (fields.size() < 3)
        return 10;
    hours = commandtext::LeadingInt(fields[0]);
    minutes = commandtext::LeadingInt(fields[1]);
    seconds = commandtext::LeadingInt(fields[2]);
    return 0;
}

int QWSCPIComm::GetFlickerInterval(int& first, int& second)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(":FLICKER:INTERVAL?", reply, true);
    if (result != 0)
        return result;
    // "5,8" gives 5 and 8. Without a comma, find returns npos, substr then takes the whole reply,
    // and both outputs get the same number.
    const size_t comma = reply.find(',');
    first = commandtext::LeadingInt(reply.substr(0, comma));
    second = commandtext::LeadingInt(comma == std::string::npos ? reply : reply.substr(comma + 1));
    return 0;
}

int QWSCPIComm::GetFlickerDtLimit(int& time, double& limit)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(":FLICKER:DT:LIMIT?", reply, true);
    if (result != 0)
        return result;
    std::vector<std::string> fields;
    StringSplitA(reply, fields, ",");
    // A reply with fewer than two fields leaves time and limit as they were and still returns 0,
    // whereas GetIntegrateTimer reports a short reply with 10.
    if (fields.size() >= 2) {
        time = commandtext::LeadingInt(fields[0]);
        limit = commandtext::LeadingDouble(fields[1]);
    }
    return 0;
}

int QWSCPIComm::SetDisplayFftPoints(int points)
{
    // Just these two point counts are passed on; another value returns 1 and no command is sent.
    if (points != 20000 && points != 200000)
        return 1;
    std::string reply;
    return SendCmdAndGetResStr(StringFormatA(":DISPlay:FFT:POINt %d", points), reply, false);
}

} // namespace SCPI_COMM
