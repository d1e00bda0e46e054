// Decoding one 1920 x 1080 framebuffer update in each encoding, received over loopback TCP from the scripted
// server, beside a plain receive loop that takes the same bytes off a socket from the same server and decodes
// nothing. Ratio/<encoding> runs the two in turn, a few updates each, and prints the decoder's rate as a
// fraction of the plain loop's (1 = decoding costs nothing beyond the receive) and of memcpy of the same
// pixels measured in the same run (of_memcpy), and for RRE, CoRRE and Hextile as a fraction of a floor loop
// that receives the same bytes and stores the same pixels plainly (of_floor); DecodeUpdate prints Mpixel/s.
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
#include <vector>
#include <zlib.h>

#include <jpeglib.h>
#include <lzo1x.h>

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

// ---- the compressed encodings ----
// A server continues one deflate stream per encoding over the session; the script repeats its last update,
// so each update is deflated with a full flush (independent of what came before) and the stream's start,
// with its header, rides in the first update as a one-pixel rectangle (the prelude).

struct Deflater {
    z_stream z{};
    Deflater() { deflateInit(&z, 6); }
    ~Deflater() { deflateEnd(&z); }
    std::vector<uint8_t> Piece(const std::vector<uint8_t>& in, int flush)
    {
        std::vector<uint8_t> out;
        uint8_t buf[65536];
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = uInt(in.size());
        do {
            z.next_out = buf;
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
        } while (z.avail_out == 0 || z.avail_in > 0);
        return out;
    }
    // A new session: the stream starts again, with its header.
    void Restart() { deflateReset(&z); }
};

std::vector<uint8_t> Pixels32()
{
    std::vector<uint8_t> p;
    p.reserve(std::size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t c = Picture(x, y);
            p.push_back(uint8_t(c));
            p.push_back(uint8_t(c >> 8));
            p.push_back(uint8_t(c >> 16));
            p.push_back(0);
        }
    return p;
}

Bytes& Data32(Bytes& m, const std::vector<uint8_t>& d)
{
    m.u32(uint32_t(d.size()));
    m.b.insert(m.b.end(), d.begin(), d.end());
    return m;
}

Bytes& CompactLen(Bytes& m, std::size_t n)
{
    m.u8(unsigned(n & 0x7F) | (n > 0x7F ? 0x80 : 0));
    if (n > 0x7F) {
        m.u8(unsigned((n >> 7) & 0x7F) | (n > 0x3FFF ? 0x80 : 0));
        if (n > 0x3FFF)
            m.u8(unsigned(n >> 14));
    }
    return m;
}

Deflater& ZlibStream()
{
    static Deflater d;
    return d;
}
Bytes PreludeZlib()
{
    ZlibStream().Restart();
    Bytes m;
    m.rect(0, 0, 1, 1, remote::enc::Zlib);
    return Data32(m, ZlibStream().Piece(std::vector<uint8_t>{0x10, 0x14, 0x18, 0}, Z_FULL_FLUSH));
}
Bytes EncodeZlib()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::Zlib);
    return Data32(m, ZlibStream().Piece(Pixels32(), Z_FULL_FLUSH));
}

