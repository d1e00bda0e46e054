/*
 * Runs one power meter's link: it opens and closes it, sends commands, reads text or binary
 * replies, and fills measurement frames from them. Connect saves the type and parameters that
 * Reopen and ReopenOnce later use, so it must come first. The set and query methods go through the
 * two GetResponse overloads, which hold the re-entrant lock over command and reply and share
 * m_reply. m_closed gates sending, and m_numericSetup makes ReadNumericData define the meter's
 * items once before its first read after a Connect.
 */
#include "app/scpi/PMScpiComm.h"

#include "app/scpi/IntermedLink.h"
#include "app/scpi/QWSCPIComm.h"
#include "app/scpi/ScpiText.h"
#include "base/StringFunctions.h"
#include "compat/module/DllLoader.h"

#include <log4cplus/loggingmacros.h>

#include <cstdlib>
#include <cstring>

namespace SCPI_COMM {

namespace {
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kLinkLost = 11;
constexpr int kShape = 16;
// Not a success: the link works again, but the command that failed was not repeated and has no
// reply.
constexpr int kReopened = 17;
} // namespace

PMScpiComm::PMScpiComm(const wchar_t* address)
    : m_logger(CreateConnectionLogger("PMScpiComm_", address ? std::wstring(address) : std::wstring()))
{
    m_comm = LoadIntermedComm("Relaybridge.dll", m_library);
    m_reply.resize(128);
    // Connect copies into this block and Reopen passes it to Open, so it has to exist before
    // either runs.
    m_params = new Utility::MemBuffer;
    m_wave.assign(kWaveBufferSize, 0);
    LOG4CPLUS_INFO(m_logger, "PMScpiComm is Constructed()");
}

// Sends nothing to the instrument; returning it to local operation is the work of Disconnect,
// which has to be called before.
PMScpiComm::~PMScpiComm()
{
    ReleaseIntermedComm(m_comm, m_library);
    LOG4CPLUS_INFO(m_logger, "PMScpiComm is Destoryed()");
}

int PMScpiComm::Connect(const Utility::SmartPtr<Utility::MemBuffer>& params, int type)
{
    // Cleared before the test for an open link, so even a Connect that changes nothing makes the
    // next numeric read define the items again.
    m_numericSetup.store(false);
    {
        AutoMutex guard(m_lock);
        if (!m_closed.load())
            return kDone;
    }
    if (!m_comm)
        return kFailed;
    {
        AutoMutex guard(m_lock);
        // Kept for later re-opens; the copy means the caller may change or drop its own block
        // afterwards.
        m_type = type;
        m_params->CopyData(params->GetBuffer(), params->GetSize());
    }
    // On failure the connection's code goes up unchanged and m_closed stays true, so commands keep
    // answering 11.
    const int opened = m_comm->Open(type, m_params);
    if (opened != 0)
        return opened;
    AutoMutex guard(m_lock);
    m_closed.store(false);
    return kDone;
}

int PMScpiComm::LastOpenError() const
{
    AutoMutex guard(m_lock);
    return SCPI_COMM::LastOpenError(m_comm.get(), m_type);
}

void PMScpiComm::Disconnect()
{
    if (m_closed.load())
        return;
    {
        AutoMutex guard(m_lock);
        // Tested again under the lock, because another thread may have closed the link since the
        // first test.
        if (m_comm && !m_closed.load()) {
            // Must come before Close and before m_closed is set, since SendCommand refuses to send
            // once the flag is true. Its result is ignored: the link is closed either way.
            SetCommunicateRemoteOff();
            m_comm->Close();
        }
        m_closed.store(true);
    }
}

// Callers return this result directly, so a failed transfer ends as 17 or 11, never as 0.
int PMScpiComm::Reopen()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_comm->Close();
        if (m_comm->Open(m_type, m_params) == 0) {
            m_closed.store(false);
            return kReopened;
        }
    }
    m_closed.store(true);
    return kLinkLost;
}

bool PMScpiComm::ReopenOnce()
{
    m_comm->Close();
    const bool opened = m_comm->Open(m_type, m_params) == 0;
    // A failed open leaves the object closed, and later commands then answer 11 until Connect
    // succeeds.
    m_closed.store(!opened);
    return opened;
}

int PMScpiComm::SendCommand(const std::string& cmd, int headerLen)
{
    if (m_closed.load())
        return kLinkLost;
    if (!m_comm)
        return kFailed;
    AutoMutex guard(m_lock);
    // The link may have been lost while this thread waited for the lock, hence the second test.
    if (m_closed.load())
        return kLinkLost;
    // The line feed goes onto a copy, which keeps it out of the log lines.
    std::string text = cmd;
    text += m_terminator;
    int length = static_cast<int>(text.size());
    if (m_comm->Write(text.data(), &length, headerLen) != 0) {
        LOG4CPLUS_ERROR(m_logger, "SendCommand:\"" << cmd << "\" Failed!, Try To ReConnect...");
        return Reopen();
    }
    LOG4CPLUS_INFO(m_logger, "SendCommand:\"" << cmd << "\"Successed!");
    return kDone;
}

