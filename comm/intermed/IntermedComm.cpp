#include "comm/intermed/IntermedComm.h"

#include "compat/module/DllLoader.h"
#include "compat/module/Module.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace INTERMED_COMM {

namespace {

// Transport reads ask for the chunk buffer's size less one: 4096 bytes at first.
constexpr size_t kMinChunk = 4097;
// Length-header replies are read on in requests of this size once the header is in.
constexpr size_t kHeaderModeRead = 4096;
// A terminator that never comes ends the reply here (0x3200000 bytes).
constexpr size_t kTerminatorLimit = 52428800;
// A transport that keeps taking nothing of a write is given up on rather than asked forever.
constexpr int kMaxEmptyWrites = 1000;

// Transport result -> code, in the reading loops of the three modes.
int linkCode(int result)
{
    switch (result) {
    case BASE_COMM::kCommLinkDown:
        return kLinkLost;
    case BASE_COMM::kCommPortError:
        return kIoError;
    case BASE_COMM::kCommDriverError:
        return kNoReply;
    default:
        // Results no transport gives here (-1 from a closed USB link, -4): the link is no use.
        return kLinkLost;
    }
}

} // namespace

IntermedComm::IntermedComm(std::string libraryName, std::string folder)
    : m_libraryName(std::move(libraryName)), m_folder(std::move(folder))
{
}

IntermedComm::IntermedComm(Factory factory) : m_factory(std::move(factory)) {}

IntermedComm::~IntermedComm()
{
    if (m_transport) {
        m_transport->Close();
        m_transport.reset();
    }
}

void IntermedComm::Release()
{
    delete this;
}

bool IntermedComm::loadLibrary()
{
    auto library = std::make_unique<dll_loader>(compat::ResolveModulePath(m_libraryName, m_folder));
    if (!*library)
        return false;
    // A library without the export stays loaded and is not asked again: every Open then answers 10.
    if (auto create = library->function<CreateLinkwayFn>("CreateLinkway"))
        m_factory = create;
    m_library = std::move(library);
    return true;
}

void IntermedComm::createTransport(int type)
{
    try {
        m_transport.reset(m_factory(type));
    } catch (...) {
        m_transport.reset();
    }
}

int IntermedComm::Open(int type, const Utility::SmartPtr<Utility::MemBuffer>& params)
{
    const bool loaded = m_library || m_factory;
    if (!loaded) {
        if (!loadLibrary())
            return kNoReply; // the next Open tries again
        if (!m_transport && m_factory)
            createTransport(type);
        m_transportType = type;
    } else if (type != m_transportType && m_transport && m_factory) {
        m_transport.reset();
        m_transportType = type;
        createTransport(type);
    }
    if (!m_transport && m_factory) {
        m_transportType = type;
        createTransport(type);
    }
    if (!m_transport)
        return kBadParameter;
    int result = m_transport->Open(params);
    if (result == 0)
        return kDone;
    return result == BASE_COMM::kCommLinkDown ? kLinkLost : kBadParameter;
}

int IntermedComm::Close()
{
    if (!m_transport)
        return kDone;
    switch (m_transport->Close()) {
    case BASE_COMM::kCommLinkDown:
        return kLinkLost;
    case BASE_COMM::kCommDriverError:
        return kNoReply;
    default:
        return kDone;
    }
}

int IntermedComm::Control(int cmd, int* value, int)
{
    if (m_transport)
        m_transport->Control(cmd, value);
    return kNoReply;
}

int IntermedComm::Write(const void* buf, int* len, int headerLen)
{
    if (!m_transport)
        return kLinkLost;
    if (!len)
        return kBadParameter;
    int64_t remaining = *len;
    if (remaining < 0)
        return kLinkLost;
    const auto* bytes = static_cast<const uint8_t*>(buf);
    int emptyWrites = 0;
    while (remaining > 0) {
        int result = m_transport->Write(bytes, static_cast<int>(remaining), headerLen);
        if (result == BASE_COMM::kCommBadArgument)
            return kBadParameter;
        if (result < 0)
            return linkCode(result);
        if (result == 0) {
            if (++emptyWrites >= kMaxEmptyWrites)
                return kLinkLost;
            continue;
        }
        emptyWrites = 0;
        remaining -= result;
        if (remaining > 0)
            bytes += result;
    }
    if (remaining < 0) // the transport reported more than it was given
        return kLinkLost;
    m_replyExpected = true;
    return kDone;
}

