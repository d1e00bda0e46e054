#pragma once

#include "base/bytes/GrowableBuffer.h"
#include "comm/IBaseComm.h"
#include "compat/net/TcpClient.h"

#include <log4cplus/logger.h>

#include <cstdint>

namespace BASE_COMM {

// The TCP link to an instrument (transport type 0). It frames each reply itself: a reply is complete when
// the length header at its start says so (headerLen 1 to 4 of the Write before), or when its last byte is
// NUL or a line feed (headerLen 0); Read hands out only complete replies.
//
// The client is driven from the caller's thread (Open, Write and Read run its events), so the receive
// buffer and its counters are touched by one thread only and need no lock. What the platform's event
// objects carried, "connected", "sent" and "reply complete", are flags here.
class NewTcpComm final : public IBaseComm, private compat::net::TcpClientListener {
public:
    NewTcpComm();
    NewTcpComm(const NewTcpComm&) = delete;
    NewTcpComm& operator=(const NewTcpComm&) = delete;

    int Open(const Utility::SmartPtr<Utility::MemBuffer>& params) override;
    int Read(void* buf, int len) override;
    int Write(const void* buf, int len, int headerLen) override;
    int Control(int cmd, int* value) override;
    int Close() override;
    void Release() override;
    int ReadInPlace(const uint8_t** data) override;

private:
    ~NewTcpComm() override;

    void OnConnect() override;
    void OnSend(size_t count) override;
    uint8_t* ReceiveBuffer(size_t& room) override;
    void OnReceive(const uint8_t* data, size_t count) override;
    void OnClose() override;
    void OnError(compat::net::SocketOperation operation, int error) override;

    bool replyIsComplete() const;
    void receiveReply(int timeoutMs);
    void dropStaleBytes();

    log4cplus::Logger m_logger;
    compat::net::TcpClient m_client;
    // Bytes of the current reply; its size is the received count. The client reads straight into it.
    bytes::GrowableBuffer m_reply;
    int m_status = 0; // 0 healthy; kCommLinkDown once the link closed or failed, or a send fell short
    size_t m_expectedSend = 0;
    size_t m_readOffset = 0;
    bool m_connected = false;
    bool m_sent = false;
    bool m_replyComplete = false;
    int m_headerLen = 0;
    // Set while Write takes in what arrived after the last reply; those bytes belong to no reply.
    bool m_discarding = false;
};

} // namespace BASE_COMM