// ZRLE tiles: solid, a packed palette of up to 16 colours, or raw 3-byte pixels. For ZYWRLE (wavelet) each
// raw tile goes as wavelet coefficients: the raw mark, then the coefficients as a raw tile. Any bytes are
// valid coefficients and the synthesis costs the same for every value, so the picture's own bytes stand in.
std::vector<uint8_t> ZrleTiles(int x0, int y0, int w, int h, bool wavelet = false)
{
    std::vector<uint8_t> out;
    auto cpixel = [&](uint32_t c) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c >> 16));
    };
    for (int ty = y0; ty < y0 + h; ty += 64)
        for (int tx = x0; tx < x0 + w; tx += 64) {
            const int tw = std::min(64, x0 + w - tx), th = std::min(64, y0 + h - ty);
            std::vector<uint32_t> palette;
            for (int y = ty; y < ty + th && palette.size() <= 16; ++y)
                for (int x = tx; x < tx + tw && palette.size() <= 16; ++x)
                    if (std::find(palette.begin(), palette.end(), Picture(x, y)) == palette.end())
                        palette.push_back(Picture(x, y));
            if (palette.size() == 1) {
                out.push_back(1);
                cpixel(palette[0]);
            } else if (palette.size() <= 16) {
                const int n = int(palette.size());
                const int bits = n > 4 ? 4 : n > 2 ? 2 : 1;
                out.push_back(uint8_t(n));
                for (uint32_t c : palette)
                    cpixel(c);
                for (int y = ty; y < ty + th; ++y) {
                    unsigned acc = 0;
                    int used = 0;
                    for (int x = tx; x < tx + tw; ++x) {
                        const auto i = unsigned(std::find(palette.begin(), palette.end(), Picture(x, y)) -
                                                palette.begin());
                        acc = (acc << bits) | i;
                        used += bits;
                        if (used == 8) {
                            out.push_back(uint8_t(acc));
                            acc = 0;
                            used = 0;
                        }
                    }
                    if (used)
                        out.push_back(uint8_t(acc << (8 - used)));
                }
            } else {
                out.push_back(0);
                if (wavelet)
                    out.push_back(0);
                for (int y = ty; y < ty + th; ++y)
                    for (int x = tx; x < tx + tw; ++x)
                        cpixel(Picture(x, y));
            }
        }
    return out;
}
Deflater& ZrleStream()
{
    static Deflater d;
    return d;
}
Bytes PreludeZrle()
{
    ZrleStream().Restart();
    Bytes m;
    m.rect(0, 0, 1, 1, remote::enc::ZRLE);
    return Data32(m, ZrleStream().Piece(ZrleTiles(0, 0, 1, 1), Z_FULL_FLUSH));
}
Bytes EncodeZrle()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::ZRLE);
    return Data32(m, ZrleStream().Piece(ZrleTiles(0, 0, kW, kH), Z_FULL_FLUSH));
}
// ZYWRLE shares ZRLE's stream.
Bytes EncodeZywrle()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::ZYWRLE);
    return Data32(m, ZrleStream().Piece(ZrleTiles(0, 0, kW, kH, true), Z_FULL_FLUSH));
}

// Tight: the copy filter of 3-byte pixels on stream 0.
std::vector<uint8_t> Rgb24(int x0, int y0, int w, int h)
{
    std::vector<uint8_t> p;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t c = Picture(x, y);
            p.push_back(uint8_t(c >> 16));
            p.push_back(uint8_t(c >> 8));
            p.push_back(uint8_t(c));
        }
    return p;
}
Deflater& TightStream()
{
    static Deflater d;
    return d;
}
Bytes PreludeTight()
{
    TightStream().Restart();
    Bytes m;
    m.rect(0, 0, 4, 1, remote::enc::Tight).u8(0x00);
    const std::vector<uint8_t> c = TightStream().Piece(Rgb24(0, 0, 4, 1), Z_FULL_FLUSH);
    CompactLen(m, c.size());
    m.b.insert(m.b.end(), c.begin(), c.end());
    return m;
}
Bytes EncodeTight()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::Tight).u8(0x00);
    const std::vector<uint8_t> c = TightStream().Piece(Rgb24(0, 0, kW, kH), Z_FULL_FLUSH);
    CompactLen(m, c.size());
    m.b.insert(m.b.end(), c.begin(), c.end());
    return m;
}

std::vector<uint8_t> Jpeg()
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_start_compress(&c, TRUE);
    const std::vector<uint8_t> rgb = Rgb24(0, 0, kW, kH);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t(c.next_scanline) * kW * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> data(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return data;
}
Bytes EncodeTightJpeg()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::Tight).u8(0x90);
    const std::vector<uint8_t> j = Jpeg();
    CompactLen(m, j.size());
    m.b.insert(m.b.end(), j.begin(), j.end());
    return m;
}
Bytes EncodeLumen2()
{
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::Lumen2);
    return Data32(m, Jpeg());
}

Bytes EncodeLumen()
{
    lzo_init();
    const std::vector<uint8_t> in = Pixels32();
    std::vector<uint8_t> out(in.size() + in.size() / 16 + 64 + 3);
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint length = 0;
    lzo1x_1_compress(in.data(), in.size(), out.data(), &length, work.data());
    out.resize(length);
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, remote::enc::Lumen);
    return Data32(m, out);
}

