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
// readTransportInPlace's answer when the transport keeps no whole reply: not one of the codes.
constexpr int kNotInPlace = -1;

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
    if (m_reply.Empty()) {
        // Assembling in the caller's buffer spares a copy of large replies; its contents count only when
        // the result is 0, as always.
        m_direct = static_cast<uint8_t*>(dst);
        m_directRoom = dst ? *len : 0;
        m_directSize = 0;
        int result = mode == 0  ? readByTerminator(term ? *term : '\n')
                     : mode > 0 ? readByHeader(mode)
                                : readFixed(-static_cast<int64_t>(mode));
        const bool direct = m_direct != nullptr;
        const size_t directSize = m_directSize;
        m_direct = nullptr;
        if (result != kDone) {
            m_reply.Clear();
            return result;
        }
        if (direct) {
            if (directSize == 0)
                return kNoReply;
            *len = static_cast<unsigned>(directSize);
            return kDone;
        }
    }
    if (m_reply.Empty())
        return kNoReply;
    if (m_reply.Size() > UINT_MAX) {
        m_reply.Clear();
        return kLinkLost;
    }
    const auto size = static_cast<unsigned>(m_reply.Size());
    if (*len < size) {
        // Kept for the next Read, which hands it out without reading the transport.
        *len = size;
        m_replyExpected = true;
        return kBufferTooSmall;
    }
    if (!dst)
        return kBadParameter;
    *len = size;
    std::memcpy(dst, m_reply.Data(), size);
    m_reply.Clear();
    return kDone;
}

int IntermedComm::ReadInPlace(const uint8_t** data, unsigned* len, const char* term, int mode)
{
    if (!m_transport)
        return kLinkLost;
    if (!data || !len)
        return kBadParameter;
    if (m_reply.Empty() && mode == 0 && m_replyExpected) {
        const int result = readTransportInPlace(data, len, term ? *term : '\n');
        if (result != kNotInPlace)
            return result;
    }
    // Any other reply is read as Read reads it, into a buffer of our own that grows to fit it.
    if (m_inPlace.size() < kMinChunk)
        m_inPlace.resize(kMinChunk);
    *len = static_cast<unsigned>(m_inPlace.size());
    int result = Read(m_inPlace.data(), len, term, mode);
    if (result == kBufferTooSmall) {
        m_inPlace.resize(static_cast<size_t>(*len));
        result = Read(m_inPlace.data(), len, term, mode);
    }
    if (result == kDone)
        *data = m_inPlace.data();
    return result;
}

// The reply of a terminator read straight from the transport's buffer; kNotInPlace when the transport
// keeps no whole reply. The results are those of readByTerminator over the same reply.
int IntermedComm::readTransportInPlace(const uint8_t** data, unsigned* len, char terminator)
{
    const uint8_t* bytes = nullptr;
    const int result = m_transport->ReadInPlace(&bytes);
    switch (result) {
    case BASE_COMM::kCommNotOpen:
        return kNotInPlace;
    case BASE_COMM::kCommLinkDown:
        return kLinkLost;
    case BASE_COMM::kCommPortError:
        return kIoError;
    case BASE_COMM::kCommBadArgument:
        return kBadParameter;
    case BASE_COMM::kCommDriverError:
        return kNoReply;
    default:
        break;
    }
    if (result < 0 || (result > 0 && !bytes))
        return kLinkLost;
    if (result == 0) {
        m_replyExpected = false;
        return kNoReply;
    }
    const auto size = static_cast<size_t>(result);
    const uint8_t last = bytes[size - 1];
    // A reply without its terminator is incomplete, and one beyond the terminator limit is cut off: both
    // are reported as incomplete, as when they are assembled piece by piece.
    if ((last != static_cast<uint8_t>(terminator) && last != '\n') || size > kTerminatorLimit)
        return kLinkLost;
    m_replyExpected = false;
    *data = bytes;
    *len = static_cast<unsigned>(size);
    return kDone;
}

