// What an instrument or its FTP service sends, from arbitrary bytes. The first byte picks the reader:
//  0: the intermediate connection's reply framing (by terminator, length header of 1 to 4 bytes, or fixed
//     count, copied and in place) over a transport that hands the bytes out in pieces of a size the second
//     byte gives;
//  1: FTP control replies (single and multi-line, one after the other) from a socket the bytes were
//     written into, and each reply's text as a 227 passive-mode answer;
//  2: an MLSD listing, and every listed name through the check a folder download makes.
#include "comm/IBaseComm.h"
#include "comm/ftp/FtpClient.h"
#include "comm/ftp/FtpControl.h"
#include "comm/intermed/IntermedComm.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands out the script's bytes in pieces of at most `piece`, then answers -3 as a time-out would.
class ScriptedComm final : public BASE_COMM::IBaseComm {
public:
    ScriptedComm(std::string bytes, std::size_t piece) : m_bytes(std::move(bytes)), m_piece(piece) {}
    int Open(const Utility::SmartPtr<Utility::MemBuffer>&) override { return 0; }
    int Read(void* buf, int len) override
    {
        if (m_at >= m_bytes.size())
            return -3;
        const std::size_t n = std::min({m_piece, m_bytes.size() - m_at, static_cast<std::size_t>(len)});
        std::memcpy(buf, m_bytes.data() + m_at, n);
        m_at += n;
        return static_cast<int>(n);
    }
    int Write(const void*, int len, int) override { return len; }
    int Control(int, int*) override { return 1; }
    int Close() override { return 0; }
    void Release() override { delete this; }

private:
    std::string m_bytes;
    std::size_t m_piece;
    std::size_t m_at = 0;
};

void Framing(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return;
    const std::size_t piece = 1 + data[0] % 64;
    const int modeByte = data[1];
    const char term = static_cast<char>(data[2]);
    std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);
    INTERMED_COMM::IntermedCommPtr comm(new INTERMED_COMM::IntermedComm(
        [&bytes, piece](int) -> BASE_COMM::IBaseComm* { return new ScriptedComm(bytes, piece); }));
    if (comm->Open(0, {}) != 0)
        return;
    // Mode 0 by terminator, 1 to 4 by length header, below 0 a fixed count of up to 300 bytes.
    const int mode = modeByte % 3 == 0   ? 0
                     : modeByte % 3 == 1 ? 1 + (modeByte / 3) % 4
                                         : -(1 + modeByte % 300);
    std::vector<std::uint8_t> room(1 + modeByte * 16);
    for (int i = 0; i < 64; ++i) {
        int result;
        if (i % 2 == 0) {
            unsigned len = static_cast<unsigned>(room.size());
            result = comm->Read(room.data(), &len, &term, mode);
        } else {
            const std::uint8_t* at = nullptr;
            unsigned len = 0;
            result = comm->ReadInPlace(&at, &len, &term, mode);
            if (result == 0 && len > 0)
                (void)std::count(at, at + len, term);
        }
        if (result != 0 && result != 12)
            break;
    }
}

void ControlReplies(const std::uint8_t* data, std::size_t size)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return;
    ftp::FtpControl control{compat::net::Socket(fds[0])};
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::write(fds[1], data + sent, size - sent);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    for (int i = 0; i < 64; ++i) {
        std::string text;
        if (control.ReadReply(&text, 0) == 0)
            break;
        std::uint32_t host = 0;
        std::uint16_t port = 0;
        (void)ftp::ParsePassive(text, host, port);
    }
}

void Listing(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const ftp::ListedEntry& e : ftp::ParseListing(text))
        (void)ftp::IsSafeEntryName(e.rawName);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] % 3) {
    case 0:
        Framing(data + 1, size - 1);
        break;
    case 1:
        ControlReplies(data + 1, size - 1);
        break;
    default:
        Listing(data + 1, size - 1);
        break;
    }
    return 0;
}