// The viewer's window thread, as far as the decoder needs one: it counts the update requests the decoder
// posts, one an update (at the update's end, or at its start when the viewer asks ahead), and sends them at
// once. In turns, the decoder holds a request back once its turn's updates are decoded, so that it decodes
// nothing while the plain loop has its turn.
class BenchHost : public remote::ViewerHost {
public:
    remote::ClientConnection* conn = nullptr;
    void PostUpdateRequest(int kind) override
    {
        if (kind == -1) {
            std::unique_lock lock(m_lock);
            ++m_updates;
            m_cv.notify_all();
            m_cv.wait(lock, [&] { return !m_turns || m_updates < m_turnEnd || lost || m_closing; });
        }
        if (conn)
            conn->OnUpdateRequestMessage(kind);
    }
    // Takes turns from now on: requests go out until the count reaches the turn's end. A viewer that asks
    // ahead posts an update's request as the update starts, so its n updates are decoded once the request of
    // the one after them is counted.
    void TakeTurns(bool asksAhead)
    {
        std::scoped_lock lock(m_lock);
        m_turns = true;
        m_turnEnd = m_updates + (asksAhead ? 1 : 0);
    }
    // Decodes n more updates and waits for them; in turns, the request after them is held back.
    void Turn(long n)
    {
        std::unique_lock lock(m_lock);
        m_turnEnd = std::max(m_turnEnd, m_updates) + n;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_updates >= m_turnEnd || lost; });
    }
    void Close()
    {
        std::scoped_lock lock(m_lock);
        m_closing = true;
        m_cv.notify_all();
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
    bool m_turns = false;
    long m_turnEnd = 0;
    bool m_closing = false;
};

Bytes (*PreludeOf(Bytes (*encode)()))()
{
    if (encode == EncodeZlib)
        return PreludeZlib;
    if (encode == EncodeZrle || encode == EncodeZywrle)
        return PreludeZrle;
    if (encode == EncodeTight)
        return PreludeTight;
    return nullptr;
}

remote::test::ServerScript ScriptFor(Bytes (*encode)())
{
    remote::test::ServerScript script;
    script.width = kW;
    script.height = kH;
    Bytes first = EncodeRaw(); // the first, full picture
    if (Bytes(*prelude)() = PreludeOf(encode)) {
        first.b[3] = 2; // one more rectangle: the stream's start
        first.append(prelude());
    }
    script.messages.push_back(first.b);
    script.messages.push_back(encode().b);
    script.repeatLast = true;
    return script;
}

// The viewer decoding the script's updates; one that asks ahead asks for the next update as each one starts
// (PreemptiveUpdates), as the plain loop does, where the viewer as it ships asks once it has drawn it.
class Decoder {
public:
    explicit Decoder(const remote::test::ServerScript& script, bool asksAhead = false)
        : m_asksAhead(asksAhead), m_server(remote::test::ServerScript(script)),
          m_conn(m_host, Options(asksAhead), "127.0.0.1", m_server.Port())
    {
        m_host.conn = &m_conn;
        m_conn.NegotiateConnection();
        m_conn.StartUpdateThread();
        m_host.WaitFor(1);
    }
    ~Decoder()
    {
        m_host.Close();
        m_conn.FinalClose();
        m_host.conn = nullptr;
    }
    // Waits for n more decoded updates; false when the connection was lost.
    bool Next(long n)
    {
        m_host.WaitFor(m_host.Updates() + n);
        return !m_host.lost;
    }
    // From now on the decoder decodes only in its turns.
    void TakeTurns() { m_host.TakeTurns(m_asksAhead); }
    // Decodes n updates in a turn; false when the connection was lost.
    bool Turn(long n)
    {
        m_host.Turn(n);
        return !m_host.lost;
    }

private:
    static remote::RVWOptions Options(bool asksAhead)
    {
        remote::RVWOptions options;
        options.QuickOption = 8;
        options.autoDetect = false;
        options.AutoReconnect = 0;
        options.PreemptiveUpdates = asksAhead;
        return options;
    }
    bool m_asksAhead;
    BenchHost m_host;
    remote::test::ScriptedServer m_server;
    remote::ClientConnection m_conn;
};

// The least a viewer must do with an update: the handshake once, then per update a request and a receive of
// the whole message into one buffer. It asks for the next update as soon as a message starts to arrive.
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
    // Receives the next update. The last one of a turn asks for nothing more, and the next turn asks for its
    // first update as it starts, as the decoder's turns do: the server sends nothing for this loop in the
    // other loops' turns, where a request sent ahead had the next update waiting in the socket.
    void Next(bool lastOfTurn = false)
    {
        if (m_heldBack)
            Request();
        m_heldBack = lastOfTurn;
        Receive(4);
        if (!lastOfTurn)
            Request();
        Receive(m_size - 4, 4);
    }
    // The last update as received, whole.
    const uint8_t* Message() const { return m_buffer.data(); }

