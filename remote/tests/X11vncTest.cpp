// Sessions against x11vnc serving an Xvfb display: security None, desktop name and size, the screen decoded
// in each encoding x11vnc sends (also in 8-bit pixels), and pointer and key events reaching the display;
// against Xvnc at depth 16, the screen in 16-bit pixels.
#include "remote/core/ClientConnection.h"
#include "remote/core/Encodings.h"
#include "remote/tests/TestHost.h"
#include "remote/tests/X11Peer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

namespace remote::test {
namespace {

constexpr int kW = 320;
constexpr int kH = 240;

class X11vnc : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_peer = new X11vncPeer(kW, kH);
        if (!s_peer->Ok())
            return;
        s_dir = std::string(std::getenv("ORVIX_DATA_DIR"));
        s_peer->ShowKnownPicture(s_dir);
    }
    static void TearDownTestSuite()
    {
        delete s_peer;
        s_peer = nullptr;
    }
    void SetUp() override
    {
        if (!s_peer->Ok())
            GTEST_FAIL() << s_peer->error;
    }

    static std::vector<uint32_t> Screenshot() { return s_peer->Screenshot(s_dir); }

    static RVWOptions OptionsPreferring(int encoding)
    {
        RVWOptions o;
        o.QuickOption = 8;
        o.autoDetect = false;
        o.AutoReconnect = 0;
        o.preferred_encoding = encoding;
        return o;
    }

    static X11vncPeer* s_peer;
    static std::string s_dir;
};
X11vncPeer* X11vnc::s_peer = nullptr;
std::string X11vnc::s_dir;

