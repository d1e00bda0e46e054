// Sessions against the scripted RFB server: handshake outcomes and the decoding of rectangles, including
// rectangles that reach past the framebuffer.
#include "remote/core/ClientConnection.h"
#include "remote/core/Encodings.h"
#include "remote/core/Exception.h"
#include "remote/testpeer/ScriptedServer.h"
#include "remote/tests/TestHost.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <future>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace remote::test {
namespace {

RVWOptions TestOptions()
{
    RVWOptions o;
    o.QuickOption = 8;
    o.autoDetect = false;
    o.AutoReconnect = 0;
    return o;
}

struct Session {
    explicit Session(int port, const RVWOptions& options = TestOptions())
    {
        conn = std::make_unique<ClientConnection>(host, options, "127.0.0.1", port);
        host.conn = conn.get();
    }
    ~Session()
    {
        conn->FinalClose();
        host.conn = nullptr;
    }
    TestHost host;
    std::unique_ptr<ClientConnection> conn;
};

// ---- handshake ----

// A port beyond 16 bits is refused, not wrapped onto the server that listens 65536 below it.
TEST(Handshake, APortBeyondSixteenBitsIsRefused)
{
    ScriptedServer server(ServerScript{});
    Session session(server.Port() + 65536);
    try {
        session.conn->NegotiateConnection();
        ADD_FAILURE() << "connected";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Text(), "Failed to connect to server !");
    }
    EXPECT_EQ(server.Served(), 0);
}

TEST(Handshake, NoneSecurityOn38GivesDesktopNameAndSize)
{
    ServerScript s;
    s.securityTypes = {16, 1};
    s.name = "bench desk";
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    EXPECT_EQ(session.conn->DesktopName(), "bench desk");
    EXPECT_EQ(session.conn->FbWidth(), 64);
    EXPECT_EQ(session.conn->FbHeight(), 48);
    EXPECT_EQ(server.ClientVersion(), "RFB 003.008\n");
    EXPECT_EQ(server.SecurityChoice(), 1);
    ASSERT_TRUE(server.WaitForClientMessages(2, 1));
    // Only encodings with a decoder are offered: the preferred ZRLE first, then the rest from 17 down.
    const std::vector<uint32_t> list = server.Encodings();
    ASSERT_GE(list.size(), 12u);
    EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.begin() + 12),
              (std::vector<uint32_t>{16, 17, 10, 9, 8, 7, 6, 5, 4, 2, 1, 0}));
}

TEST(Handshake, Version33WithTypeNoneReadsNoSecurityResult)
{
    ServerScript s;
    s.version = "RFB 003.003\n";
    s.securityTypes = {1};
    s.sendSecurityResult = false;
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    EXPECT_EQ(server.ClientVersion(), "RFB 003.003\n");
    EXPECT_EQ(session.conn->MinorVersion(), 3);
}

TEST(Handshake, UnknownVersionIsAnswered38)
{
    ServerScript s;
    s.version = "RFB 003.889\n";
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    EXPECT_EQ(server.ClientVersion(), "RFB 003.008\n");
}

struct Refusal {
    const char* name;
    std::function<void(ServerScript&)> setUp;
    const char* expectedText;
};

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << r.name;
}

class HandshakeRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(HandshakeRefusal, FailsWithAClearMessage)
{
    ServerScript s;
    GetParam().setUp(s);
    ScriptedServer server(s);
    Session session(server.Port());
    try {
        session.conn->NegotiateConnection();
        FAIL() << "the handshake succeeded";
    } catch (const Exception& e) {
        EXPECT_NE(e.Text().find(GetParam().expectedText), std::string::npos) << e.Text();
        EXPECT_NE(e.GetKind(), Exception::Kind::Quiet);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandshakeRefusal,
    testing::Values(
        Refusal{"OnlyPasswordSchemes",
                [](ServerScript& s) {
                    s.securityTypes = {16, 19};
                },
                "The server offered: 16 (Tight), 19 (VeNCrypt)"},
        Refusal{"UnsupportedTypeOn33",
                [](ServerScript& s) {
                    s.version = "RFB 003.003\n";
                    s.securityTypes = {16};
                },
                "security type 16 (Tight)"},
        Refusal{"EmptyListWithReason",
                [](ServerScript& s) {
                    s.securityTypes = {};
                    s.failureReason = "too many viewers";
                },
                "too many viewers"},
        Refusal{"FailedResultWithReason",
                [](ServerScript& s) {
                    s.securityResult = 1;
                    s.failureReason = "not today";
                },
                "not today"},
        Refusal{"NotRfb", [](ServerScript& s) { s.version = "HTTP/1.1 200\n"; }, "Invalid protocol"},
        Refusal{"HugeDesktopName", [](ServerScript& s) { s.nameLength = 0x7FFFFFFF; }, "desktop name of"},
        Refusal{"HugeFramebuffer",
                [](ServerScript& s) {
                    s.width = 65535;
                    s.height = 65535;
                },
                "larger than this viewer can hold"}),
    [](const testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// ---- rectangles ----

constexpr int kW = 64;
constexpr int kH = 48;

// The reference picture: what RFC 6143 says the rectangles draw, each clipped to the framebuffer.
struct Ref {
    std::vector<uint32_t> px = std::vector<uint32_t>(kW * kH, 0x808080); // a new framebuffer is all 128
    void Set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < kW && y < kH)
            px[y * kW + x] = c;
    }
    uint32_t Get(int x, int y) const { return px[y * kW + x]; }
    // Fills (x, y, w, h) where it lies inside clip.
    void Fill(int cx, int cy, int cw, int ch, int x, int y, int w, int h, uint32_t c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                if (i >= cx && i < cx + cw && j >= cy && j < cy + ch)
                    Set(i, j, c);
    }
};

uint32_t Pattern(int x, int y)
{
    return (uint32_t(x * 4 & 0xFF) << 16) | (uint32_t(y * 5 & 0xFF) << 8) | uint32_t((x ^ y) & 0xFF);
}

struct Op {
    std::function<void(Bytes&)> encode;
    std::function<void(Ref&)> apply;
};

Op RawOp(int x, int y, int w, int h, uint32_t seed)
{
    auto colour = [seed](int i, int j) { return (Pattern(i, j) ^ seed) & 0xFFFFFF; };
    return {[=](Bytes& b) {
                b.rect(x, y, w, h, enc::Raw);
                for (int j = 0; j < h; ++j)
                    for (int i = 0; i < w; ++i)
                        b.px(colour(i, j));
            },
            [=](Ref& r) {
                for (int j = 0; j < h; ++j)
                    for (int i = 0; i < w; ++i)
                        r.Set(x + i, y + j, colour(i, j));
            }};
}

Op CopyOp(int x, int y, int w, int h, int sx, int sy)
{
    return {[=](Bytes& b) { b.rect(x, y, w, h, enc::CopyRect).u16(sx).u16(sy); },
            [=](Ref& r) {
                if (x + w > kW || y + h > kH || sx + w > kW || sy + h > kH)
                    return; // refused
                Ref before = r;
                for (int j = 0; j < h; ++j)
                    for (int i = 0; i < w; ++i)
                        r.Set(x + i, y + j, before.Get(sx + i, sy + j));
            }};
}

struct Sub {
    int x, y, w, h;
    uint32_t c;
};

// One-pixel sub-rectangles over the whole framebuffer in a colour per pixel, and a few wider ones, in a list
// far longer than the decoder reads at once (every pixel of 64 x 48, three times).
std::vector<Sub> ManySubrects()
{
    std::vector<Sub> subs;
    for (int round = 0; round < 3; ++round)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                subs.push_back({x, y, 1, 1, Pattern(x + round, y)});
    subs.push_back({3, 5, 20, 2, 0x00A0B0});
    subs.push_back({50, 40, 30, 30, 0x0B0A00}); // reaches past the framebuffer
    return subs;
}

// Every pixel of a w x h rectangle as a sub-rectangle of its own, rounds times over, in colours of seed.
std::vector<Sub> EveryPixel(int w, int h, int rounds, uint32_t seed)
{
    std::vector<Sub> subs;
    for (int round = 0; round < rounds; ++round)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                subs.push_back({x, y, 1, 1, (Pattern(x + round, y) ^ seed) & 0xFFFFFF});
    return subs;
}

Op RreOp(bool compact, int x, int y, int w, int h, uint32_t bg, std::vector<Sub> subs)
{
    return {[=](Bytes& b) {
                b.rect(x, y, w, h, compact ? enc::CoRRE : enc::RRE).u32(uint32_t(subs.size())).px(bg);
                for (const Sub& s : subs) {
                    b.px(s.c);
                    if (compact)
                        b.u8(s.x).u8(s.y).u8(s.w).u8(s.h);
                    else
                        b.u16(s.x).u16(s.y).u16(s.w).u16(s.h);
                }
            },
            [=](Ref& r) {
                r.Fill(x, y, w, h, x, y, w, h, bg);
                for (const Sub& s : subs)
                    r.Fill(x, y, w, h, x + s.x, y + s.y, s.w, s.h, s.c);
            }};
}

// Hextile with every kind of tile in turn: raw, background only, background + foreground + plain
// sub-rectangles, coloured sub-rectangles (one reaching past its tile), and mask 0 (background carried).
Op HextileOp(int x, int y, int w, int h)
{
    auto build = [=](Bytes* b, Ref* r) {
        uint32_t bg = 0, fg = 0;
        int k = 0;
        for (int ty = y; ty < y + h; ty += 16) {
            const int th = std::min(16, y + h - ty);
            for (int tx = x; tx < x + w; tx += 16, ++k) {
                const int tw = std::min(16, x + w - tx);
                const int kind = k % 5;
                if (kind == 0) {
                    if (b)
                        b->u8(1);
                    for (int j = 0; j < th; ++j)
                        for (int i = 0; i < tw; ++i) {
                            const uint32_t c = Pattern(tx + i + 7, ty + j + 3);
                            if (b)
                                b->px(c);
                            if (r)
                                r->Set(tx + i, ty + j, c);
                        }
                    continue;
                }
                if (kind == 4) { // mask 0: the tile takes the last background
                    if (b)
                        b->u8(0);
                    if (r)
                        r->Fill(tx, ty, tw, th, tx, ty, tw, th, bg);
                    continue;
                }
                bg = 0x100000u * uint32_t(k % 15) + 0x3322;
                std::vector<Sub> subs;
                if (kind == 2) {
                    fg = 0x00FF00u + uint32_t(k);
                    subs = {{1, 1, 3, 2, fg}, {5, 0, 2, 16, fg}};
                } else if (kind == 3) {
                    subs = {{0, 0, 2, 2, 0xABCDEF}, {12, 12, 4, 4, 0x123456}, {14, 3, 16, 2, 0xFEDCBA}};
                }
                const unsigned mask = kind == 1 ? 2u : kind == 2 ? (2u | 4u | 8u) : (2u | 8u | 16u);
                if (b) {
                    b->u8(mask).px(bg);
                    if (mask & 4)
                        b->px(fg);
                    if (mask & 8) {
                        b->u8(unsigned(subs.size()));
                        for (const Sub& s : subs) {
                            if (mask & 16)
                                b->px(s.c);
                            b->u8(unsigned(std::min(s.x, 15) << 4 | s.y))
                                .u8(unsigned((std::min(s.w, 16) - 1) << 4 | (s.h - 1)));
                        }
                    }
                }
                if (r) {
                    r->Fill(tx, ty, tw, th, tx, ty, tw, th, bg);
                    for (const Sub& s : subs)
                        r->Fill(tx, ty, tw, th, tx + std::min(s.x, 15), ty + s.y, std::min(s.w, 16), s.h,
                                s.c);
                }
            }
        }
    };
    return {[=](Bytes& b) {
                b.rect(x, y, w, h, enc::Hextile);
                build(&b, nullptr);
            },
            [=](Ref& r) { build(nullptr, &r); }};
}

// Every pixel of the session's framebuffer equals the reference picture (the first five that do not are
// named).
void ExpectFramebufferEquals(Session& session, const Ref& ref)
{
    int wrong = 0;
    session.conn->WithFramebuffer([&](const Framebuffer* fb) {
        ASSERT_NE(fb, nullptr);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (fb->Rgb(x, y) != ref.Get(x, y) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << fb->Rgb(x, y)
                                  << ", expected " << ref.Get(x, y);
    });
    EXPECT_EQ(wrong, 0);
}

// A session over the script draws its `updates` updates, stays connected and shows the picture of ref.
void ExpectTheSessionDraws(const ServerScript& s, int updates, const Ref& ref)
{
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    ASSERT_TRUE(session.host.WaitForUpdates(updates));
    ASSERT_FALSE(session.host.lost);
    ExpectFramebufferEquals(session, ref);
}

struct DecodeCase {
    const char* name;
    std::vector<Op> ops;
};

void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Decode : public testing::TestWithParam<DecodeCase> {};

// One full Raw update, then the case's rectangles followed by a small Raw rectangle that shows the stream
// stayed in step; the framebuffer must equal the reference picture.
TEST_P(Decode, MatchesTheReferencePicture)
{
    Ref ref;
    std::vector<Op> first{RawOp(0, 0, kW, kH, 0)};
    std::vector<Op> second = GetParam().ops;
    second.push_back(RawOp(1, 1, 3, 2, 0x5A5A5A));
    ServerScript s;
    for (const auto* ops : {&first, &second}) {
        Bytes m = UpdateHeader(unsigned(ops->size()));
        for (const Op& op : *ops) {
            op.encode(m);
            op.apply(ref);
        }
        s.messages.push_back(m.b);
    }
    ExpectTheSessionDraws(s, 2, ref);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Decode,
    testing::Values(
        DecodeCase{"CopyRectAcross", {CopyOp(20, 10, 16, 16, 0, 0)}},
        DecodeCase{"CopyRectOneRowDownOntoItself", {CopyOp(5, 6, 20, 10, 5, 5)}},
        DecodeCase{"CopyRectOnePixelRight", {CopyOp(6, 5, 20, 10, 5, 5)}},
        DecodeCase{"CopyRectSourcePastRightEdgeIsRefused", {CopyOp(0, 0, 16, 8, 49, 0)}},
        DecodeCase{"CopyRectDestinationPastBottomIsRefused", {CopyOp(0, 41, 8, 8, 0, 0)}},
        DecodeCase{
            "RreWithSubrectsPastRectAndFramebuffer",
            {RreOp(false, 40, 30, 30, 30, 0x112233, {{2, 2, 4, 4, 0xFF0000}, {10, 10, 50, 5, 0x00FF00}})}},
        DecodeCase{"RreWithoutSubrects", {RreOp(false, 3, 4, 10, 6, 0x445566, {})}},
        DecodeCase{"RreEntirelyOutside", {RreOp(false, 100, 100, 10, 10, 0x445566, {{0, 0, 5, 5, 1}})}},
        DecodeCase{
            "CorreWithSubrectsPastRectAndFramebuffer",
            {RreOp(true, 50, 20, 20, 40, 0x0000FF, {{1, 1, 30, 3, 0xFFFF00}, {5, 20, 4, 200, 0x00FFFF}})}},
        // Single pixels just past each edge of their rectangle, inside the framebuffer or past it.
        DecodeCase{"RreSinglePixelsPastRectAndFramebuffer",
                   {RreOp(false, 56, 40, 10, 6, 0x112233,
                          {{0, 0, 1, 1, 0xA00001},
                           {7, 0, 1, 1, 0xA00002},
                           {3, 5, 1, 1, 0xA00003},
                           {3, 6, 1, 1, 0xA00004},
                           {8, 2, 1, 1, 0xA00005},
                           {10, 0, 1, 1, 0xA00006},
                           {65535, 65535, 1, 1, 0xA00007}})}},
        DecodeCase{"CorreSinglePixelsPastRect",
                   {RreOp(true, 10, 10, 8, 8, 0x0000FF,
                          {{0, 0, 1, 1, 0xB00001},
                           {7, 7, 1, 1, 0xB00002},
                           {8, 0, 1, 1, 0xB00003},
                           {0, 8, 1, 1, 0xB00004},
                           {255, 255, 1, 1, 0xB00005},
                           {2, 2, 0, 1, 0xB00006}})}},
        DecodeCase{"RreListLongerThanOneRead", {RreOp(false, 0, 0, kW, kH, 0x010203, ManySubrects())}},
        DecodeCase{"CorreListLongerThanOneRead", {RreOp(true, 0, 0, kW, kH, 0x030201, ManySubrects())}},
        // Rectangles over each other, the first with a list longer than one read: each background and
        // sub-rectangle lands after every sub-rectangle of the rectangles before (none covers all of the one
        // before, so that a store out of turn shows).
        DecodeCase{"RreAndCorreOverlappingInOneUpdate",
                   {RreOp(true, 0, 0, kW, kH, 0x010203, ManySubrects()),
                    RreOp(true, 8, 6, 30, 20, 0x445566, {{1, 1, 3, 3, 0x778899}}),
                    RreOp(false, 20, 10, 40, 30, 0x0A0B0C, EveryPixel(40, 30, 3, 0x00FF00)),
                    RreOp(true, 4, 30, 20, 10, 0x998877, {})}},
        // Side by side, each with a long list of its own.
        DecodeCase{"CorreSideBySideWithLongLists",
                   {RreOp(true, 0, 0, 32, 24, 0x111111, EveryPixel(32, 24, 4, 0x010101)),
                    RreOp(true, 32, 0, 32, 24, 0x222222, EveryPixel(32, 24, 4, 0x020202)),
                    RreOp(false, 0, 24, 32, 24, 0x333333, EveryPixel(32, 24, 4, 0x030303)),
                    RreOp(true, 32, 24, 40, 40, 0x444444, EveryPixel(40, 40, 4, 0x040404))}},
        DecodeCase{"Hextile17Wide", {HextileOp(10, 10, 17, 20)}},
        DecodeCase{"HextileAllKindsLarge", {HextileOp(0, 0, 64, 48)}},
        DecodeCase{"HextilePastFramebuffer", {HextileOp(40, 30, 40, 33)}},
        DecodeCase{"RawPastFramebuffer", {RawOp(60, 44, 8, 8, 0x777777)}},
        DecodeCase{"RawEntirelyOutside", {RawOp(200, 300, 4, 4, 0x777777)}}),
    [](const testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

// A desktop of width 0 has no pixel storage: clearing the cache copy and an empty CopyRect must not touch
// it (both passed a null pointer to the C library before).
TEST(UpdateReader, ZeroWidthDesktopIsReadWithoutDrawing)
{
    ServerScript s;
    s.width = 0;
    Bytes m = UpdateHeader(2);
    m.rect(0, 0, 0, 4, enc::CopyRect).u16(0).u16(0);
    m.rect(0, 0, 0, 4, enc::Raw);
    s.messages.push_back(m.b);
    ScriptedServer server(s);
    RVWOptions o = TestOptions();
    o.EnableCache = true;
    Session session(server.Port(), o);
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    ASSERT_TRUE(session.host.WaitForUpdates(1));
    EXPECT_FALSE(session.host.lost);
}

// A script whose first update is a full picture (drawn into ref too); the test adds the update the server
// breaks off, after which it closes the connection.
ServerScript ScriptClosingAfterAFullPicture(Ref& ref)
{
    ServerScript s;
    Bytes first = UpdateHeader(1);
    Op raw = RawOp(0, 0, kW, kH, 0);
    raw.encode(first);
    raw.apply(ref);
    s.messages.push_back(first.b);
    s.closeAfterMessages = true;
    return s;
}

// The session over that script ends after the first update, with the picture of ref.
void ExpectTheSessionEndsWith(const ServerScript& s, const Ref& ref)
{
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    ASSERT_TRUE(session.host.WaitForLost());
    EXPECT_EQ(session.host.Updates(), 1);
    ExpectFramebufferEquals(session, ref);
}

// A server that closes the connection inside a sub-rectangle list: the background and every whole
// sub-rectangle that arrived are drawn, the broken one and the missing ones are not, and the session ends.
TEST(UpdateReader, APeerClosingInsideAListLeavesEveryWholeSubrectangleDrawn)
{
    for (bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "CoRRE" : "RRE");
        Ref ref;
        ServerScript s = ScriptClosingAfterAFullPicture(ref);
        // 600 sub-rectangles announced, 500 whole ones sent and 5 bytes of the next.
        const std::vector<Sub> subs = EveryPixel(kW, kH, 1, 0x00C0C0);
        const std::vector<Sub> sent(subs.begin(), subs.begin() + 500);
        Bytes cut = UpdateHeader(1);
        RreOp(compact, 0, 0, kW, kH, 0x123456, sent).encode(cut);
        const std::size_t countAt = cut.b.size() - sent.size() * (compact ? 8 : 12) - 8;
        cut.b[countAt + 2] = 600 >> 8;
        cut.b[countAt + 3] = 600 & 0xFF;
        RreOp(compact, 0, 0, kW, kH, 0x123456, sent).apply(ref);
        cut.px(0xFFFFFF).u8(0);
        s.messages.push_back(cut.b);
        ExpectTheSessionEndsWith(s, ref);
    }
}

// A server that closes the connection inside a Hextile tile's sub-rectangles: the tiles before it are drawn,
// the broken tile shows the background it received, the rest of the rectangle is left, and the session ends.
TEST(UpdateReader, APeerClosingInsideAHextileTileLeavesTheTilesBeforeItDrawn)
{
    Ref ref;
    ServerScript s = ScriptClosingAfterAFullPicture(ref);
    Ref full = ref;
    HextileOp(0, 0, kW, kH).apply(full);
    Bytes firstRow; // the rectangle's header and its first row of four tiles
    HextileOp(0, 0, kW, 16).encode(firstRow);
    Bytes cut = UpdateHeader(1);
    const std::size_t start = cut.b.size();
    HextileOp(0, 0, kW, kH).encode(cut);
    // Then tile 4 (mask 0, one byte), tile 5 (raw, 1 + 16 x 16 x 4 bytes), tile 6 (background only, five
    // bytes), and of tile 7 its mask, colours and count (ten bytes) and one byte of its first sub-rectangle.
    cut.b.resize(start + firstRow.b.size() + 1 + 1025 + 5 + 10 + 1);
    s.messages.push_back(cut.b);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < kW; ++x)
            ref.Set(x, y, y < 16 || x < 48 ? full.Get(x, y) : 0x100000u * 7 + 0x3322);
    ExpectTheSessionEndsWith(s, ref);
}

// A server that closes the connection inside a Raw rectangle: the rectangle is received straight into the
// framebuffer, so its 20 whole rows and the two pixels of the next that arrived are drawn, the rest is left,
// and the session ends.
TEST(UpdateReader, APeerClosingInsideARawRectangleLeavesWhatArrivedDrawn)
{
    Ref ref;
    ServerScript s = ScriptClosingAfterAFullPicture(ref);
    Ref full = ref;
    RawOp(0, 0, kW, kH, 0x5A5A5A).apply(full);
    Bytes cut = UpdateHeader(1);
    const std::size_t start = cut.b.size();
    RawOp(0, 0, kW, kH, 0x5A5A5A).encode(cut);
    cut.b.resize(start + 12 + (20 * kW + 2) * 4);
    s.messages.push_back(cut.b);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < (y < 20 ? kW : 2); ++x)
            ref.Set(x, y, full.Get(x, y));
    ExpectTheSessionEndsWith(s, ref);
}

// Update after update of long lists over each other: every update ends, with the same picture.
TEST(UpdateReader, ManyUpdatesOfLongListsEndWithTheirPicture)
{
    const std::vector<Op> ops{RreOp(true, 0, 0, kW, kH, 0x010203, ManySubrects()),
                              RreOp(true, 8, 6, 30, 20, 0x445566, {{1, 1, 3, 3, 0x778899}}),
                              RreOp(false, 20, 10, 40, 30, 0x0A0B0C, EveryPixel(40, 30, 3, 0x00FF00)),
                              RreOp(true, 32, 24, 32, 24, 0x998877, EveryPixel(32, 24, 5, 0x0000FF))};
    Ref ref;
    ServerScript s;
    Bytes m = UpdateHeader(unsigned(ops.size()));
    for (const Op& op : ops) {
        op.encode(m);
        op.apply(ref);
    }
    // Served one per request; after the last the viewer waits, and the picture stands still.
    s.messages.assign(100, m.b);
    ExpectTheSessionDraws(s, 100, ref);
}

TEST(UpdateReader, LastRectEndsTheUpdateEarly)
{
    Ref ref;
    ServerScript s;
    Bytes m = UpdateHeader(5);
    RawOp(0, 0, 4, 4, 0x101010).encode(m);
    m.rect(0, 0, 0, 0, enc::LastRect);
    s.messages.push_back(m.b);
    Bytes bell;
    bell.u8(2);
    s.messages.push_back(bell.b);
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    ASSERT_TRUE(session.host.WaitForUpdates(1));
    // The next message is read as a message of its own: the update did not wait for 4 more rectangles.
    ASSERT_TRUE(server.WaitForClientMessages(3, 2));
    EXPECT_FALSE(session.host.lost);
}

// The decoded cursor takes 5 bytes a pixel (colour and mask) where an XCursor sends 2 bits: a shape whose
// decoded form would pass the work-buffer limit is read and dropped, and the next rectangle is read.
TEST(UpdateReader, CursorShapeLargerThanTheLimitIsReadAndDropped)
{
    struct Case {
        int w, h;
        bool kept;
    } cases[] = {{10, 2, true}, {65535, 1400, false}};
    for (const Case& c : cases) {
        ServerScript s;
        Bytes m = UpdateHeader(2);
        m.rect(0, 0, c.w, c.h, enc::XCursor);
        m.u8(255).u8(255).u8(255).u8(0).u8(0).u8(0);
        m.b.insert(m.b.end(), 2 * std::size_t(c.h) * ((std::size_t(c.w) + 7) / 8), 0xFF);
        m.rect(0, 0, 4, 4, enc::Raw);
        for (int i = 0; i < 16; ++i)
            m.px(0x123456);
        s.messages.push_back(m.b);
        ScriptedServer server(s);
        Session session(server.Port());
        session.conn->NegotiateConnection();
        session.conn->StartUpdateThread();
        ASSERT_TRUE(session.host.WaitForUpdates(1)) << c.w;
        EXPECT_FALSE(session.host.lost) << c.w;
        session.conn->WithCursor([&](const CursorState& cursor) {
            EXPECT_EQ(cursor.cursorSet, c.kept) << c.w;
            if (c.kept) {
                EXPECT_EQ(cursor.cursorW, c.w);
            }
        });
        session.conn->WithFramebuffer([&](const Framebuffer* fb) {
            ASSERT_NE(fb, nullptr);
            EXPECT_EQ(fb->Rgb(3, 3), 0x123456u) << c.w;
        });
    }
}

TEST(UpdateReader, UnknownEncodingDrainsAndEndsTheUpdate)
{
    ServerScript s;
    Bytes m = UpdateHeader(2);
    m.rect(0, 0, 4, 4, 3); // encoding 3 has no decoder
    m.u32(0xDEADBEEF).u32(0xDEADBEEF);
    s.messages.push_back(m.b);
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->SetResyncTiming({50, 0, 10, 5});
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    ASSERT_TRUE(session.host.WaitForUpdates(1));
    EXPECT_FALSE(session.host.lost);
}

TEST(LifeCycle, ALostConnectionIsReconnectedAndReadOn)
{
    ServerScript s;
    s.connections = 2;
    s.messages.push_back(UpdateHeader(0).b);
    s.closeAfterMessages = true;
    ScriptedServer server(s);
    RVWOptions o = TestOptions();
    o.AutoReconnect = 1;
    o.Reconnect = 1;
    Session session(server.Port(), o);
    session.host.reconnect = true;
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    // One update from each connection: the second comes after the reconnect.
    ASSERT_TRUE(session.host.WaitForUpdates(2, std::chrono::seconds(15)));
    EXPECT_EQ(server.Served(), 2);
    EXPECT_GE(session.host.reconnects.load(), 1);
}

// A server that accepts, sends its version, reads the viewer's answer and then says nothing more.
class SilentAfterVersion {
public:
    SilentAfterVersion()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            const int c = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            m_client = c;
            char answer[12];
            const bool ok = c >= 0 && ::send(c, "RFB 003.008\n", 12, MSG_NOSIGNAL) == 12 &&
                            ::recv(c, answer, sizeof answer, MSG_WAITALL) == 12;
            m_versionRead.set_value(ok);
        });
    }
    ~SilentAfterVersion() { Close(); }
    int Port() const { return m_port; }
    bool WaitForVersion()
    {
        return m_versionRead.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    }
    // Ends the connection (a viewer still reading then sees the end of the stream).
    void Close()
    {
        if (m_thread.joinable()) {
            ::shutdown(m_listen, SHUT_RDWR);
            m_thread.join();
        }
        if (m_client >= 0) {
            ::shutdown(m_client, SHUT_RDWR);
            ::close(m_client);
            m_client = -1;
        }
        if (m_listen >= 0) {
            ::close(m_listen);
            m_listen = -1;
        }
    }

