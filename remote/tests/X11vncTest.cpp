// Sessions against x11vnc serving an Xvfb display: security None, desktop name and size, the screen decoded
// in each encoding x11vnc sends, and pointer and key events reaching the display; RemoteProbe against x11vnc
// and Xvnc at 8-, 16- and 32-bit pixels.
#include "remote/core/ClientConnection.h"
#include "remote/core/Encodings.h"
#include "remote/tests/TestHost.h"
#include "remote/tests/X11Peer.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// A gradient in both directions with a green block, a white disc and a line of text: every 64 x 64 tile has
// more colours than a palette holds, so servers send wavelet tiles for ZYWRLE and JPEG for Tight.
void ShowTwoWayGradient(const X11vncPeer& peer, const std::string& dir)
{
    const std::string png = dir + "/wavelet.png";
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
                   "-fill",
                   "#000000",
                   "-font",
                   "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                   "-pointsize",
                   "18",
                   "-draw",
                   "text 20,220 'Probe 8 16 32 bits'",
                   png},
                  {});
    RunAndCapture({"display", "-window", "root", png}, {peer.DisplayEnv()});
}

class X11vncLossy : public X11vnc, public testing::WithParamInterface<std::pair<uint32_t, int>> {};

TEST_P(X11vncLossy, DecodesTheScreenWithinThirtyDecibels)
{
    ShowTwoWayGradient(*s_peer, s_dir);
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

// RemoteProbe offering one encoding first at a colour level: it names the encoding the server used, and its
// picture equals the display's screenshot reduced to the pixel format (lossy forms within 30 dB of it), as
// the Python reference remote/testpeer/reduced_compare.py judges.
struct ProbeRun {
    int encoding;
    int colourLevel; // the options' 8bit: 0 keeps the server's format, 1 is 8-bit blue-green-red 2-3-3
    int quality;     // 10: none offered (Tight without JPEG)
    bool lossy;
};
struct ProbeDesktop {
    const char* name;
    bool xvnc;
    int depth;
    int maxima[3]; // red, green, blue of the pixel format the probe gets
    std::vector<ProbeRun> runs;
};

struct Verdict {
    int differ = -2;
    double psnr = 0;
};

// half: how the server rounds a channel just at the middle of two levels (x11vnc 127, Xvnc 128).
Verdict CompareReduced(const std::string& probePng, const std::string& shotPng, const int maxima[3], int half)
{
    const std::string out =
        RunAndCapture({"/usr/bin/python3", REDUCED_COMPARE, probePng, shotPng, std::to_string(maxima[0]),
                       std::to_string(maxima[1]), std::to_string(maxima[2]), std::to_string(half)},
                      {});
    Verdict v;
    std::istringstream in(out);
    for (std::string key; in >> key;)
        if (key == "differ")
            in >> v.differ;
        else if (key == "psnr")
            in >> v.psnr;
    return v;
}

class ProbeEncodings : public testing::TestWithParam<ProbeDesktop> {};

TEST_P(ProbeEncodings, ProbePictureEqualsTheReducedScreenshot)
{
    const ProbeDesktop& d = GetParam();
    std::unique_ptr<X11vncPeer> peer;
    if (d.xvnc)
        peer = std::make_unique<X11vncPeer>(
            kW, kH, std::vector<std::string>{"-SecurityTypes", "None", "-depth", std::to_string(d.depth)});
    else
        peer = std::make_unique<X11vncPeer>(kW, kH, X11vncSwitches{{}, d.depth});
    ASSERT_TRUE(peer->Ok()) << peer->error;
    const std::string dir = std::getenv("ORVIX_DATA_DIR");
    ShowTwoWayGradient(*peer, dir);
    const std::string shot = dir + "/import.png";
    RunAndCapture({"import", "-window", "root", shot}, {peer->DisplayEnv()});
    for (const ProbeRun& r : d.runs) {
        SCOPED_TRACE("encoding " + std::to_string(r.encoding) + " colour level " +
                     std::to_string(r.colourLevel) + " quality " + std::to_string(r.quality));
        const std::string options = dir + "/probe-options.ini";
        {
            std::ofstream o(options);
            // No automatic choice: the offered encoding stays first for the whole session.
            o << "[options]\nautoDetect=0\nQuickOption=8\npreferred_encoding=" << r.encoding
              << "\n8bit=" << r.colourLevel << "\nquality=" << r.quality << "\n";
        }
        const std::string png = dir + "/probe.png";
        std::filesystem::remove(png);
        const std::string out =
            RunAndCapture({Utility::JoinPath(Utility::GetProgramFolder(), "RemoteProbe"),
                           "127.0.0.1::" + std::to_string(peer->Port()), "--options", options, "--shot", png},
                          {});
        const auto at = out.find("encodings ");
        ASSERT_NE(at, std::string::npos) << out;
        const std::string used = out.substr(at + 9, out.find('\n', at) - at - 9) + " ";
        EXPECT_NE(used.find(" " + std::to_string(r.encoding) + " "), std::string::npos) << out;
        const Verdict v = CompareReduced(png, shot, d.maxima, d.xvnc ? 128 : 127);
        std::printf("%s encoding %d level %d quality %d: differ %d, PSNR %.2f dB, %s\n", d.name, r.encoding,
                    r.colourLevel, r.quality, v.differ, v.psnr, used.c_str());
        if (r.lossy)
            EXPECT_GE(v.psnr, 30.0);
        else
            EXPECT_EQ(v.differ, 0) << "pixels whose levels differ from the reduced screenshot";
    }
}

// ZYWRLE has no wavelet at 8 bits (servers send it as ZRLE), so it is exact there; Tight at a quality sends
// JPEG, decoded into the format's levels, so it is lossy at every depth. At 16 bits ZYWRLE's coarsest level
// (quality 0-2) stays under 30 dB on this picture (27.9 dB), so there the two levels are 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Desktops, ProbeEncodings,
    testing::Values(
        ProbeDesktop{"X11vncEightBit",
                     false,
                     24,
                     {7, 7, 3},
                     {{enc::Raw, 1, 10, false},
                      {enc::Hextile, 1, 10, false},
                      {enc::Zlib, 1, 10, false},
                      {enc::Tight, 1, 10, false},
                      {enc::ZRLE, 1, 10, false},
                      {enc::ZYWRLE, 1, 9, false},
                      {enc::ZYWRLE, 1, 1, false},
                      {enc::Lumen, 1, 10, false}}},
        ProbeDesktop{"X11vncSixteenBit",
                     false,
                     16,
                     {31, 63, 31},
                     {{enc::Zlib, 0, 10, false},
                      {enc::Tight, 0, 10, false},
                      {enc::ZRLE, 0, 10, false},
                      {enc::ZYWRLE, 0, 9, true},
                      {enc::ZYWRLE, 0, 4, true},
                      {enc::Lumen, 0, 10, false}}},
        ProbeDesktop{"X11vncThirtyTwoBit",
                     false,
                     24,
                     {255, 255, 255},
                     {{enc::ZYWRLE, 0, 9, true}, {enc::ZYWRLE, 0, 1, true}, {enc::Lumen, 0, 10, false}}},
        ProbeDesktop{"XvncEightBit",
                     true,
                     24,
                     {7, 7, 3},
                     {{enc::Tight, 1, 10, false}, {enc::Tight, 1, 5, true}, {enc::ZRLE, 1, 10, false}}},
        ProbeDesktop{"XvncSixteenBit",
                     true,
                     16,
                     {31, 63, 31},
                     {{enc::Hextile, 0, 10, false},
                      {enc::Tight, 0, 10, false},
                      {enc::Tight, 0, 5, true},
                      {enc::ZRLE, 0, 10, false}}},
        ProbeDesktop{"XvncThirtyTwoBit",
                     true,
                     24,
                     {255, 255, 255},
                     {{enc::Tight, 0, 5, true}, {enc::ZRLE, 0, 10, false}}}),
    [](const testing::TestParamInfo<ProbeDesktop>& i) { return std::string(i.param.name); });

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
