#include "app/scpi/QWSCPIComm.h"

#include "app/scpi/HexBlock.h"
#include "app/scpi/IntermedLink.h"
#include "base/Logging.h"
#include "base/TextConvert.h"
#include "comm/IIntermedComm.h"
#include "compat/module/DllLoader.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace SCPI_COMM {

namespace {

// Longest name component we hand to the file system (NAME_MAX is 255 bytes on Linux).
constexpr size_t kMaxLogNameBytes = 200;

std::string logNameComponent(const std::wstring& name)
{
    std::string text = Utility::wstringToString(name, Utility::lenientConversion);
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            c = '_';
    }
    if (text.size() > kMaxLogNameBytes) {
        size_t cut = kMaxLogNameBytes;
        // Never cut a UTF-8 sequence in two.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

// Whether INFO lines may reach any logger: the suite sets every logger's level through the one threshold,
// which stays above INFO unless diagnosis lowers it. Asked first on every exchange, it spares two look-ups
// in the logger's hierarchy per exchange when nothing is logged, as is usual.
bool InfoMayBeLogged()
{
    return Utility::LogThreshold() <= log4cplus::INFO_LOG_LEVEL;
}

} // namespace

std::string ConnectionLogFileName(const std::string& prefix, const std::wstring& name)
{
    return prefix + logNameComponent(name) + ".log";
}

log4cplus::Logger CreateConnectionLogger(const std::string& prefix, const std::wstring& name)
{
    return Utility::CreateTempLogger(ConnectionLogFileName(prefix, name));
}

QWSCPIComm::QWSCPIComm(const std::wstring& connectionName, int channelCount)
    : m_channelCount(channelCount), m_logger(CreateConnectionLogger("QWScpiComm_", connectionName))
{
    m_comm = LoadIntermedComm("Relaybridge.dll", m_library);
    if (!*m_library)
        LOG4CPLUS_WARN(m_logger, "Relaybridge.dll not loaded: " << m_library->error());
    m_openParams = new Utility::MemBuffer;
    m_reply.resize(128);
    LOG4CPLUS_INFO(m_logger, "QWSCPIComm is Constructed()");
}

QWSCPIComm::~QWSCPIComm()
{
    ReleaseIntermedComm(m_comm, m_library);
    m_reply.clear();
    LOG4CPLUS_INFO(m_logger, "QWSCPIComm is Destoryed()");
}

int QWSCPIComm::Connect(const Utility::SmartPtr<Utility::MemBuffer>& params, int type)
{
    if (!IsClosed())
        Disconnect();
    if (!m_comm)
        return result::Failed;
    {
        AutoMutex guard(m_lock);
        m_type = type;
        if (params && params->GetSize() > 0)
            m_openParams->CopyData(params->GetBuffer(), params->GetSize());
        else
            m_openParams->Alloc(0);
        m_terminator = type == 1 ? '\n' : '\0';
    }
    // The open runs without the lock: nothing else can use a closed link.
    if (m_comm->Open(m_type, m_openParams) != 0)
        return result::Failed;
    m_closed.store(0);
    std::string reply;
    SendCmdAndGetResStr("*CLS", reply, false);
    if (SendCmdAndGetResStr("*IDN?", reply, true) == result::Done)
        return result::Done;
    Disconnect();
    return result::Failed;
}

int QWSCPIComm::LastOpenError() const
{
    AutoMutex guard(m_lock);
    return SCPI_COMM::LastOpenError(m_comm.get(), m_type);
}

void QWSCPIComm::Disconnect()
{
    if (IsClosed())
        return;
    AutoMutex guard(m_lock);
    if (m_comm)
        m_comm->Close();
    m_closed.store(1);
}

int QWSCPIComm::Reopen()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_comm->Close();
        if (m_comm->Open(m_type, m_openParams) == 0)
            return result::Reopened;
    }
    m_closed.store(1);
    return result::LinkLost;
}

int QWSCPIComm::SendCommand(const std::string& command)
{
    if (IsClosed())
        return result::LinkLost;
    if (!m_comm)
        return result::Failed;
    // Analyser commands end with ';' and never with a line feed, whatever the transport.
    m_command.assign(command);
    m_command += ';';
    int length = static_cast<int>(m_command.size());
    if (m_comm->Write(m_command.data(), &length, 0) == 0) {
        if (InfoMayBeLogged())
            LOG4CPLUS_INFO(m_logger, "SendCommand: \" " << command << " \" Successed!");
        return result::Done;
    }
    LOG4CPLUS_WARN(m_logger, "SendCommand: \" " << command << " \" Failed!, Try To ReConnect...");
    return Reopen();
}