private:
    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
    std::thread m_thread;
    std::promise<bool> m_versionRead;
};

TEST(LifeCycle, TheFinalCloseEndsAReconnectThatWaitsInTheHandshake)
{
    SilentAfterVersion server;
    RVWOptions o = TestOptions();
    o.AutoReconnect = 1;
    o.Reconnect = 1;
    Session session(server.Port(), o);
    ASSERT_TRUE(session.conn->StartReconnect(1));
    // The reconnect thread has connected and now waits for the security types, which never come.
    ASSERT_TRUE(server.WaitForVersion());
    auto closing = std::async(std::launch::async, [&] { session.conn->FinalClose(); });
    const bool closed = closing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    server.Close(); // lets a viewer that did not give up go, so that the test ends either way
    closing.wait();
    EXPECT_TRUE(closed);
}

TEST(LifeCycle, WithoutReconnectAttemptsALostConnectionEndsTheSession)
{
    ServerScript s;
    s.messages.push_back(UpdateHeader(0).b);
    s.closeAfterMessages = true;
    ScriptedServer server(s);
    RVWOptions o = TestOptions();
    o.AutoReconnect = 3;
    o.Reconnect = 0;
    Session session(server.Port(), o);
    session.host.reconnect = true;
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    EXPECT_TRUE(session.host.WaitForLost());
    EXPECT_EQ(session.host.reconnects.load(), 0);
}

