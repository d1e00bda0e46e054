// Decoding one 1920 x 1080 framebuffer update in each encoding, received over loopback TCP from the scripted
// server, beside a plain memcpy of the same frame. Prints Mpixel/s.
#include "remote/core/ClientConnection.h"
#include "remote/core/Encodings.h"
#include "remote/testpeer/ScriptedServer.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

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

void DecodeUpdate(benchmark::State& state, Bytes (*encode)())
{
    remote::test::ServerScript script;
    script.width = kW;
    script.height = kH;
    script.messages.push_back(EncodeRaw().b); // the first, full picture
    script.messages.push_back(encode().b);
    script.repeatLast = true;
    remote::test::ServerScript copy = script;
    remote::test::ScriptedServer server(std::move(copy));
    BenchHost host;
    remote::RVWOptions options;
    options.QuickOption = 8;
    options.autoDetect = false;
    options.AutoReconnect = 0;
    remote::ClientConnection conn(host, options, "127.0.0.1", server.Port());
    host.conn = &conn;
    conn.NegotiateConnection();
    conn.StartUpdateThread();
    host.WaitFor(1);
    state.counters["bytes/update"] = double(script.messages[1].size());
    for (auto _ : state) {
        host.WaitFor(host.Updates() + 1);
        if (host.lost) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kW) * kH / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    conn.FinalClose();
    host.conn = nullptr;
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> a(std::size_t(kW) * kH * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpixel/s"] =
        benchmark::Counter(double(kW) * kH / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeUpdate, Raw, EncodeRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeUpdate, CopyRect, EncodeCopyRect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeUpdate, RRE, [] { return EncodeRre(false); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeUpdate, CoRRE, [] { return EncodeRre(true); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(DecodeUpdate, Hextile, EncodeHextile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
