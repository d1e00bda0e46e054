// The update thread's side of the file-transfer (7) and chat (11) messages: each is read whole, header
// and the data its kind carries, so that the session stays in step whatever the window thread does with
// it; the copy goes to the extension sink. Data longer than the viewer reads for its kind is read and
// discarded (servers that send it are answered as if the message had been ignored).
#include "remote/core/ClientConnection.h"
#include "remote/core/Log.h"
#include "remote/core/filetransfer/FileTransferMessage.h"
#include "remote/core/filetransfer/TextChatMessage.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace remote {

namespace {

bool SetSocketTimeout(int sock, int option, int ms, int defaultSeconds)
{
    if (sock < 0)
        return false;
    if (ms < 0)
        ms = defaultSeconds * 1000;
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    return ::setsockopt(sock, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

} // namespace

bool ClientConnection::SetReceiveTimeout(int ms)
{
    std::scoped_lock lock(m_receiveTimeoutLock);
    m_receiveTimeoutMs = ms < 0 ? m_options.FileTransferTimeout * 1000 : ms;
    return SetSocketTimeout(m_sock, SO_RCVTIMEO, ms, m_options.FileTransferTimeout);
}

bool ClientConnection::ReceiveTimeoutLifted(void* self)
{
    auto* c = static_cast<ClientConnection*>(self);
    std::scoped_lock lock(c->m_receiveTimeoutLock);
    if (c->m_receiveTimeoutMs != 0)
        return false;
    SetSocketTimeout(c->m_sock, SO_RCVTIMEO, 0, 0);
    return true;
}

bool ClientConnection::SetSendTimeout(int ms)
{
    return SetSocketTimeout(m_sock, SO_SNDTIMEO, ms, m_options.FileTransferTimeout);
}

void ClientConnection::DiscardExact(uint64_t length)
{
    uint8_t chunk[4096];
    while (length > 0) {
        const std::size_t n = length > sizeof chunk ? sizeof chunk : std::size_t(length);
        ReadExact(chunk, n);
        length -= n;
    }
}

void ClientConnection::ReadFileTransferMessage()
{
    ExtensionMessage m;
    m.type = filetransfer::kMessageType;
    m.header[0] = m.type;
    ReadExact(m.header.data() + 1, 11);
    const filetransfer::Header h = filetransfer::DecodeHeader(m.header);
    if (filetransfer::CarriesData(h.kind, h.value)) {
        if (h.length <= filetransfer::DataBound(h.kind, h.value)) {
            m.data.resize(h.length);
            ReadExact(m.data.data(), h.length);
        } else {
            Log(2, "FileTransfer: %u data bytes of kind %u dropped\n", h.length, unsigned(h.kind));
            DiscardExact(h.length);
            m.dropped = true;
        }
    }
    // Versions 2 and 3 put the size's high half behind the download header, outside its data length.
    // A refusal (the low half -1 and a name without a date: the server opened nothing) may come without
    // it, as from servers that answer a file they cannot open with the header alone. Its -1 high half, when
    // sent, starts with a byte no server message starts with, so the next read tells (ReadLoop).
    if (h.kind == filetransfer::kDownloadHeader && m_fileTransferVersion != 1 &&
        h.value == filetransfer::kRefused && !filetransfer::NamesDatedFile(m.data)) {
        m.sizeHigh = filetransfer::kRefused;
        m_refusalHighHalfMayFollow = true;
    } else if (h.kind == filetransfer::kDownloadHeader && m_fileTransferVersion != 1) {
        uint8_t high[4];
        ReadExact(high, 4);
        m.sizeHigh =
            (uint32_t(high[0]) << 24) | (uint32_t(high[1]) << 16) | (uint32_t(high[2]) << 8) | high[3];
    }
    if (h.kind == filetransfer::kProtocolVersion && h.detail >= 1 && h.detail <= 3)
        m_fileTransferVersion = h.detail;
    if (ExtensionSink* sink = m_extensionSink)
        sink->ExtensionMessageArrived(std::move(m));
}

void ClientConnection::ReadTextChatMessage()
{
    ExtensionMessage m;
    m.type = chat::kMessageType;
    m.header[0] = m.type;
    ReadExact(m.header.data() + 1, 7);
    const uint32_t length = chat::DecodeLength(m.header);
    // Values with the top bit set are controls (or unknown ones) and carry no text.
    if (length < 0x80000000u) {
        if (length <= chat::kMaxText) {
            m.data.resize(length);
            ReadExact(m.data.data(), length);
        } else {
            Log(2, "TextChat: a text of %u bytes dropped\n", length);
            DiscardExact(length);
            m.dropped = true;
        }
    }
    if (ExtensionSink* sink = m_extensionSink)
        sink->ExtensionMessageArrived(std::move(m));
}

} // namespace remote
