// Decoding one 1920 x 1080 framebuffer update in each encoding, received over loopback TCP from the scripted
// server, beside a plain receive loop that takes the same bytes off a socket from the same server and decodes
// nothing. Ratio/<encoding> runs the two in turn, a few updates each, and prints the decoder's rate as a
// fraction of the plain loop's (1 = decoding costs nothing beyond the receive); DecodeUpdate prints Mpixel/s.
#include "remote/core/ClientConnection.h"
#include "remote/core/Encodings.h"
#include "remote/testpeer/ScriptedServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using remote::test::Bytes;
using remote::test::UpdateHeader;

constexpr int kW = 1920;
constexpr int kH = 1080;

// An instrument-like screen: a plain background, solid panels, and busy areas (text, traces).
uint32_t Picture(int x, int y)
{
    if (x >= 100 && x < 900 && y >= 100 && y < 600)
        return ((x / 7 + y / 11) % 5 == 0) ? 0xFFFFFF : 0x202830; // a text-like panel
    if (x >= 1000 && x < 1800 && y >= 200 && y < 900)
        return 0x0040A0;
    if (y >= 950 && y < 1050)
        return uint32_t((x * 2654435761u) >> 8) & 0xFFFFFF; // noise
    return 0x101418;
}

Bytes EncodeRaw()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::Raw);
    m.b.reserve(m.b.size() + std::size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            m.px(Picture(x, y));
    return m;
}

Bytes EncodeCopyRect()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 1, kW, kH - 1, remote::enc::CopyRect).u16(0).u16(0);
    return m;
}

// RRE or CoRRE over rectangles of at most `block` pixels: background plus one sub-rectangle per run of
// non-background pixels in each row.
Bytes EncodeRre(bool compact)
{
    const int block = compact ? 255 : 65535;
    std::vector<Bytes> rects;
    for (int by = 0; by < kH; by += block)
        for (int bx = 0; bx < kW; bx += block) {
            const int w = std::min(block, kW - bx), h = std::min(block, kH - by);
            Bytes subs;
            uint32_t n = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w;) {
                    const uint32_t c = Picture(bx + x, by + y);
                    int run = 1;
                    while (x + run < w && Picture(bx + x + run, by + y) == c && run < 255)
                        ++run;
                    if (c != 0x101418) {
                        subs.px(c);
                        if (compact)
                            subs.u8(x).u8(y).u8(run).u8(1);
                        else
                            subs.u16(x).u16(y).u16(run).u16(1);
                        ++n;
                    }
                    x += run;
                }
            Bytes r;
            r.rect(bx, by, w, h, compact ? remote::enc::CoRRE : remote::enc::RRE).u32(n).px(0x101418);
            r.append(subs);
            rects.push_back(r);
        }
    Bytes m = UpdateHeader(unsigned(rects.size()));
    for (const Bytes& r : rects)
        m.append(r);
    return m;
}

Bytes EncodeHextile()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::Hextile);
    uint32_t lastBg = 0xFFFFFFFF;
    for (int ty = 0; ty < kH; ty += 16)
        for (int tx = 0; tx < kW; tx += 16) {
            const int tw = std::min(16, kW - tx), th = std::min(16, kH - ty);
            const uint32_t bg = Picture(tx, ty);
            Bytes subs;
            unsigned n = 0;
            bool raw = false;
            for (int y = 0; y < th && !raw; ++y)
                for (int x = 0; x < tw && !raw; ++x) {
                    const uint32_t c = Picture(tx + x, ty + y);
                    if (c == bg)
                        continue;
                    if (++n > 40) {
                        raw = true;
                        break;
                    }
                    subs.px(c).u8(unsigned(x << 4 | y)).u8(0);
                }
            if (raw) {
                m.u8(1);
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x)
                        m.px(Picture(tx + x, ty + y));
                lastBg = 0xFFFFFFFF;
                continue;
            }
            unsigned mask = bg == lastBg ? 0 : 2;
            if (n > 0)
                mask |= 8 | 16;
            m.u8(mask);
            if (mask & 2)
                m.px(bg);
            if (n > 0) {
                m.u8(n);
                m.append(subs);
            }
            lastBg = bg;
        }
    return m;
}

class BenchHost : public remote::ViewerHost {
public:
    remote::ClientConnection* conn = nullptr;
    void PostUpdateRequest(int kind) override
    {
        if (kind == -1) {
            std::scoped_lock lock(m_lock);
            ++m_updates;
            m_cv.notify_all();
        }
        if (conn)
            conn->OnUpdateRequestMessage(kind);
    }
    void WaitFor(long n)
    {
        std::unique_lock lock(m_lock);
        m_cv.wait(lock, [&] { return m_updates >= n || lost; });
    }
    long Updates()
    {
        std::scoped_lock lock(m_lock);
        return m_updates;
    }
    void InvalidateRects(std::vector<remote::Rect>) override {}
    void FramebufferRecreated() override {}
    void Bell() override {}
    void ConnectionLost(int) override
    {
        std::scoped_lock lock(m_lock);
        lost = true;
        m_cv.notify_all();
    }
    void ShowWarning(std::string) override {}
    void StartTimer(int, unsigned) override {}
    void KillTimer(int) override {}
    bool lost = false;

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    long m_updates = 0;
};

remote::test::ServerScript ScriptFor(Bytes (*encode)())
{
    remote::test::ServerScript script;
    script.width = kW;
    script.height = kH;
    script.messages.push_back(EncodeRaw().b); // the first, full picture
    script.messages.push_back(encode().b);
    script.repeatLast = true;
    return script;
}

