#include "comm/tcp/NewTcpComm.h"

#include "base/Logging.h"
#include "base/ProgramFolder.h"
#include "comm/TransportParams.h"
#include "compat/net/Socket.h"

#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace BASE_COMM {

namespace {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kSendTimeoutMs = 3000;
constexpr int kReplyTimeoutMs = 5000;
// A reply larger than a Read can count is refused rather than wrapped.
constexpr size_t kMaxReply = INT_MAX - 1;
// The free room offered to each socket read; the buffer doubles when less is left.
constexpr size_t kMinReceiveRoom = 64 * 1024;
// Bytes left over from an earlier exchange are taken out before a command goes; a peer that never stops
// sending cannot keep Write here for longer than this many reads.
constexpr int kMaxStaleReads = 64;

log4cplus::Logger createLogger()
{
    std::string folder;
    GetTempLogFolder(folder);
    return Utility::CreateFileLogger("TCP", folder + "TcpComm.log");
}

} // namespace

NewTcpComm::NewTcpComm() : m_logger(createLogger()), m_client(*this)
{
    LOG4CPLUS_INFO(m_logger, "TCP is Constructed()");
}

NewTcpComm::~NewTcpComm()
{
    LOG4CPLUS_INFO(m_logger, "TCP is Destoryed()");
    Close();
}

void NewTcpComm::Release()
{
    delete this;
}

int NewTcpComm::Open(const Utility::SmartPtr<Utility::MemBuffer>& params)
{
    if (!params) {
        LOG4CPLUS_ERROR(m_logger, "Open failed PARAM_ERR0R!");
        return kCommBadArgument;
    }
    TCP_PARAM block;
    // A block shorter than its layout is refused like a missing one: its bytes cannot be trusted.
    if (!DecodeParam(params->GetBuffer(), params->GetSize(), block)) {
        LOG4CPLUS_ERROR(m_logger, "Open failed PARAM_ERR0R!(reinterpret_cast)");
        return kCommBadArgument;
    }
    if (m_client.HasStarted())
        m_client.Stop();
    m_connected = m_sent = m_replyComplete = false;
    m_reply.Clear();
    m_status = 0;
    m_expectedSend = 0;
    m_readOffset = 0;

    // The address is dotted IPv4 text, the same bytes in the ANSI code page and in ASCII.
    auto port = static_cast<uint16_t>(static_cast<uint32_t>(block.port) & 0xFFFFu);
    if (!m_client.Start(block.Host(), port, kConnectTimeoutMs) || !m_connected)
        return kCommLinkDown;
    LOG4CPLUS_INFO(m_logger, "Open Successed!");
    return 0;
}

void NewTcpComm::dropStaleBytes()
{
    m_discarding = true;
    // A read that finds nothing ends it at once: one system call when, as usual, nothing is there.
    for (int i = 0; i < kMaxStaleReads && m_client.HasStarted(); ++i)
        if (!m_client.Receive(0))
            break;
    m_discarding = false;
}

int NewTcpComm::Write(const void* buf, int len, int headerLen)
{
    m_headerLen = headerLen;
    // Whatever the link delivered since the last reply (late bytes, the peer's close) is taken in now, so
    // that a closed link is seen before sending and late bytes never mix into the next reply.
    dropStaleBytes();
    if (!m_connected)
        return kCommLinkDown;
    if (!buf || len < 0) {
        LOG4CPLUS_ERROR(m_logger, "Write failed PARAM_ERR!");
        return kCommBadArgument;
    }
    if (m_status != 0)
        return kCommLinkDown;
    m_readOffset = 0;
    m_expectedSend = static_cast<size_t>(len);
    m_sent = false;
    m_replyComplete = false;
    // The reply starts empty before the command goes out: bytes of the reply may arrive while sending.
    m_reply.Clear();
    if (!m_client.Send(buf, static_cast<size_t>(len), kSendTimeoutMs))
        return kCommLinkDown;
    return m_sent ? len : kCommLinkDown;
}