TEST(MessageLoop, RefusedMessageTypesEndTheSession)
{
    for (uint8_t type : {uint8_t(1), uint8_t(99)}) {
        ServerScript s;
        Bytes m;
        m.u8(type).u8(0).u8(0).u8(0);
        s.messages.push_back(m.b);
        ScriptedServer server(s);
        Session session(server.Port());
        session.conn->NegotiateConnection();
        session.conn->StartUpdateThread();
        EXPECT_TRUE(session.host.WaitForLost()) << int(type);
    }
}

TEST(MessageLoop, ServerStateKeepAliveIntervalIsCappedBelowTheTransferTimeout)
{
    ServerScript s;
    Bytes m;
    m.u8(173).u8(0).u8(0).u8(0).u32(2).u32(100);
    Bytes keepAlive;
    keepAlive.u8(13).append(UpdateHeader(0));
    s.messages = {m.append(UpdateHeader(0)).b, keepAlive.b};
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    ASSERT_TRUE(session.host.WaitForUpdates(2));
    EXPECT_EQ(session.conn->Options().KeepAliveInterval, 29);
    session.conn->SendKeepAlive(true);
    EXPECT_TRUE(server.WaitForClientMessages(13, 1));
}

TEST(MessageLoop, ServerCutTextIsConsumedWhateverItsLength)
{
    ServerScript s;
    Bytes m;
    m.u8(3).u8(0).u8(0).u8(0).u32(10000);
    m.b.resize(m.b.size() + 10000, 'x');
    m.append(UpdateHeader(0));
    s.messages.push_back(m.b);
    Bytes huge;
    huge.u8(3).u8(0).u8(0).u8(0).u32(0x7FFFFFFF);
    s.messages.push_back(huge.b);
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    session.conn->StartUpdateThread();
    ASSERT_TRUE(session.host.WaitForUpdates(1));
    EXPECT_TRUE(session.host.WaitForLost());
    EXPECT_LT(session.conn->NetBufferSize(), 100000u);
}

