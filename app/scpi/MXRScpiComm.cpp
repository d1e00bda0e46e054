/*
 * Sends the recorder's commands over one intermediate connection and turns the text replies into
 * strings, numbers and channel lists. GetResponse is the centre: it sends through SendCommand,
 * then reads through ReadReply, under one re-entrant lock, so another thread's command cannot fall
 * between a command and its reply. Reads share m_reply as their buffer. A transfer failure closes
 * the link and nothing here opens it again, so the owner must do that through GetIntermedComm
 * before further commands can work.
 */
#include "app/scpi/MXRScpiComm.h"

#include "app/scpi/IntermedLink.h"
#include "app/scpi/QWSCPIComm.h"
#include "app/scpi/ScpiText.h"
#include "compat/module/DllLoader.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Codes this class answers itself. kLinkLost is the 11 given to callers and is separate from
// INTERMED_COMM::kLinkLost, the connection's own code that IsTransferFailure tests.
constexpr int kDone = 0;
constexpr int kNoComm = 1;
constexpr int kLinkLost = 11;
constexpr int kBadBuffer = 12;

struct CommandRow {
    const char* text;
    int number;
};

// The recorder's command set, by number. Rows 7 and 13 (channel and trigger summaries) are part of the
// set but no method sends them.
constexpr CommandRow kCommands[] = {
    {":qurey:version", 0},
    {":qurey:hard:version", 1},
    {":qurey:borad:number", 2},
    {":qurey:state", 3},
    {":qurey:active:channel", 4},
    {":qurey:unactive:channel", 5},
    {":set:channel:select:param:", 6},
    {":qurey:channel:info", 7},
    {":qurey:channel:sacle", 8},
    {":qurey:channel:voltage", 9},
    {":qurey:channel:save", 10},
    {":qurey:channel:linefilter", 11},
    {":qurey:channel:measurefilter", 12},
    {":qurey:trigger:info", 13},
    {":qurey:trigger:mode", 14},
    {":qurey:trigger:channel", 15},
    {":qurey:trigger:type", 16},
    {":qurey:trigger:voltagemax", 17},
    {":qurey:trigger:voltagemin", 18},
    {":set:channel:onoff:param:", 19},
    {":set:channel:scale:param:", 20},
    {":set:channel:measurevol:param:", 21},
    {":set:channel:save:param:", 22},
    {":set:channel:linefilter:param:", 23},
    {":set:channel:measurefilter:param:", 24},
    {":set:trigger:channel:param:", 25},
    {":set:trigger:mode:param:", 26},
    {":set:trigger:type:param:", 27},
    {":set:trigger:voltagemax:param:", 28},
    {":set:trigger:voltagemin:param:", 29},
};

// Only these two codes make the callers close the link and answer 11; other non-zero codes pass up
// with the link left open.
bool IsTransferFailure(int code)
{
    return code == INTERMED_COMM::kNoReply || code == INTERMED_COMM::kLinkLost;
}

} // namespace

// Entries beyond the capacity are dropped: "1,2,3" with room for 2 stores 1 and 2 and returns 2.
int ParseChannelList(const std::string& reply, int* list, int capacity)
{
    if (!list || capacity <= 0 || reply.empty())
        return 0;
    // The count is the number of entries parsed: channel numbers of two digits ("10,11") make the reply
    // longer than two characters per channel.
    std::vector<int32_t> channels;
    SCPI_COMM::ParseIntListPlain(reply, channels);
    const size_t n = std::min(channels.size(), static_cast<size_t>(capacity));
    for (size_t i = 0; i < n; ++i)
        list[i] = channels[i];
    return static_cast<int>(n);
}

MXRScpiComm::MXRScpiComm(const wchar_t* name)
    : m_logger(SCPI_COMM::CreateConnectionLogger("MXRScpiComm_", name ? std::wstring(name) : std::wstring()))
{
    // "SCPI.dll" is the recorder's name for the intermediate connection library; the module layer maps it to
    // Relaybridge.so in the program folder.
    m_comm = SCPI_COMM::LoadIntermedComm("SCPI.dll", m_library);
    // Starting size only: ReadGrowing takes the vector by reference and can enlarge it for a
    // longer reply.
    m_reply.resize(128);
    LOG4CPLUS_INFO(m_logger, "MXRScpiComm is Constructed()");
}

MXRScpiComm::~MXRScpiComm()
{
    // The connection object's code lives in the loaded library, so the object must be gone before
    // the library is unloaded; both are handed over together.
    SCPI_COMM::ReleaseIntermedComm(m_comm, m_library);
    m_reply.clear();
    LOG4CPLUS_INFO(m_logger, "MXRScpiComm is Destoryed()");
}

