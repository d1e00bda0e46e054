// Feeds server bytes to a viewer session: the first byte picks a mode. Mode 0 hands every byte to the
// handshake; the other modes put a valid handshake (RFB 3.8, security None, a 64 x 48 desktop in a pixel
// format chosen by the mode) in front, so the bytes reach the message loop and the decoders at once. With
// bit 0x40 the session uses the keyed test plug-in of the program folder and every byte is keyed as that
// plug-in's server would send it, so the bytes reach the plug-in's restore, its framing of typed messages
// and its rectangle blocks. With bits 0x40 and 0x20 it is the test plug-in with an integrated interface,
// whose server sends its version (3.8) in clear and offers its logon (type 114): the bytes reach the
// logon's challenges, the result and the streaming session after it.
// Messages 7 (file transfer) and 11 (chat) reach the file-transfer and chat engines as the window thread
// would take them; bits 0x0C of the first byte choose the engines' state before the first message: nothing
// asked, a download queued, an upload of a small file queued, or a listing asked for (with the chat open),
// and the messages move them on from there (access, versions, blocks, ends).
#include "remote/core/ClientConnection.h"
#include "remote/core/Exception.h"
#include "remote/core/filetransfer/FileTransfer.h"
#include "remote/core/filetransfer/TextChat.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <cstddef>
#include <cstdint>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

class FuzzHost : public remote::ViewerHost {
public:
    void PostUpdateRequest(int) override {}
    void InvalidateRects(std::vector<remote::Rect>) override {}
    void FramebufferRecreated() override {}
    void Bell() override {}
    void ConnectionLost(int) override {}
    void ShowWarning(std::string) override {}
    void StartTimer(int, unsigned) override {}
    void KillTimer(int) override {}
    // Message 22's LED changes reach the host from the update thread.
    void PanelLed(uint32_t led, bool lit) override { leds += led + (lit ? 1u : 0u); }
    uint32_t leds = 0;
    // The plug-in's logon asks for a password: one is given, so its later steps are reached.
    bool AskPassword(bool, std::string& password) override
    {
        password = "fuzz";
        return true;
    }
};

// The engines on the message loop's thread (the fuzz target's window thread); the upload pump runs a bounded
// number of steps after each message.
class Engines : public remote::ExtensionSink,
                public remote::filetransfer::TransferObserver,
                public remote::chat::ChatObserver {
public:
    explicit Engines(remote::ClientConnection& conn) : ft(conn, *this), chat(conn, *this, "fuzz") {}
    void ExtensionMessageArrived(remote::ExtensionMessage m) override
    {
        try {
            if (m.type == 7)
                ft.Handle(m);
            else
                chat.Handle(m);
            for (int i = 0; i < 64 && pump; ++i) {
                pump = false;
                ft.PumpStep();
            }
        } catch (const remote::Exception&) {
        }
    }
    void History(const std::string& line) override { lines += line.size(); }
    void SchedulePump(int ms) override { pump = ms >= 0; }
    void Show(const std::string& name, const std::string& text, bool) override
    {
        lines += name.size() + text.size();
    }
    remote::filetransfer::FileTransfer ft;
    remote::chat::TextChat chat;
    bool pump = false;
    std::size_t lines = 0;
};

// A private folder for the downloads and the upload's source, emptied before each input.
const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/remote-protocol-fuzz-XXXXXX";
        const char* made = ::mkdtemp(name);
        return std::string(made ? made : "/tmp") + "/";
    }();
    return folder;
}

std::vector<uint8_t> Handshake(uint8_t mode)
{
    std::vector<uint8_t> b = {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n', 1, 1, 0, 0, 0, 0};
    const uint8_t formats[3][16] = {
        {32, 24, 0, 1, 0, 255, 0, 255, 0, 255, 16, 8, 0, 0, 0, 0},
        {16, 16, 0, 1, 0, 31, 0, 63, 0, 31, 11, 5, 0, 0, 0, 0},
        {8, 8, 0, 1, 0, 7, 0, 7, 0, 3, 0, 3, 6, 0, 0, 0},
    };
    const uint8_t init[4] = {0, 64, 0, 48};
    b.insert(b.end(), init, init + 4);
    const uint8_t* f = formats[mode % 3];
    b.insert(b.end(), f, f + 16);
    const uint8_t name[5] = {0, 0, 0, 1, 'f'};
    b.insert(b.end(), name, name + 5);
    return b;
}

// A connected loopback TCP pair (the session sets TCP options on its socket); fds[0] is the viewer's end.
bool TcpPair(int fds[2])
{
    static int listener = -1;
    static sockaddr_in addr{};
    if (listener < 0) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return false;
    }
    fds[0] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fds[0], reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fds[0]);
        return false;
    }
    fds[1] = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fds[1] < 0) {
        ::close(fds[0]);
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 100000)
        return 0;
    const bool plugin = (data[0] & 0x40) != 0;
    const bool integrated = plugin && (data[0] & 0x20) != 0;
    std::vector<uint8_t> bytes;
    if (integrated)
        bytes = {'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n', 1, 114};
    else if (data[0] != 0)
        bytes = Handshake(data[0]);
    bytes.insert(bytes.end(), data + 1, data + size);
    if (plugin)
        for (std::size_t i = integrated ? 12 : 0; i < bytes.size(); ++i)
            bytes[i] ^= 0x5A;

    int fds[2];
    if (!TcpPair(fds))
        return 0;
    int big = 1 << 20;
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fds[1], bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            break; // what does not fit is left out
        done += std::size_t(n);
    }
    ::shutdown(fds[1], SHUT_WR);

    FuzzHost host;
    remote::RVWOptions options;
    options.QuickOption = 8;
    options.autoDetect = false;
    options.AutoReconnect = 0;
    options.EnableCache = (data[0] & 0x80) != 0;
    options.UseQSXPlugin = plugin;
    options.QSXPlugin = integrated ? "XorPluginIntegrated.qsx" : "XorPlugin.qsx";
    remote::ClientConnection conn(host, options, "127.0.0.1", 1);
    conn.SetResyncTiming({0, 0, 0, 0});
    conn.AdoptSocket(fds[0]);
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder(), ec))
        fs::remove_all(entry.path(), ec);
    std::ofstream(Folder() + "up.bin") << std::string(9000, 'u');
    Engines engines(conn);
    conn.SetExtensionSink(&engines);
    try {
        conn.NegotiateConnection();
        switch ((data[0] >> 2) & 3) {
        case 1:
            engines.ft.Receive("C:\\f\\", {"a.bin", "[ d ]"}, Folder());
            break;
        case 2:
            engines.ft.Send(Folder(), {"up.bin"}, "C:\\f\\");
            break;
        case 3:
            engines.ft.ListFolder("C:\\f\\");
            engines.chat.Opened();
            break;
        default:
            break;
        }
        engines.ft.RequestAccess();
        conn.ReadLoop();
    } catch (const remote::Exception&) {
    }
    conn.FinalClose();
    conn.SetExtensionSink(nullptr);
    ::close(fds[1]);
    return 0;
}