// Common start of the three readers: only a written command has a reply to read.
bool IntermedComm::startReader()
{
    if (!m_replyExpected)
        return false;
    m_chunkSize = std::max(m_chunkSize, kMinChunk);
    return true;
}

size_t IntermedComm::assembledSize() const
{
    return m_direct ? m_directSize : m_reply.Size();
}

uint8_t* IntermedComm::assembledData()
{
    return m_direct ? m_direct : m_reply.Data();
}

// One transport read of at most `ask` bytes onto the end of the reply. Out of memory counts as a lost link.
int IntermedComm::readTransport(size_t ask)
{
    ask = std::min<size_t>(ask, INT_MAX);
    if (m_direct) {
        if (ask <= m_directRoom - m_directSize) {
            int result = m_transport->Read(m_direct + m_directSize, static_cast<int>(ask));
            if (result > 0)
                m_directSize += std::min(static_cast<size_t>(result), ask);
            return result;
        }
        // The caller's buffer cannot take this read: the reply goes on in our own.
        bool moved = m_reply.Append(m_direct, m_directSize);
        m_direct = nullptr;
        if (!moved)
            return BASE_COMM::kCommLinkDown;
    }
    uint8_t* tail = m_reply.ReserveTail(ask);
    if (!tail)
        return BASE_COMM::kCommLinkDown;
    int result = m_transport->Read(tail, static_cast<int>(ask));
    if (result > 0)
        m_reply.Commit(std::min(static_cast<size_t>(result), ask));
    return result;
}

void IntermedComm::growChunk()
{
    if (assembledSize() >= m_chunkSize)
        m_chunkSize = assembledSize() + 1;
}

int IntermedComm::readByTerminator(char terminator)
{
    if (!startReader())
        return kNoReply;
    for (;;) {
        int result = readTransport(m_chunkSize - 1);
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
            if (assembledSize() > 0)
                return kLinkLost;
            break;
        }
        growChunk();
        const uint8_t last = assembledData()[assembledSize() - 1];
        if (last == static_cast<uint8_t>(terminator) || last == '\n')
            break;
        // A terminator that never comes: the reply is cut off and reported as incomplete.
        if (assembledSize() > kTerminatorLimit)
            return kLinkLost;
    }
    m_replyExpected = false;
    return kDone;
}

int IntermedComm::readByHeader(int headerLen)
{
    if (!startReader())
        return kNoReply;
    if (headerLen > 4)
        return kBadParameter;
    int result = readTransport(m_chunkSize - 1);
    if (result < headerLen)
        return kLinkLost;
    const uint8_t* header = assembledData();
    uint32_t announced = 0;
    for (int i = 0; i < headerLen; ++i)
        announced |= static_cast<uint32_t>(header[i]) << (8 * i);
    if (announced == 0)
        return kIoError;
    int64_t missing = static_cast<int64_t>(announced) + headerLen - result;
    if (missing < 0)
        return kIoError;
    if (m_direct) {
        std::memmove(m_direct, m_direct + headerLen, m_directSize - static_cast<size_t>(headerLen));
        m_directSize -= static_cast<size_t>(headerLen);
    } else {
        m_reply.ErasePrefix(static_cast<size_t>(headerLen));
    }
    while (missing > 0) {
        result = readTransport(kHeaderModeRead);
        if (result == 0)
            return kIoError;
        if (result < 0)
            return linkCode(result);
        missing -= result;
    }
    if (missing != 0) // more bytes than announced
        return kLinkLost;
    m_replyExpected = false;
    return kDone;
}

int IntermedComm::readFixed(int64_t count)
{
    if (!startReader())
        return kNoReply;
    int64_t remaining = count;
    while (remaining > 0) {
        int result = readTransport(m_chunkSize - 1);
        if (result == 0)
            return kIoError;
        if (result < 0)
            return linkCode(result);
        growChunk();
        remaining -= result;
    }
    if (remaining != 0) // more bytes than asked for
        return kLinkLost;
    m_replyExpected = false;
    return kDone;
}

} // namespace INTERMED_COMM