// Finds the row by its number field, not by its position, so the rows may be reordered without
// changing what the methods send.
std::string MXRScpiComm::GetMxrCommand(int number)
{
    for (const CommandRow& row : kCommands)
        if (row.number == number)
            return row.text;
    return {};
}

size_t MXRScpiComm::ReplyBufferSize() const
{
    // A read on another thread may be resizing m_reply, so even its size is taken under the lock.
    std::scoped_lock guard(m_lock);
    return m_reply.size();
}

int MXRScpiComm::SendCommand(const std::string& command)
{
    if (!m_comm)
        return kNoComm;
    std::scoped_lock guard(m_lock);
    // Write takes the length by address, so it gets a local variable.
    int length = static_cast<int>(command.size());
    const int result = m_comm->Write(command.data(), &length, 0);
    if (result == kDone) {
        LOG4CPLUS_INFO(m_logger, "SendCommand:\"" << command << "\"Successed!");
        return kDone;
    }
    if (IsTransferFailure(result)) {
        LOG4CPLUS_ERROR(m_logger, "SendCommand:\"" << command << "\" Failed!, Try To ReConnect...");
        // Closed while the lock is still held, so a waiting thread finds the link already closed
        // instead of reading the rest of a broken exchange.
        m_comm->Close();
        return kLinkLost;
    }
    return result;
}

int MXRScpiComm::GetResponse(const std::string& command, std::string& reply, bool isQuery)
{
    if (!m_comm)
        return kNoComm;
    // SendCommand locks again on the same thread, which works only because the mutex is recursive.
    std::scoped_lock guard(m_lock);
    const int sent = SendCommand(command);
    if (sent != kDone)
        return sent;
    // A set command ends here and leaves the reply string untouched.
    if (!isQuery)
        return kDone;
    return ReadReply(command, reply);
}

// Call with the lock held, as GetResponse does: it fills the shared m_reply and must follow its
// own command directly.
int MXRScpiComm::ReadReply(const std::string& command, std::string& reply)
{
    unsigned length = 0;
    const int result = SCPI_COMM::ReadGrowing(*m_comm, m_reply, length, &m_terminator, 0);
    if (result == kDone) {
        // Drops the line feed and stops at an earlier NUL: "1,2" plus a line feed has length 4, so
        // at most 3 characters are taken. Without a final line feed the result is still 0 and the
        // caller's string stays as it was.
        if (length >= 1 && length <= m_reply.size() && m_reply[length - 1] == '\n')
            reply.assign(m_reply.data(), strnlen(m_reply.data(), length - 1));
        LOG4CPLUS_INFO(m_logger,
                       "GetResponse:\"" << command << "\"Successed,The Response:\"" << reply << "\"");
        return kDone;
    }
    if (IsTransferFailure(result)) {
        LOG4CPLUS_ERROR(m_logger, "GetResponse: \"" << command << "\"Failed,Try To ReConnect...");
        m_comm->Close();
        return kLinkLost;
    }
    return result;
}

int MXRScpiComm::QueryBuffer(int* length, int number, char* destination)
{
    if (!length || *length <= 0 || !destination)
        return kBadBuffer;
    // Starts empty, so a reply without a line feed reaches the caller as an empty text.
    std::string reply;
    const int result = GetResponse(GetMxrCommand(number), reply, true);
    if (result != kDone)
        return result;
    const int room = *length;
    *length = static_cast<int>(reply.size());
    // Equality is refused too, because the NUL needs a byte: room for 4 takes "1,2" but not
    // "1,23".
    if (reply.size() >= static_cast<size_t>(room))
        return kBadBuffer;
    std::memcpy(destination, reply.c_str(), reply.size() + 1);
    return kDone;
}

int MXRScpiComm::QueryInt(int* out, const std::string& command)
{
    return SCPI_COMM::QueryIntReply(*this, out, command);
}

int MXRScpiComm::QueryDouble(double* out, const std::string& command)
{
    return SCPI_COMM::QueryDoubleReply(*this, out, command);
}

int MXRScpiComm::GetChannels(int* list, int* count, bool active)
{
    if (!list || !count)
        return kBadBuffer;
    // 32 one-digit numbers and 31 commas make 63 characters, which with the NUL fill the 64 bytes
    // exactly.
    char text[kChannelReplySize] = {};
    int length = kChannelReplySize;
    const int result = QueryBuffer(&length, active ? 4 : 5, text);
    if (result != kDone)
        return result;
    *count = ParseChannelList(text, list, kMaxChannelListEntries);
    return kDone;
}

// SelectChannel(3) sends ":set:channel:select:param:2". No reply is read; the string only fills
// the parameter.
int MXRScpiComm::SelectChannel(int n)
{
    std::string reply;
    // In 64 bits: the lowest int has no int one below it.
    return GetResponse(GetMxrCommand(6) + std::to_string(static_cast<long long>(n) - 1), reply, false);
}