// The viewer decoding the script's updates.
class Decoder {
public:
    explicit Decoder(const remote::test::ServerScript& script)
        : m_server(remote::test::ServerScript(script)),
          m_conn(m_host, Options(), "127.0.0.1", m_server.Port())
    {
        m_host.conn = &m_conn;
        m_conn.NegotiateConnection();
        m_conn.StartUpdateThread();
        m_host.WaitFor(1);
    }
    ~Decoder()
    {
        m_conn.FinalClose();
        m_host.conn = nullptr;
    }
    // Waits for n more decoded updates; false when the connection was lost.
    bool Next(long n)
    {
        m_host.WaitFor(m_host.Updates() + n);
        return !m_host.lost;
    }

private:
    static remote::RVWOptions Options()
    {
        remote::RVWOptions options;
        options.QuickOption = 8;
        options.autoDetect = false;
        options.AutoReconnect = 0;
        return options;
    }
    BenchHost m_host;
    remote::test::ScriptedServer m_server;
    remote::ClientConnection m_conn;
};

// The least a viewer must do with an update: the handshake once, then per update a request and a receive of
// the whole message into one buffer. Like the viewer, it asks for the next update as soon as a message
// starts to arrive.
class PlainReceiver {
public:
    explicit PlainReceiver(const remote::test::ServerScript& script)
        : m_server(remote::test::ServerScript(script)), m_size(script.messages.back().size()),
          m_buffer(std::max(script.messages.front().size(), m_size))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(m_server.Port()));
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("connect");
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        uint8_t b[64];
        Read(b, 12);
        Write("RFB 003.008\n", 12);
        Read(b, 1);
        Read(b + 1, b[0]);
        Write("\x01", 1); // security None
        Read(b, 4);
        Write("\x01", 1); // shared
        Read(b, 24);
        Read(b, (uint32_t(b[20]) << 24) | (b[21] << 16) | (b[22] << 8) | b[23]);
        Request();
        Receive(script.messages.front().size());
        Request();
    }
    ~PlainReceiver() { ::close(m_fd); }
    void Next()
    {
        Receive(4);
        Request();
        Receive(m_size - 4);
    }

private:
    void Request()
    {
        uint8_t r[10] = {3, 1, 0, 0, 0, 0, uint8_t(kW >> 8), uint8_t(kW), uint8_t(kH >> 8), uint8_t(kH)};
        Write(r, sizeof r);
    }
    void Receive(std::size_t n) { Read(m_buffer.data(), n); }
    void Read(void* p, std::size_t n)
    {
        auto* d = static_cast<uint8_t*>(p);
        while (n > 0) {
            const ssize_t r = ::recv(m_fd, d, n, 0);
            if (r <= 0)
                throw std::runtime_error("recv");
            d += r;
            n -= std::size_t(r);
        }
    }
    void Write(const void* p, std::size_t n)
    {
        if (::send(m_fd, p, n, MSG_NOSIGNAL) != ssize_t(n))
            throw std::runtime_error("send");
    }
    remote::test::ScriptedServer m_server;
    std::size_t m_size;
    std::vector<uint8_t> m_buffer;
    int m_fd = -1;
};

void DecodeUpdate(benchmark::State& state, Bytes (*encode)())
{
    const remote::test::ServerScript script = ScriptFor(encode);
    Decoder decoder(script);
    state.counters["bytes/update"] = double(script.messages[1].size());
    for (auto _ : state) {
        if (!decoder.Next(1)) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kW) * kH / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void PlainReceive(benchmark::State& state, Bytes (*encode)())
{
    const remote::test::ServerScript script = ScriptFor(encode);
    PlainReceiver plain(script);
    for (auto _ : state)
        plain.Next();
    state.counters["MB/s"] = benchmark::Counter(
        double(script.messages[1].size()) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The decoder and the plain loop take turns, kBatch updates each per iteration, so that both see the same
// load on a shared machine; the ratio is the plain loop's time over the decoder's for the same bytes.
void Ratio(benchmark::State& state, Bytes (*encode)())
{
    constexpr int kBatch = 8;
    const remote::test::ServerScript script = ScriptFor(encode);
    Decoder decoder(script);
    PlainReceiver plain(script);
    using Clock = std::chrono::steady_clock;
    Clock::duration decodeTime{}, plainTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!decoder.Next(kBatch)) {
            state.SkipWithError("connection lost");
            break;
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            plain.Next();
        const auto t2 = Clock::now();
        decodeTime += t1 - t0;
        plainTime += t2 - t1;
    }
    state.counters["bytes/update"] = double(script.messages[1].size());
    state.counters["ratio"] =
        decodeTime.count() > 0 ? double(plainTime.count()) / double(decodeTime.count()) : 0;
}

Bytes EncodeRreWide()
{
    return EncodeRre(false);
}
Bytes EncodeCoRre()
{
    return EncodeRre(true);
}

struct Encoding {
    const char* name;
    Bytes (*encode)();
};
constexpr Encoding kEncodings[] = {
    {"Raw", EncodeRaw},     {"CopyRect", EncodeCopyRect}, {"RRE", EncodeRreWide},
    {"CoRRE", EncodeCoRre}, {"Hextile", EncodeHextile},
};

const bool kRegistered = [] {
    for (const Encoding& e : kEncodings) {
        benchmark::RegisterBenchmark((std::string("DecodeUpdate/") + e.name).c_str(), DecodeUpdate, e.encode)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("PlainReceive/") + e.name).c_str(), PlainReceive, e.encode)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("Ratio/") + e.name).c_str(), Ratio, e.encode)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

} // namespace