int PMScpiComm::GetResponse(const std::string& cmd, std::string& reply, bool isQuery)
{
    if (!m_comm)
        return kFailed;
    AutoMutex guard(m_lock);
    if (m_closed.load())
        return kLinkLost;
    // A 17 from the send also returns here: the command was not repeated on the new link, so
    // waiting for a reply would be pointless.
    const int sent = SendCommand(cmd, 0);
    if (sent != kDone || !isQuery)
        return sent;
    unsigned length = 0;
    const int result = ReadGrowing(*m_comm, m_reply, length, &m_terminator, 0);
    if (result != 0) {
        LOG4CPLUS_ERROR(m_logger, "GetResponse: \"" << cmd << "\"Failed,Try To ReConnect...");
        return Reopen();
    }
    // Takes the text up to the line feed or an earlier NUL; a reply with no final line feed leaves
    // the caller's string alone and still returns 0.
    if (length >= 2 && length <= m_reply.size() && m_reply[length - 1] == '\n')
        reply.assign(m_reply.data(), strnlen(m_reply.data(), length - 1));
    else if (length == 1 && m_reply[0] == '\n')
        reply.clear(); // a bare line feed is an empty reply
    LOG4CPLUS_INFO(m_logger, "GetResponse:\"" << cmd << "\"Successed,The Response:\"" << reply << "\"");
    return kDone;
}

// Binary counterpart of the text query: the end of the reply comes from its 4-byte length header
// instead of a line feed.
int PMScpiComm::GetResponse(const std::string& cmd, char* buffer, int* len)
{
    if (!buffer || !len)
        return 12;
    if (!m_comm)
        return kFailed;
    AutoMutex guard(m_lock);
    if (m_closed.load())
        return kLinkLost;
    const int room = *len;
    const int sent = SendCommand(cmd, 4);
    if (sent != kDone)
        return sent;
    unsigned length = 0;
    // No terminator is passed, because a byte equal to a line feed may occur anywhere in binary
    // data.
    const int result = ReadGrowing(*m_comm, m_reply, length, nullptr, 4);
    if (result != 0) {
        LOG4CPLUS_ERROR(m_logger, "GetResponse: \" " << cmd << " \"Failed,Try To ReConnect...");
        return Reopen();
    }
    // The copy never passes the caller's room: a longer reply is refused, not cut.
    if (room < 0 || length > static_cast<unsigned>(room) || length > m_reply.size()) {
        LOG4CPLUS_ERROR(m_logger, "GetResponse: \" " << cmd << " \" reply of " << length
                                                     << " bytes does not fit " << room);
        return kShape;
    }
    std::memcpy(buffer, m_reply.data(), length);
    *len = static_cast<int>(length);
    LOG4CPLUS_INFO(m_logger, "GetResponse:\" " << cmd << " \"\"Successed!\"");
    return kDone;
}

int PMScpiComm::QueryInt(int* out, const std::string& cmd)
{
    return QueryIntReply(*this, out, cmd);
}

int PMScpiComm::QueryDouble(double* out, const std::string& cmd)
{
    return QueryDoubleReply(*this, out, cmd);
}

// The number found also serves ReadNumericData as the element count, after 2 is raised to 3. An
// unknown model gives 0 and still returns 0 as its result.
int PMScpiComm::GetModelType(unsigned* type)
{
    std::string reply;
    const int result = GetResponse("*IDN?", reply, true);
    if (result != kDone)
        return result;
    unsigned found = 0;
    const char* text = reply.c_str();
    if (Utility::FindSubStrA(text, "QW41"))
        found = 1;
    else if (Utility::FindSubStrA(text, "QW45"))
        found = 2;
    else if (Utility::FindSubStrA(text, "QW46"))
        found = 3;
    else if (Utility::FindSubStrA(text, "QW43"))
        found = 3;
    if (type)
        *type = found;
    return kDone;
}

int PMScpiComm::SetCommunicateRemoteOff()
{
    std::string reply;
    return GetResponse(":COMMUNICATE:REMOTE OFF", reply, false);
}

size_t PMScpiComm::ReplyBufferSize() const
{
    AutoMutex guard(m_lock);
    return m_reply.size();
}