int QWSCPIComm::Exchange(const std::string& command, bool isQuery, const ReplySink& sink, bool inPlace)
{
    if (!m_comm)
        return result::Failed;
    AutoMutex guard(m_lock);
    const int sent = SendCommand(command);
    if (sent != result::Done)
        return sent;
    if (!isQuery)
        return result::Done;

    if (inPlace) {
        const uint8_t* bytes = nullptr;
        unsigned length = 0;
        if (m_comm->ReadInPlace(&bytes, &length, &m_terminator, 0) == INTERMED_COMM::kDone) {
            const auto* text = reinterpret_cast<const char*>(bytes);
            if (length > 0 && (text[length - 1] == '\0' || text[length - 1] == '\n')) {
                if (InfoMayBeLogged())
                    LOG4CPLUS_INFO(m_logger,
                                   "GetResponse: \" "
                                       << command << " \" Successed! The Response: \""
                                       << std::string(text, strnlen(text, std::min<size_t>(50, length - 1)))
                                       << "\"");
                if (sink)
                    sink(text, length - 1);
            }
            return result::Done;
        }
        LOG4CPLUS_WARN(m_logger, "GetResponse: \" " << command << " \"Failed!, Try To ReConnect...");
        return Reopen();
    }

    unsigned length = 0;
    const int result = ReadGrowing(*m_comm, m_reply, length, &m_terminator, 0);
    if (result == INTERMED_COMM::kDone) {
        if (length > 0 && length <= m_reply.size() &&
            (m_reply[length - 1] == '\0' || m_reply[length - 1] == '\n')) {
            m_reply[length - 1] = '\0';
            if (InfoMayBeLogged())
                LOG4CPLUS_INFO(m_logger, "GetResponse: \" "
                                             << command << " \" Successed! The Response: \""
                                             << std::string(m_reply.data(), strnlen(m_reply.data(), 50))
                                             << "\"");
            // The reply is handed over without looking for a NUL in it: a text reply ends at its first
            // (SendCmdAndGetResStr), a block decoder refuses one in the payload and ignores what follows
            // it, and a block's text is too long to scan once more.
            if (sink)
                sink(m_reply.data(), length - 1);
        }
        // A reply without a final NUL or line feed counts as done, with the reply left as it was.
        return result::Done;
    }
    LOG4CPLUS_WARN(m_logger, "GetResponse: \" " << command << " \"Failed!, Try To ReConnect...");
    return Reopen();
}

int QWSCPIComm::SendCmdAndGetResStr(const std::string& command, std::string& reply, bool isQuery)
{
    return Exchange(command, isQuery,
                    [&reply](const char* text, size_t length) { reply.assign(text, strnlen(text, length)); });
}

int QWSCPIComm::QueryBool(bool& value, const std::string& command)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(command, reply, true);
    if (result == result::Done)
        value = std::atoi(reply.c_str()) > 0;
    return result;
}

int QWSCPIComm::QueryInt(uint8_t& value, const std::string& command)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(command, reply, true);
    if (result == result::Done)
        value = static_cast<uint8_t>(std::atoi(reply.c_str()));
    return result;
}

int QWSCPIComm::QueryUInt(uint32_t& value, const std::string& command)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(command, reply, true);
    if (result == result::Done) {
        // Truncation of what does not fit is undefined for a plain cast: go through a 64-bit integer and
        // keep its low 32 bits, as a 32-bit conversion of the instrument's numbers would.
        const double number = std::strtod(reply.c_str(), nullptr);
        value =
            number >= -9.2e18 && number <= 9.2e18 ? static_cast<uint32_t>(static_cast<int64_t>(number)) : 0;
    }
    return result;
}

int QWSCPIComm::QueryFloat(float& value, const std::string& command)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(command, reply, true);
    if (result == result::Done)
        value = static_cast<float>(std::strtod(reply.c_str(), nullptr));
    return result;
}

int QWSCPIComm::QueryDouble(double& value, const std::string& command)
{
    std::string reply;
    const int result = SendCmdAndGetResStr(command, reply, true);
    if (result == result::Done)
        value = std::strtod(reply.c_str(), nullptr);
    return result;
}

int QWSCPIComm::QueryBlock(const std::string& command, std::vector<uint8_t>& bytes)
{
    // The list keeps its size from update to update, so that decoding a block of the same size neither
    // reallocates nor clears it first.
    bool received = false;
    const int result = QueryBlockText(command, [&bytes, &received](const char* text, size_t length) {
        ParseBlockHeader(text, length, bytes);
        received = true;
    });
    if (!received)
        bytes.clear();
    return result;
}

int QWSCPIComm::QueryBlockText(const std::string& command, const ReplySink& sink)
{
    const int result = Exchange(command, true, sink, true);
    if (result == result::Done)
        return result::Done;
    if (!m_comm)
        return result::Failed;
    // A failed block query tries the link again even when the exchange already re-opened it: the
    // acquisition loop counts on a fresh link for its next try.
    AutoMutex guard(m_lock);
    if (IsClosed())
        return result::Failed;
    return Reopen();
}

int QWSCPIComm::GetDataHdr(std::vector<uint8_t>& bytes)
{
    const int result = QueryBlock(":SYST:QWDA:HDR?", bytes);
    if (result != result::Done)
        return result;
    return bytes.empty() ? result::BlockRefused : result::Done;
}

int QWSCPIComm::ClearDataEx()
{
    std::string reply;
    return SendCmdAndGetResStr("SYSTem:QWDAta:EX:CLS", reply, false);
}

size_t QWSCPIComm::ReplyBufferSize() const
{
    AutoMutex guard(m_lock);
    return m_reply.size();
}

} // namespace SCPI_COMM
