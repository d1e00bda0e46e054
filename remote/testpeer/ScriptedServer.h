#pragma once

#include "remote/core/PixelFormat.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace remote::test {

// What the scripted RFB server does. It speaks RFC 6143 from its own code: handshake, ServerInit, then one
// scripted server message per FramebufferUpdateRequest the viewer sends.
struct ServerScript {
    std::string version = "RFB 003.008\n";
    std::vector<uint8_t> securityTypes{1}; // 3.7/3.8: the offered list; 3.3: the first is sent as U32
    bool sendSecurityResult = true;
    uint32_t securityResult = 0;
    std::string failureReason;        // sent after an empty type list or a failed result
    uint32_t nameLength = 0xFFFFFFFF; // 0xFFFFFFFF: the length of name
    uint16_t width = 64;
    uint16_t height = 48;
    PixelFormat format;
    std::string name = "scripted";
    std::vector<std::vector<uint8_t>> messages; // sent one per update request
    bool closeAfterMessages = false;
    int connections = 1;     // clients served one after the other, each with the whole script
    bool repeatLast = false; // once the list is used up, answer every request with its last message
};

class ScriptedServer {
public:
    explicit ScriptedServer(ServerScript script);
    ~ScriptedServer();
    int Port() const { return m_port; }

    // What the viewer sent.
    std::vector<uint32_t> Encodings();
    std::vector<std::vector<uint8_t>> ClientMessages(uint8_t type);
    std::string ClientVersion();
    int SecurityChoice();
    int Requests();
    int Served();
    bool WaitForClientMessages(uint8_t type, std::size_t n, int ms = 10000);

private:
    void Serve();
    void ServeOne();
    bool ReadAll(void* p, std::size_t n);
    bool WriteAll(const void* p, std::size_t n);

    ServerScript m_script;
    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_cv;
    std::vector<std::vector<uint8_t>> m_received;
    std::string m_clientVersion;
    int m_securityChoice = -1;
    int m_requests = 0;
    int m_served = 0;
};

// Encoders of the server side, written from RFC 6143 (pixels are 32-bit little-endian, 0x00RRGGBB).
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(unsigned v)
    {
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Bytes& px(uint32_t rgb) { return u8(rgb).u8(rgb >> 8).u8(rgb >> 16).u8(0); }
    Bytes& rect(int x, int y, int w, int h, uint32_t encoding)
    {
        return u16(x).u16(y).u16(w).u16(h).u32(encoding);
    }
    Bytes& append(const Bytes& o)
    {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};
inline Bytes UpdateHeader(unsigned rects)
{
    Bytes m;
    m.u8(0).u8(0).u16(rects);
    return m;
}

} // namespace remote::test