// Old items are deleted first, then the new ones are defined and their counts set. For n = 3 there
// are 4 groups, so normal items 1 to 100 are the group values, 101 to 115 the element values, and
// the list has 24 items. The order of the function arrays fixes the order of the values in each
// reply, so the frame's parser must change with them.
int PMScpiComm::SetupNumericItems(unsigned n)
{
    SetNumericFormatAscii();
    DeleteNumericNormalItems();
    DeleteNumericListItems();
    // With several elements one more group is added, whose element number is past the last: for n
    // = 3 it is 4, which SetNormalItem sends as SIGMA. A single element needs no sum.
    const unsigned groups = n <= 1 ? n : n + 1;
    static constexpr int kGroupFunctions[] = {1,  2,  3,  5,  4,  7, 8,  22, 23, 9,  10, 12, 11,
                                              13, 14, 21, 25, 26, 6, 15, 16, 17, 18, 19, 20};
    static constexpr int kElementFunctions[] = {27, 28, 29, 30, 31};
    static constexpr int kListFunctions[] = {1, 2, 3, 32, 33, 34, 35, 36};
    int item = 1;
    for (unsigned e = 1; e <= groups; ++e)
        for (int f : kGroupFunctions)
            SetNormalItem(item++, f, static_cast<int>(e), -2, false);
    for (unsigned e = 1; e <= n; ++e)
        for (int f : kElementFunctions)
            SetNormalItem(item++, f, static_cast<int>(e), -2, false);
    // List items are numbered separately from normal items, so the counter starts again at 1.
    item = 1;
    for (unsigned e = 1; e <= n; ++e)
        for (int f : kListFunctions)
            SetListItem(item++, f, static_cast<int>(e), -2, false);
    // These counts must match the loops above: 25 and 5 are the lengths of the group and element
    // arrays, 8 that of the list array.
    SetNumericNormalNumber(static_cast<int>(25 * groups + 5 * n));
    SetNumericListNumber(static_cast<int>(8 * n));
    SetNumericListOrder();
    return kDone;
}

int PMScpiComm::ReadNumericData(qw40::MeasureFrame* frame)
{
    if (!frame)
        return kFailed;
    if (!m_numericSetup.load()) {
        unsigned type = 0;
        // Leaves m_numericSetup false, so the next poll asks for the model again.
        if (GetModelType(&type) != kDone)
            return kFailed;
        if (type == 2)
            type = 3;
        SetupNumericItems(type);
        m_numericSetup.store(true);
    }
    std::vector<double> normal;
    if (GetNumericValues(normal, false) != kDone) {
        // A link already given up is left alone; only Connect brings it back. Otherwise it is
        // cycled once, so that the next poll does not start on the remains of this reply.
        if (!m_closed.load() && m_comm) {
            AutoMutex guard(m_lock);
            if (!m_closed.load())
                ReopenOnce();
        }
        return kFailed;
    }
    std::vector<double> list;
    // Both reads must succeed before the frame is touched, so a failure here leaves its previous
    // numbers in place.
    if (GetNumericValues(list, true) != kDone) {
        if (m_comm) {
            AutoMutex guard(m_lock);
            if (!m_closed.load())
                ReopenOnce();
        }
        return kFailed;
    }
    return frame->ParseMeasureData(normal, list, normal.size(), list.size()) ? kDone : kShape;
}

int PMScpiComm::ReadWaveData(qw40::MeasureFrame* frame)
{
    if (!frame || m_wave.empty())
        return kFailed;
    std::fill(m_wave.begin(), m_wave.end(), 0);
    // Room on entry, and after a successful read the number of bytes received, which the
    // conversion below relies on.
    int length = static_cast<int>(m_wave.size());
    const int result = GetResponse(":STORE:WAVE?", m_wave.data(), &length);
    if (result == kShape) {
        // A reply longer than the buffer was read whole and refused: the link is in step.
        frame->InvalidateWave();
        return kShape;
    }
    if (result != kDone) {
        if (m_closed.load() || !m_comm)
            return kFailed;
        AutoMutex guard(m_lock);
        if (m_closed.load())
            return kFailed;
        // The link is usable again, but this poll has no wave: say so, so that the caller does not take
        // the previous record for this poll's.
        ReopenOnce();
        frame->InvalidateWave();
        return kFailed;
    }
    std::vector<float> samples;
    // Unlike an oversized reply, data that cannot be converted makes the link be re-opened before
    // the poll ends with 16.
    if (!qw40::ConvertWaveSamples(static_cast<size_t>(length), samples, m_wave.data())) {
        if (m_closed.load())
            return kFailed;
        AutoMutex guard(m_lock);
        if (ReopenOnce()) {
            frame->InvalidateWave();
            return kShape;
        }
        // Emptied so that the count test below sees no partly converted samples.
        samples.clear();
    }
    // ParseADData gets the samples only when their number equals what the frame expects; a shorter
    // or longer set marks the wave invalid.
    if (samples.size() != frame->WaveFloatCount()) {
        frame->InvalidateWave();
        return kShape;
    }
    return qw40::ParseADData(*frame, samples) ? kDone : kShape;
}

} // namespace SCPI_COMM