int IntermedComm::Read(void* dst, unsigned* len, const char* term, int mode)
{
    if (!m_transport)
        return kLinkLost;
    if (!len)
        return kBadParameter;
    if (m_reply.empty()) {
        int result = mode == 0  ? readByTerminator(term ? *term : '\n')
                     : mode > 0 ? readByHeader(mode)
                                : readFixed(-static_cast<int64_t>(mode));
        if (result != kDone) {
            m_reply.clear();
            return result;
        }
    }
    if (m_reply.empty())
        return kNoReply;
    if (m_reply.size() > UINT_MAX) {
        m_reply.clear();
        return kLinkLost;
    }
    const auto size = static_cast<unsigned>(m_reply.size());
    if (*len < size) {
        // Kept for the next Read, which hands it out without reading the transport.
        *len = size;
        m_replyExpected = true;
        return kBufferTooSmall;
    }
    if (!dst)
        return kBadParameter;
    *len = size;
    std::memcpy(dst, m_reply.data(), size);
    m_reply.clear();
    return kDone;
}

int IntermedComm::readTransport(size_t ask)
{
    ask = std::min(ask, m_chunk.size() - 1);
    return m_transport->Read(m_chunk.data(), static_cast<int>(std::min<size_t>(ask, INT_MAX)));
}

void IntermedComm::appendChunk(size_t count, bool growChunk)
{
    m_reply.insert(m_reply.end(), m_chunk.begin(), m_chunk.begin() + static_cast<std::ptrdiff_t>(count));
    // The chunk grows with the reply, so that a large reply takes few transport reads.
    if (growChunk && m_reply.size() >= m_chunk.size())
        m_chunk.resize(m_reply.size() + 1);
}

int IntermedComm::readByTerminator(char terminator)
{
    if (!m_replyExpected)
        return kNoReply;
    if (m_chunk.size() < kMinChunk)
        m_chunk.resize(kMinChunk);
    for (;;) {
        int result = readTransport(m_chunk.size() - 1);
        if (result == BASE_COMM::kCommLinkDown)
            return kLinkLost;
        if (result == BASE_COMM::kCommPortError)
            return kIoError;
        if (result == BASE_COMM::kCommBadArgument)
            return kBadParameter;
        if (result == BASE_COMM::kCommDriverError)
            return kNoReply;
        if (result <= 0) {
            // Nothing more came: an empty reply is "no reply", but a reply without its terminator is
            // incomplete and must not pass for a whole one.
            if (!m_reply.empty())
                return kLinkLost;
            break;
        }
        const auto count = static_cast<size_t>(result);
        const uint8_t last = m_chunk[count - 1];
        appendChunk(count, true);
        if (last == static_cast<uint8_t>(terminator) || last == '\n')
            break;
        // A terminator that never comes: the reply is cut off and reported as incomplete.
        if (m_reply.size() > kTerminatorLimit)
            return kLinkLost;
    }
    m_replyExpected = false;
    return kDone;
}

int IntermedComm::readByHeader(int headerLen)
{
    if (!m_replyExpected)
        return kNoReply;
    if (headerLen > 4)
        return kBadParameter;
    if (m_chunk.size() < kMinChunk)
        m_chunk.resize(kMinChunk);
    int result = readTransport(m_chunk.size() - 1);
    if (result < headerLen)
        return kLinkLost;
    uint32_t announced = 0;
    for (int i = 0; i < headerLen; ++i)
        announced |= static_cast<uint32_t>(m_chunk[static_cast<size_t>(i)]) << (8 * i);
    if (announced == 0)
        return kIoError;
    int64_t missing = static_cast<int64_t>(announced) + headerLen - result;
    if (missing < 0)
        return kIoError;
    m_reply.assign(m_chunk.begin() + headerLen, m_chunk.begin() + result);
    while (missing > 0) {
        result = readTransport(kHeaderModeRead);
        if (result == 0)
            return kIoError;
        if (result < 0)
            return linkCode(result);
        appendChunk(static_cast<size_t>(result), false);
        missing -= result;
    }
    if (missing != 0) // more bytes than announced
        return kLinkLost;
    m_replyExpected = false;
    return kDone;
}

int IntermedComm::readFixed(int64_t count)
{
    if (!m_replyExpected)
        return kNoReply;
    if (m_chunk.size() < kMinChunk)
        m_chunk.resize(kMinChunk);
    int64_t remaining = count;
    while (remaining > 0) {
        int result = readTransport(m_chunk.size() - 1);
        if (result == 0)
            return kIoError;
        if (result < 0)
            return linkCode(result);
        appendChunk(static_cast<size_t>(result), true);
        remaining -= result;
    }
    if (remaining != 0) // more bytes than asked for
        return kLinkLost;
    m_replyExpected = false;
    return kDone;
}

} // namespace INTERMED_COMM
