// The compressed decoders against vectors made in Python (zlib, lzo, PIL) by remote/testpeer/make_vectors.py,
// each with the framebuffer that script's own painter expects: the encodings no Debian server sends, ZRLE's
// compressed pixels in each layout, and hostile rectangles, which must not draw outside what they may and
// must end as the decoders say (a rectangle refused, or the session ended by a stream error).
#include "remote/core/ClientConnection.h"
#include "remote/testpeer/ScriptedServer.h"
#include "remote/tests/TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace remote::test {
namespace {

const std::string& VectorFolder()
{
    static const std::string folder = [] {
        std::string dir = std::string(std::getenv("ORVIX_DATA_DIR")) + "/vectors";
        const std::string cmd = "mkdir -p '" + dir + "' && /usr/bin/python3 '" MAKE_VECTORS "' '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return dir;
    }();
    return folder;
}

struct Vector {
    int width = 0, height = 0;
    PixelFormat format;
    std::vector<std::vector<uint8_t>> messages;
    bool lost = false;
    std::vector<uint8_t> expected;
};

bool Load(const std::string& path, Vector& v)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t pos = 0;
    auto need = [&](std::size_t n) { return b.size() - pos >= n; };
    auto u32 = [&] {
        const uint32_t x = b[pos] | (b[pos + 1] << 8) | (b[pos + 2] << 16) | (uint32_t(b[pos + 3]) << 24);
        pos += 4;
        return x;
    };
    if (!need(24))
        return false;
    v.width = b[0] | (b[1] << 8);
    v.height = b[2] | (b[3] << 8);
    v.format = PixelFormat::Read(b.data() + 4);
    pos = 20;
    const uint32_t count = u32();
    for (uint32_t i = 0; i < count; ++i) {
        if (!need(4))
            return false;
        const uint32_t n = u32();
        if (!need(n))
            return false;
        v.messages.emplace_back(b.begin() + long(pos), b.begin() + long(pos + n));
        pos += n;
    }
    if (!need(1))
        return false;
    v.lost = b[pos++] != 0;
    v.expected.assign(b.begin() + long(pos), b.end());
    return v.expected.size() == std::size_t(v.width) * v.height * v.format.BytesPerPixel();
}

// The framebuffer against the vector's expectation; the padding bits of a pixel carry nothing (a JPEG
// decoded straight into 32-bit pixels fills them).
int Differences(ClientConnection& conn, const Vector& v, bool report = true)
{
    const PixelFormat f = v.format;
    const uint32_t colourBits = (uint32_t(f.redMax) << f.redShift) | (uint32_t(f.greenMax) << f.greenShift) |
                                (uint32_t(f.blueMax) << f.blueShift);
    const int B = f.BytesPerPixel();
    int wrong = 0;
    conn.WithFramebuffer([&](const Framebuffer* fb) {
        if (!fb || fb->Width() != v.width || fb->Height() != v.height) {
            wrong = -1;
            return;
        }
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) {
                const uint8_t* e = v.expected.data() + (std::size_t(y) * v.width + x) * B;
                uint32_t want = 0;
                for (int i = 0; i < B; ++i)
                    want |= uint32_t(e[i]) << (8 * i);
                const uint32_t got = fb->PixelValue(x, y) & colourBits;
                if (got != (want & colourBits) && wrong++ < 5 && report)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got
                                  << ", expected " << (want & colourBits);
            }
    });
    return wrong;
}

RVWOptions VectorOptions()
{
    RVWOptions o;
    o.QuickOption = 8;
    o.autoDetect = false;
    o.AutoReconnect = 0;
    return o;
}

class Vectors : public testing::TestWithParam<const char*> {};

TEST_P(Vectors, DrawWhatTheReferencePainterDraws)
{
    Vector v;
    ASSERT_TRUE(Load(VectorFolder() + "/" + GetParam() + ".vec", v)) << GetParam();
    ServerScript s;
    s.width = uint16_t(v.width);
    s.height = uint16_t(v.height);
    s.format = v.format;
    s.messages = v.messages;
    ScriptedServer server(s);
    TestHost host;
    auto conn = std::make_unique<ClientConnection>(host, VectorOptions(), "127.0.0.1", server.Port());
    host.conn = conn.get();
    conn->NegotiateConnection();
    ASSERT_EQ(conn->MyFormat().bitsPerPixel, v.format.bitsPerPixel);
    conn->StartUpdateThread();
    if (v.lost) {
        EXPECT_TRUE(host.WaitForLost()) << "the session went on after the hostile rectangle";
    } else {
        EXPECT_TRUE(host.WaitForUpdates(int(v.messages.size())));
        EXPECT_FALSE(host.lost);
    }
    EXPECT_EQ(Differences(*conn, v), 0);
    conn->FinalClose();
    host.conn = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Python, Vectors,
    testing::Values("zlib_two_rects_one_stream", "maskzlib_3x3_corners", "maskmono_all_clear_fills_colour_a",
                    "maskmulti_and_mono_continue_one_stream", "maskzlib_fewer_pixels_than_bits",
                    "solid_partly_outside", "zlibhex_tile_kinds_and_carried_colours",
                    "zlibhex_body_shorter_than_its_count", "batchzlib_mixed",
                    "batchzlib_mixed_size_one_short", "batchlumen_stops_at_a_sub_rectangle_past_the_edge",
                    "lumen_inside_and_past_the_edge", "lumen2_bgrx", "lumen2_rgbx", "lumen2_xbgr",
                    "lumen2_xrgb", "lumen2_rgb565", "zrle_100x70_tile_kinds_bgrx",
                    "zrle_100x70_tile_kinds_xbgr", "zrle_100x70_tile_kinds_rgb565",
                    "zrle_100x70_tile_kinds_bgr233", "zrle_run_past_the_tile", "zrle_palette_index_outside",
                    "tight_filters_and_streams", "tight_jpeg_one_pixel_narrower_is_not_drawn"),
    [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// A new connection starts new deflate streams on the server: after a reconnection the viewer's Tight and
// ZRLE streams start anew too, and the same rectangles decode again.
TEST(Vectors, TightAndZrleDecodeAgainAfterAReconnection)
{
    Vector v;
    ASSERT_TRUE(Load(VectorFolder() + "/reconnect_zrle_and_tight.vec", v));
    ServerScript s;
    s.width = uint16_t(v.width);
    s.height = uint16_t(v.height);
    s.format = v.format;
    s.messages = v.messages;
    s.connections = 2;
    s.closeAfterMessages = true;
    ScriptedServer server(s);
    RVWOptions o = VectorOptions();
    o.AutoReconnect = 1;
    o.Reconnect = 1;
    TestHost host;
    host.reconnect = true;
    auto conn = std::make_unique<ClientConnection>(host, o, "127.0.0.1", server.Port());
    host.conn = conn.get();
    conn->NegotiateConnection();
    conn->StartUpdateThread();
    // The reconnection itself asks for updates too: each finished update is a chance to match.
    for (int n = 2 * int(v.messages.size()); n < 2 * int(v.messages.size()) + 6; ++n)
        if (!host.WaitForUpdates(n, std::chrono::seconds(10)) ||
            (server.Served() == 2 && Differences(*conn, v, false) == 0))
            break;
    EXPECT_EQ(server.Served(), 2);
    EXPECT_EQ(Differences(*conn, v), 0);
    conn->FinalClose();
    host.conn = nullptr;
}

} // namespace
} // namespace remote::test