private:
    void Request()
    {
        uint8_t r[10] = {3, 1, 0, 0, 0, 0, uint8_t(kW >> 8), uint8_t(kW), uint8_t(kH >> 8), uint8_t(kH)};
        Write(r, sizeof r);
    }
    void Receive(std::size_t n, std::size_t at = 0) { Read(m_buffer.data() + at, n); }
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
    bool m_heldBack = false;
};

// ---- the floor of the rectangle-fill encodings ----
// What decoding RRE, CoRRE or Hextile cannot do without: the plain receive above, then every pixel the
// update sets stored into a framebuffer of the same size, plainly (a fill per background and per
// sub-rectangle, a copy per raw tile), for an update known to be well formed and inside the framebuffer:
// no clipping, no checks, no locks.
class FloorFrame {
public:
    FloorFrame() : m_pixels(std::size_t(kW) * kH) {}
    void Fill(unsigned x, unsigned y, unsigned w, unsigned h, uint32_t value)
    {
        for (unsigned row = y; row < y + h; ++row)
            std::fill_n(m_pixels.data() + std::size_t(row) * kW + x, w, value);
    }
    void Copy(unsigned x, unsigned y, unsigned w, unsigned h, const uint8_t* from)
    {
        for (unsigned row = y; row < y + h; ++row, from += std::size_t(w) * 4)
            std::memcpy(m_pixels.data() + std::size_t(row) * kW + x, from, std::size_t(w) * 4);
    }
    const uint32_t* Pixels() const { return m_pixels.data(); }

private:
    std::vector<uint32_t> m_pixels;
};

unsigned At16(const uint8_t* p)
{
    return unsigned(p[0]) << 8 | p[1];
}
uint32_t At32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t Pixel(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// RRE (compact: CoRRE): per rectangle the background, then each sub-rectangle.
const uint8_t* DrawRreRect(FloorFrame& fb, const uint8_t* p, unsigned x, unsigned y, unsigned w, unsigned h,
                           bool compact)
{
    const uint32_t n = At32(p);
    fb.Fill(x, y, w, h, Pixel(p + 4));
    p += 8;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = Pixel(p);
        if (compact) {
            fb.Fill(x + p[4], y + p[5], p[6], p[7], c);
            p += 8;
        } else {
            fb.Fill(x + At16(p + 4), y + At16(p + 6), At16(p + 8), At16(p + 10), c);
            p += 12;
        }
    }
    return p;
}

const uint8_t* DrawHextileRect(FloorFrame& fb, const uint8_t* p, unsigned x, unsigned y, unsigned w,
                               unsigned h)
{
    uint32_t bg = 0, fg = 0;
    for (unsigned ty = y; ty < y + h; ty += 16)
        for (unsigned tx = x; tx < x + w; tx += 16) {
            const unsigned tw = std::min(16u, x + w - tx), th = std::min(16u, y + h - ty);
            const uint8_t mask = *p++;
            if (mask & 1) {
                fb.Copy(tx, ty, tw, th, p);
                p += std::size_t(tw) * th * 4;
                continue;
            }
            if (mask & 2) {
                bg = Pixel(p);
                p += 4;
            }
            fb.Fill(tx, ty, tw, th, bg);
            if (mask & 4) {
                fg = Pixel(p);
                p += 4;
            }
            if (!(mask & 8))
                continue;
            const unsigned n = *p++;
            for (unsigned i = 0; i < n; ++i) {
                uint32_t c = fg;
                if (mask & 16) {
                    c = Pixel(p);
                    p += 4;
                }
                fb.Fill(tx + (p[0] >> 4), ty + (p[0] & 15), (p[1] >> 4) + 1u, (p[1] & 15) + 1u, c);
                p += 2;
            }
        }
    return p;
}