TEST(Input, PointerAndKeyEventsLeaveAsRfbMessages)
{
    ServerScript s;
    ScriptedServer server(s);
    RVWOptions o = TestOptions();
    o.emulate3 = false;
    o.Scaling = true;
    o.scale_num = 1;
    o.scale_den = 2;
    Session session(server.Port(), o);
    session.conn->NegotiateConnection();
    session.conn->OnMouseMessage(MouseMessage::LeftDown, kMouseLeft, 10, 20);
    session.conn->ProcessMouseWheel(240);
    session.conn->SendKeyEvent(0xFFE3, true);
    session.conn->FlushQueue();
    ASSERT_TRUE(server.WaitForClientMessages(5, 5));
    ASSERT_TRUE(server.WaitForClientMessages(4, 1));
    const auto pointers = server.ClientMessages(5);
    EXPECT_EQ(pointers[0], (std::vector<uint8_t>{5, 1, 0, 20, 0, 40}));
    EXPECT_EQ(pointers[1][1], 1 | 8);
    EXPECT_EQ(pointers[2][1], 1);
    EXPECT_EQ(pointers[3][1], 1 | 8);
    EXPECT_EQ(pointers[4][1], 1);
    EXPECT_EQ(server.ClientMessages(4)[0], (std::vector<uint8_t>{4, 1, 0, 0, 0, 0, 0xFF, 0xE3}));
}

TEST(Input, LeftThenRightWithinTheTimeoutIsTheMiddleButton)
{
    ServerScript s;
    ScriptedServer server(s);
    Session session(server.Port());
    session.conn->NegotiateConnection();
    session.conn->OnMouseMessage(MouseMessage::LeftDown, kMouseLeft, 10, 10);
    session.conn->OnMouseMessage(MouseMessage::RightDown, kMouseLeft | kMouseRight, 11, 10);
    session.conn->FlushQueue();
    ASSERT_TRUE(server.WaitForClientMessages(5, 1));
    EXPECT_EQ(server.ClientMessages(5)[0][1], 2); // middle only, no left press before it
}

} // namespace
} // namespace remote::test