struct Session {
    explicit Session(int port, const RVWOptions& options)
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

int Differences(ClientConnection& conn, const std::vector<uint32_t>& shot)
{
    int wrong = 0;
    conn.WithFramebuffer([&](const Framebuffer* fb) {
        if (!fb || fb->Width() != kW || fb->Height() != kH || shot.size() != std::size_t(kW * kH)) {
            wrong = -1;
            return;
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                wrong += fb->Rgb(x, y) != shot[std::size_t(y * kW + x)];
    });
    return wrong;
}

class X11vncEncoding : public X11vnc, public testing::WithParamInterface<uint32_t> {};

TEST_P(X11vncEncoding, DecodesTheScreenAsTheDisplayShowsIt)
{
    const std::vector<uint32_t> shot = Screenshot();
    ASSERT_EQ(shot.size(), std::size_t(kW * kH));
    ASSERT_EQ(shot[50 * kW + 50], 0x10c020u) << "the known picture is not on the display";
    RVWOptions o = OptionsPreferring(int(GetParam()));
    o.usequality = false; // lossless: no JPEG in Tight
    Session s(s_peer->Port(), o);
    s.conn->NegotiateConnection();
    EXPECT_EQ(s.conn->FbWidth(), kW);
    EXPECT_EQ(s.conn->FbHeight(), kH);
    EXPECT_FALSE(s.conn->DesktopName().empty());
    s.conn->StartUpdateThread();
    // The first (full) update may come in several pieces; each finished update is a chance to match.
    int wrong = -1;
    for (int n = 1; n <= 50 && wrong != 0; ++n) {
        if (!s.host.WaitForUpdates(n, std::chrono::seconds(10)))
            break;
        wrong = Differences(*s.conn, shot);
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ from the screenshot";
    EXPECT_GT(s.conn->RectanglesDecoded(GetParam()), 0u)
        << "x11vnc sent no rectangle in encoding " << GetParam();
}

std::string EncodingName(const testing::TestParamInfo<uint32_t>& info)
{
    static const char* names[] = {"Raw",      "CopyRect", "RRE",      "Unused3",  "CoRRE",  "Hextile",
                                  "Zlib",     "Tight",    "ZlibHex",  "Lumen",    "Lumen2", "Unused11",
                                  "Unused12", "Unused13", "Unused14", "Unused15", "ZRLE",   "ZYWRLE"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Encodings, X11vncEncoding,
                         testing::Values(enc::Raw, enc::RRE, enc::CoRRE, enc::Hextile, enc::Zlib, enc::Tight,
                                         enc::Lumen, enc::ZRLE),
                         EncodingName);

// Pixels of fewer bits: each channel of the decoded framebuffer (its raw level, 0 to the format's maximum)
// against the screenshot's 8-bit channel reduced to that maximum with rounding, as the servers translate.
int LevelDifferences(ClientConnection& conn, const std::vector<uint32_t>& shot, int bytesPerPixel)
{
    int wrong = 0;
    conn.WithFramebuffer([&](const Framebuffer* fb) {
        if (!fb || fb->Width() != kW || fb->Height() != kH || shot.size() != std::size_t(kW * kH) ||
            fb->BytesPerPixel() != bytesPerPixel) {
            wrong = -1;
            return;
        }
        const PixelFormat& f = fb->Format();
        const uint32_t maxes[3] = {f.redMax, f.greenMax, f.blueMax};
        const int shifts[3] = {f.redShift, f.greenShift, f.blueShift};
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t v = fb->PixelValue(x, y), c = shot[std::size_t(y * kW + x)];
                for (int k = 0; k < 3; ++k) {
                    const uint32_t eight = (c >> (16 - 8 * k)) & 255;
                    const uint32_t want = (eight * maxes[k] + 127) / 255;
                    if (((v >> shifts[k]) & maxes[k]) != want) {
                        ++wrong;
                        break;
                    }
                }
            }
    });
    return wrong;
}

// 8-bit pixels (the 256-colour level: blue, green, red in 2, 3, 3 bits) from x11vnc's 24-bit display.
class X11vncEightBit : public X11vnc, public testing::WithParamInterface<uint32_t> {};

TEST_P(X11vncEightBit, DecodesTheScreenReducedToThreeThreeTwo)
{
    const std::vector<uint32_t> shot = Screenshot();
    ASSERT_EQ(shot.size(), std::size_t(kW * kH));
    RVWOptions o = OptionsPreferring(int(GetParam()));
    o.usequality = false;
    o.eightBit = 1;
    Session s(s_peer->Port(), o);
    s.conn->NegotiateConnection();
    s.conn->StartUpdateThread();
    int wrong = -1;
    for (int n = 1; n <= 50 && wrong != 0; ++n) {
        if (!s.host.WaitForUpdates(n, std::chrono::seconds(10)))
            break;
        wrong = LevelDifferences(*s.conn, shot, 1);
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ from the reduced screenshot";
    EXPECT_GT(s.conn->RectanglesDecoded(GetParam()), 0u) << "x11vnc sent no rectangle in " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Encodings, X11vncEightBit,
                         testing::Values(enc::Raw, enc::Hextile, enc::Zlib, enc::Tight, enc::Lumen,
                                         enc::ZRLE),
                         EncodingName);

// 16-bit pixels: Xvnc serving a display of depth 16 (red, green, blue in 5, 6, 5 bits). Xvnc sends Raw only
// when nothing better is offered, so Raw is not among them.
class XvncSixteenBit : public testing::TestWithParam<uint32_t> {};

TEST_P(XvncSixteenBit, DecodesTheScreenAsTheDisplayHoldsIt)
{
    X11vncPeer desktop(kW, kH, {"-SecurityTypes", "None", "-depth", "16"});
    ASSERT_TRUE(desktop.Ok()) << desktop.error;
    const std::string dir = std::getenv("ORVIX_DATA_DIR");
    desktop.ShowKnownPicture(dir);
    const std::vector<uint32_t> shot = desktop.Screenshot(dir);
    ASSERT_EQ(shot.size(), std::size_t(kW * kH));
    RVWOptions o;
    o.QuickOption = 8;
    o.autoDetect = false;
    o.AutoReconnect = 0;
    o.preferred_encoding = int(GetParam());
    o.usequality = false;
    Session s(desktop.Port(), o);
    s.conn->NegotiateConnection();
    ASSERT_EQ(s.conn->ServerFormat().bitsPerPixel, 16);
    s.conn->StartUpdateThread();
    int wrong = -1;
    for (int n = 1; n <= 50 && wrong != 0; ++n) {
        if (!s.host.WaitForUpdates(n, std::chrono::seconds(10)))
            break;
        wrong = LevelDifferences(*s.conn, shot, 2);
    }
    EXPECT_EQ(wrong, 0) << "pixels that differ from the screenshot";
    EXPECT_GT(s.conn->RectanglesDecoded(GetParam()), 0u) << "Xvnc sent no rectangle in " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Encodings, XvncSixteenBit, testing::Values(enc::Hextile, enc::Tight, enc::ZRLE),
                         EncodingName);

// ZYWRLE and Tight with JPEG are lossy: the decoded screen is compared by its peak signal-to-noise ratio,
// at a high quality (wavelet level 1) and a low one (level 3).
double Psnr(ClientConnection& conn, const std::vector<uint32_t>& shot)
{
    double squares = 0;
    bool ok = false;
    conn.WithFramebuffer([&](const Framebuffer* fb) {
        if (!fb || fb->Width() != kW || fb->Height() != kH || shot.size() != std::size_t(kW * kH))
            return;
        ok = true;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t a = fb->Rgb(x, y), b = shot[std::size_t(y * kW + x)];
                for (int shift = 0; shift < 24; shift += 8) {
                    const double d = double(int((a >> shift) & 255) - int((b >> shift) & 255));
                    squares += d * d;
                }
            }
    });
    if (!ok)
        return 0;
    const double mse = squares / (3.0 * kW * kH);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class X11vncLossy : public X11vnc, public testing::WithParamInterface<std::pair<uint32_t, int>> {};

TEST_P(X11vncLossy, DecodesTheScreenWithinThirtyDecibels)
{
    // A gradient in both directions with a green block and a white disc: every 64 x 64 tile has more
    // colours than a palette holds, so the server sends wavelet tiles.
    const std::string png = s_dir + "/wavelet.png";
    RunAndCapture({"convert",
                   "-size",
                   std::to_string(kW) + "x" + std::to_string(kH),
                   "xc:black",
                   "-channel",
                   "R",
                   "-fx",
                   "i/w",
                   "-channel",
                   "G",
                   "-fx",
                   "j/h",
                   "-channel",
                   "B",
                   "-fx",
                   "(i+j)/(w+h)",
                   "+channel",
                   "-fill",
                   "#10c020",
                   "-draw",
                   "rectangle 20,30 120,90",
                   "-fill",
                   "#ffffff",
                   "-draw",
                   "circle 200,150 240,170",
                   png},
                  {});
    RunAndCapture({"display", "-window", "root", png}, {s_peer->DisplayEnv()});
    const std::vector<uint32_t> shot = Screenshot();
    ASSERT_EQ(shot.size(), std::size_t(kW * kH));
    RVWOptions o = OptionsPreferring(int(GetParam().first));
    o.usequality = true;
    o.quality = GetParam().second;
    Session s(s_peer->Port(), o);
    s.conn->NegotiateConnection();
    s.conn->StartUpdateThread();
    double psnr = 0;
    for (int n = 1; n <= 50 && psnr < 30; ++n) {
        if (!s.host.WaitForUpdates(n, std::chrono::seconds(10)))
            break;
        psnr = Psnr(*s.conn, shot);
    }
    EXPECT_GE(psnr, 30.0);
    std::printf("PSNR %.2f dB\n", psnr);
    s_peer->ShowKnownPicture(s_dir);
    EXPECT_GT(s.conn->RectanglesDecoded(GetParam().first), 0u) << "x11vnc sent no such rectangle";
}

INSTANTIATE_TEST_SUITE_P(Quality, X11vncLossy,
                         testing::Values(std::pair<uint32_t, int>{enc::ZYWRLE, 9},
                                         std::pair<uint32_t, int>{enc::ZYWRLE, 1},
                                         std::pair<uint32_t, int>{enc::Tight, 9},
                                         std::pair<uint32_t, int>{enc::Tight, 1}),
                         [](const testing::TestParamInfo<std::pair<uint32_t, int>>& i) {
                             return std::string(i.param.first == enc::Tight ? "TightJpeg" : "Zywrle") +
                                    std::to_string(i.param.second);
                         });

TEST_F(X11vnc, PointerAndKeyEventsReachTheDisplay)
{
    Session s(s_peer->Port(), OptionsPreferring(enc::Hextile));
    s.conn->NegotiateConnection();
    s.conn->StartUpdateThread();
    ASSERT_TRUE(s.host.WaitForUpdates(1));

    s.conn->SendPointerEvent(123, 77, 0);
    s.conn->FlushQueue();
    std::string where;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        where = RunAndCapture({"xdotool", "getmouselocation"}, {s_peer->DisplayEnv()});
        if (where.rfind("x:123 y:77 ", 0) == 0)
            break;
    }
    EXPECT_EQ(where.substr(0, 11), "x:123 y:77 ");

    Display* dpy = XOpenDisplay((":" + std::to_string(s_peer->Display())).c_str());
    ASSERT_NE(dpy, nullptr);
    const KeyCode code = XKeysymToKeycode(dpy, XK_a);
    auto pressed = [&] {
        char keys[32];
        XQueryKeymap(dpy, keys);
        return (keys[code / 8] >> (code % 8)) & 1;
    };
    auto waitFor = [&](bool down) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            if (bool(pressed()) == down)
                return true;
            // XQueryKeymap is a round trip to the X server; x11vnc passes the key on in its own time.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    s.conn->SendKeyEvent(XK_a, true);
    s.conn->FlushQueue();
    EXPECT_TRUE(waitFor(true)) << "the key press did not reach the display";
    s.conn->SendKeyEvent(XK_a, false);
    s.conn->FlushQueue();
    EXPECT_TRUE(waitFor(false)) << "the key release did not reach the display";
    XCloseDisplay(dpy);
}

} // namespace
} // namespace remote::test