// The plain receive of each update, then its pixels stored by the loops above.
class FloorDecoder {
public:
    explicit FloorDecoder(const remote::test::ServerScript& script) : m_plain(script) {}
    void Next(bool lastOfTurn = false)
    {
        m_plain.Next(lastOfTurn);
        const uint8_t* p = m_plain.Message();
        const unsigned count = At16(p + 2);
        p += 4;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned x = At16(p), y = At16(p + 2), w = At16(p + 4), h = At16(p + 6);
            const uint32_t encoding = At32(p + 8);
            p += 12;
            if (encoding == remote::enc::Hextile)
                p = DrawHextileRect(m_frame, p, x, y, w, h);
            else
                p = DrawRreRect(m_frame, p, x, y, w, h, encoding == remote::enc::CoRRE);
        }
        benchmark::DoNotOptimize(m_frame.Pixels());
    }
    // True when the last update drew the benchmark's picture: the floor stores every pixel the decoder does.
    bool DrewPicture() const
    {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (m_frame.Pixels()[std::size_t(y) * kW + x] != Picture(x, y))
                    return false;
        return true;
    }

private:
    PlainReceiver m_plain;
    FloorFrame m_frame;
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

Bytes EncodeRreWide();
Bytes EncodeCoRre();

bool HasFloor(Bytes (*encode)())
{
    return encode == EncodeRreWide || encode == EncodeCoRre || encode == EncodeHextile;
}

// The decoder and the plain loop take turns, kBatch updates each per iteration, so that both see the same
// load on a shared machine (neither runs in the other's turn); the ratio is the plain loop's time over the
// decoder's for the same bytes. For the rectangle-fill encodings the floor loop takes a turn too, and
// of_floor is its time over the decoder's (the goal: at least 0.8, the decoder at most 1.25 times the
// floor). Ratio runs the viewer as it ships, RatioAskingAhead with the viewer asking for each next update
// as the plain loop does.
void Ratio(benchmark::State& state, Bytes (*encode)(), bool asksAhead)
{
    constexpr int kBatch = 8;
    const remote::test::ServerScript script = ScriptFor(encode);
    Decoder decoder(script, asksAhead);
    PlainReceiver plain(script);
    std::unique_ptr<FloorDecoder> floor = HasFloor(encode) ? std::make_unique<FloorDecoder>(script) : nullptr;
    if (floor) {
        floor->Next();
        if (!floor->DrewPicture()) {
            state.SkipWithError("the floor loop drew another picture");
            return;
        }
    }
    decoder.TakeTurns();
    using Clock = std::chrono::steady_clock;
    Clock::duration decodeTime{}, plainTime{}, copyTime{}, floorTime{};
    // memcpy of the same pixels, between two buffers of a frame each.
    std::vector<uint8_t> from(std::size_t(kW) * kH * 4, 1), to(from.size());
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!decoder.Turn(kBatch)) {
            state.SkipWithError("connection lost");
            break;
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i)
            plain.Next(i == kBatch - 1);
        const auto t2 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            from[std::size_t(i)] = uint8_t(i);
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
        }
        const auto t3 = Clock::now();
        if (floor)
            for (int i = 0; i < kBatch; ++i)
                floor->Next(i == kBatch - 1);
        const auto t4 = Clock::now();
        decodeTime += t1 - t0;
        plainTime += t2 - t1;
        copyTime += t3 - t2;
        floorTime += t4 - t3;
    }
    state.counters["bytes/update"] = double(script.messages[1].size());
    state.counters["ratio"] =
        decodeTime.count() > 0 ? double(plainTime.count()) / double(decodeTime.count()) : 0;
    // The decoder's rate as a fraction of memcpy's rate for the same frame.
    state.counters["of_memcpy"] =
        decodeTime.count() > 0 ? double(copyTime.count()) / double(decodeTime.count()) : 0;
    if (floor)
        state.counters["of_floor"] =
            decodeTime.count() > 0 ? double(floorTime.count()) / double(decodeTime.count()) : 0;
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
    {"CoRRE", EncodeCoRre}, {"Hextile", EncodeHextile},   {"Zlib", EncodeZlib},
    {"ZRLE", EncodeZrle},   {"Tight", EncodeTight},       {"TightJpeg", EncodeTightJpeg},
    {"Lumen", EncodeLumen}, {"Lumen2", EncodeLumen2},     {"ZYWRLE", EncodeZywrle},
};

const bool kRegistered = [] {
    for (const Encoding& e : kEncodings) {
        benchmark::RegisterBenchmark((std::string("DecodeUpdate/") + e.name).c_str(), DecodeUpdate, e.encode)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("PlainReceive/") + e.name).c_str(), PlainReceive, e.encode)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const bool ahead : {false, true})
            benchmark::RegisterBenchmark(
                (std::string(ahead ? "RatioAskingAhead/" : "Ratio/") + e.name).c_str(), Ratio, e.encode,
                ahead)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return true;
}();

} // namespace