int NewTcpComm::Read(void* buf, int len)
{
    if (!m_connected)
        return kCommLinkDown;
    if (!buf || len <= 0) {
        LOG4CPLUS_ERROR(m_logger, "Read failed PARAM_ERR!");
        return kCommBadArgument;
    }
    compat::net::Deadline deadline(kReplyTimeoutMs);
    const auto want = static_cast<size_t>(len);
    auto* out = static_cast<uint8_t*>(buf);
    // While waiting, the first Read of a reply copies what has arrived into the caller's buffer, so that
    // copying a large reply overlaps its arrival instead of following it. What it hands out is decided only
    // once the reply is complete; bytes beyond that count are of no meaning to the caller.
    size_t copied = 0;
    const bool early = !m_replyComplete && m_readOffset == 0;
    // A link that closes or fails while waiting can bring no reply: give up at once rather than at the
    // end of the reply time.
    while (!m_replyComplete && m_connected && m_status == 0 && !deadline.expired()) {
        receiveReply(deadline.remainingMs());
        size_t upto = std::min(m_reply.Size(), want);
        if (early && upto > copied) {
            std::memcpy(out + copied, m_reply.Data() + copied, upto - copied);
            copied = upto;
        }
    }
    if (!m_replyComplete || m_status != 0)
        return kCommLinkDown;

    const size_t n = m_reply.Size();
    size_t start = m_readOffset;
    size_t count = 0;
    if (n <= want && m_readOffset == 0) {
        // The whole reply fits: handed out whole, again on every Read until the next Write.
        count = n;
    } else {
        // Larger replies go out in pieces of len - 1 bytes until the rest fits.
        size_t rest = n - m_readOffset;
        count = rest > want ? want - 1 : rest;
        m_readOffset += count;
    }
    size_t done = start == 0 ? std::min(copied, count) : 0;
    if (count > done)
        std::memcpy(out + done, m_reply.Data() + start + done, count - done);
    return static_cast<int>(count);
}

int NewTcpComm::ReadInPlace(const uint8_t** data)
{
    if (!m_connected)
        return kCommLinkDown;
    if (!data) {
        LOG4CPLUS_ERROR(m_logger, "ReadInPlace failed PARAM_ERR!");
        return kCommBadArgument;
    }
    compat::net::Deadline deadline(kReplyTimeoutMs);
    while (!m_replyComplete && m_connected && m_status == 0 && !deadline.expired())
        receiveReply(deadline.remainingMs());
    if (!m_replyComplete || m_status != 0)
        return kCommLinkDown;
    // What Read has not handed out in pieces yet: all of it, unless Read took pieces of it first.
    *data = m_reply.Data() + m_readOffset;
    return static_cast<int>(m_reply.Size() - m_readOffset);
}

void NewTcpComm::receiveReply(int timeoutMs)
{
    // Right after the command nothing of its reply can be there yet, so wait before reading; once the
    // reply is arriving its next bytes usually are, so read first and wait only when that read would block.
    if (m_reply.Size() == 0)
        m_client.Poll(timeoutMs);
    else
        m_client.Receive(timeoutMs);
}

int NewTcpComm::Control(int cmd, int* value)
{
    if (cmd != kControlLastOpenError || !value)
        return kCommDriverError;
    *value = m_client.LastStartError();
    return 0;
}

int NewTcpComm::Close()
{
    if (m_client.HasStarted())
        m_client.Stop();
    m_connected = m_sent = m_replyComplete = false;
    LOG4CPLUS_WARN(m_logger, "Connection is already Closed! ");
    return kCommLinkDown;
}

bool NewTcpComm::replyIsComplete() const
{
    const size_t n = m_reply.Size();
    const uint8_t* bytes = m_reply.Data();
    if (m_headerLen >= 1 && m_headerLen <= 4) {
        const auto h = static_cast<size_t>(m_headerLen);
        if (n < h)
            return false;
        uint64_t announced = 0;
        for (size_t i = 0; i < h; ++i)
            announced |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        // Exactly: a reply longer than announced never completes.
        return announced == n - h;
    }
    return n > 0 && (bytes[n - 1] == 0 || bytes[n - 1] == '\n');
}

void NewTcpComm::OnConnect()
{
    m_status = 0;
    m_connected = true;
}

void NewTcpComm::OnSend(size_t count)
{
    if (count == m_expectedSend) {
        m_status = 0;
        m_sent = true;
    } else {
        m_status = kCommLinkDown;
    }
}

uint8_t* NewTcpComm::ReceiveBuffer(size_t& room)
{
    if (m_discarding) {
        room = 0;
        return nullptr;
    }
    // Geometric growth: a reply of tens of megabytes must not be copied once per arriving piece.
    uint8_t* tail = m_reply.ReserveTail(kMinReceiveRoom);
    room = tail ? m_reply.TailRoom() : 0;
    return tail;
}

void NewTcpComm::OnReceive(const uint8_t* data, size_t count)
{
    if (m_discarding)
        return;
    const bool inPlace = data == m_reply.Data() + m_reply.Size();
    if (count > kMaxReply - std::min(kMaxReply, m_reply.Size()) ||
        (!inPlace && !m_reply.Append(data, count))) {
        // Too large to hand out, or no memory for it: the link is of no further use.
        m_client.Stop();
        OnClose();
        return;
    }
    if (inPlace)
        m_reply.Commit(count);
    m_status = 0;
    if (replyIsComplete())
        m_replyComplete = true;
}

void NewTcpComm::OnClose()
{
    m_status = kCommLinkDown;
    m_connected = false;
}

void NewTcpComm::OnError(compat::net::SocketOperation, int)
{
    OnClose();
}

} // namespace BASE_COMM
