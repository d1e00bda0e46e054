// The clipboard against the scripted server: the server's caps answered, provides placed format by format,
// payloads past the limits or cut off dropped while the session goes on, the local clipboard provided with
// its terminating zero and sent once, and the plain form's line ends and code page.
#include "compat/registry/Registry.h"
#include "remote/core/ClientConnection.h"
#include "remote/testpeer/ScriptedServer.h"
#include "remote/tests/TestHost.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace remote::test {
namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Server message 3 in the extended form: a negative length, then the payload.
Bytes Extended(const Bytes& payload)
{
    Bytes m = {3, 0, 0, 0};
    Put32(m, ~uint32_t(payload.size()) + 1);
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes b;
    for (uint32_t w : words)
        Put32(b, w);
    return b;
}

// A provide payload: the flags, then a zlib stream (sync flush) of size and bytes per format present.
Bytes Provide(const std::vector<std::string>& formats)
{
    uint32_t flags = 0x10000000;
    std::string raw;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (formats[i].empty())
            continue;
        flags |= 1u << i;
        Bytes size;
        Put32(size, uint32_t(formats[i].size()));
        raw.append(size.begin(), size.end());
        raw += formats[i];
    }
    z_stream z{};
    deflateInit(&z, 9);
    Bytes packed(deflateBound(&z, uLong(raw.size())) + 64);
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_SYNC_FLUSH);
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
    Bytes payload;
    Put32(payload, flags);
    payload.insert(payload.end(), packed.begin(), packed.end());
    return payload;
}

const Bytes kEmptyUpdate = {0, 0, 0, 0};
const Bytes kServerCaps = Extended(Words({0x1F00000F, 10485760, 2097152, 2097152, 10485760}));

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// What the viewer sent as client message 6: "plain <text>", "caps <flags> <sizes>", "provide <flags>
// <format>|<format>..." (inflated by the test) or "<action> <flags>".
std::vector<std::string> CutTexts(ScriptedServer& server)
{
    std::vector<std::string> out;
    for (const auto& m : server.ClientMessages(6)) {
        const uint32_t n = Get32(m.data() + 4);
        if (!(n & 0x80000000u)) {
            out.push_back("plain " + std::string(m.begin() + 8, m.end()));
            continue;
        }
        const uint8_t* p = m.data() + 8;
        const std::size_t size = ~n + 1;
        const uint32_t flags = Get32(p);
        char head[32];
        std::snprintf(head, sizeof head, "%08x", flags);
        if (flags & 0x01000000) {
            std::string line = std::string("caps ") + head;
            for (std::size_t at = 4; at + 4 <= size; at += 4)
                line += " " + std::to_string(Get32(p + at));
            out.push_back(line);
        } else if (flags & 0x10000000) {
            std::vector<uint8_t> raw(1 << 20);
            uLongf len = raw.size();
            z_stream z{};
            inflateInit(&z);
            z.next_in = const_cast<Bytef*>(p + 4);
            z.avail_in = uInt(size - 4);
            z.next_out = raw.data();
            z.avail_out = uInt(len);
            inflate(&z, Z_SYNC_FLUSH);
            len = raw.size() - z.avail_out;
            inflateEnd(&z);
            std::string line = std::string("provide ") + head;
            std::size_t at = 0;
            for (int bit = 0; bit < 4; ++bit) {
                if (!(flags & (1u << bit)))
                    continue;
                const uint32_t fs = Get32(raw.data() + at);
                line += (bit == 0 || line.back() == ' ' ? " " : "|") +
                        std::string(raw.begin() + long(at) + 4, raw.begin() + long(at) + 4 + long(fs));
                at += 4 + fs;
            }
            out.push_back(line);
        } else {
            out.push_back((flags & 0x08000000 ? std::string("notify ") : std::string("other ")) + head);
        }
    }
    return out;
}

struct Session {
    explicit Session(int port, RVWOptions o = {})
    {
        // The format preferences live in the registry stand-in of the test's own data folder.
        ::setenv("XDG_CONFIG_HOME", std::getenv("ORVIX_DATA_DIR"), 1);
        std::remove(compat::RegistryFile().c_str());
        o.QuickOption = 8;
        o.autoDetect = false;
        o.AutoReconnect = 0;
        conn = std::make_unique<ClientConnection>(host, o, "127.0.0.1", port);
        host.conn = conn.get();
        conn->NegotiateConnection();
        conn->StartUpdateThread();
    }
    ~Session()
    {
        conn->FinalClose();
        host.conn = nullptr;
    }
    TestHost host;
    std::unique_ptr<ClientConnection> conn;
};

TEST(Clipboard, ServerCapsAreAnsweredAndAProvidePlacesEveryFormat)
{
    const std::string text = "\xE4\xBD\xA0\xE5\xA5\xBD clipboard"; // 你好
    const std::string rtf = "{\\rtf1 x}", html = "<b>x</b>", dib(56, '\x01');
    ServerScript s;
    s.messages.push_back(Join({kServerCaps, Extended(Provide({text + '\0', rtf, html, dib})), kEmptyUpdate}));
    ScriptedServer server(s);
    Session session(server.Port());
    ASSERT_TRUE(session.host.WaitForPlaced(1));
    const ClipboardContents c = session.host.Placed()[0];
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(c.rtf, rtf);
    EXPECT_EQ(c.html, html);
    EXPECT_EQ(c.dib, dib);
    ASSERT_TRUE(server.WaitForClientMessages(6, 1));
    EXPECT_EQ(CutTexts(server)[0], "caps 1b00000f 10485760 2097152 2097152 0");
    // The received text's CRC (its zero included) is the last one: the same text is not sent back.
    EXPECT_EQ(
        session.conn->ClipboardState().lastCrc,
        uint32_t(crc32(0, reinterpret_cast<const Bytef*>((text + '\0').data()), uInt(text.size() + 1))));
}

// A disabled clipboard, and a view-only session, take nothing and give nothing: not even the menu's Send
// Clipboard sends the local clipboard, in either form.
TEST(Clipboard, DisabledClipboardAnnouncesFourZeroSizesAndPlacesNothing)
{
    struct Case {
        const char* name;
        bool disabled;
        bool extended;
    };
    for (const Case& c : {Case{"disabled, extended", true, true}, Case{"view-only, extended", false, true},
                          Case{"disabled, plain", true, false}, Case{"view-only, plain", false, false}}) {
        SCOPED_TRACE(c.name);
        ServerScript s;
        if (c.extended)
            s.messages.push_back(
                Join({kServerCaps, Extended(Provide({std::string("x\0", 2)})), kEmptyUpdate}));
        else
            s.messages.push_back(Join({{3, 0, 0, 0, 0, 0, 0, 1, 'x'}, kEmptyUpdate}));
        ScriptedServer server(s);
        RVWOptions o;
        o.disableclipboard = c.disabled;
        o.viewonly = !c.disabled;
        Session session(server.Port(), o);
        ASSERT_TRUE(session.host.WaitForUpdates(1));
        session.host.local.text = "local secret";
        session.conn->SendLocalClipboard(ClientConnection::kClipAllFormats);
        session.conn->SendLocalClipboard(0);
        // A cut text sent after them shows that none went before it.
        session.conn->SendClientCutText("end");
        ASSERT_TRUE(server.WaitForClientMessages(6, c.extended ? 2 : 1));
        const std::vector<std::string> expected =
            c.extended ? std::vector<std::string>{"caps 0100000f 0 0 0 0", "plain end"}
                       : std::vector<std::string>{"plain end"};
        EXPECT_EQ(CutTexts(server), expected);
        EXPECT_TRUE(session.host.Placed().empty());
    }
}

// Payloads the viewer does not take are read past, whatever their size; the next message is read as such.
TEST(Clipboard, OversizedAndCutOffPayloadsAreDroppedAndTheSessionGoesOn)
{
    Bytes huge = Words({0x10000001});
    huge.resize(4 * 10485760 + 2048, 0);
    Bytes cutOff = Provide({std::string(5000, 'a') + '\0'});
    cutOff.resize(cutOff.size() / 2);
    // A text that says it is 20 MiB long (above every limit): only its size is inflated.
    Bytes big;
    {
        std::string raw;
        Bytes size;
        Put32(size, 20u << 20);
        raw.assign(size.begin(), size.end());
        z_stream z{};
        deflateInit(&z, 9);
        Bytes packed(128);
        z.next_in = reinterpret_cast<Bytef*>(raw.data());
        z.avail_in = uInt(raw.size());
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_SYNC_FLUSH);
        packed.resize(packed.size() - z.avail_out);
        deflateEnd(&z);
        big = Words({0x10000001});
        big.insert(big.end(), packed.begin(), packed.end());
    }
    struct Case {
        const char* name;
        Bytes payload;
        bool placed;
    };
    const Case cases[] = {
        {"past the bound", huge, false}, {"cut off", cutOff, true}, {"over the limit", big, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerScript s;
        s.messages.push_back(Join({Extended(c.payload), kEmptyUpdate}));
        ScriptedServer server(s);
        Session session(server.Port());
        ASSERT_TRUE(session.host.WaitForUpdates(1));
        EXPECT_FALSE(session.host.lost);
        const auto placed = session.host.Placed();
        ASSERT_EQ(placed.size(), c.placed ? 1u : 0u);
        if (c.placed) {
            EXPECT_TRUE(placed[0].text.empty());
        }
    }
}

TEST(Clipboard, LocalTextIsProvidedWithItsZeroOnceAndRtfOnlyWhenAllFormatsAreAsked)
{
    ServerScript s;
    s.messages.push_back(Join({kServerCaps, kEmptyUpdate}));
    ScriptedServer server(s);
    Session session(server.Port());
    ASSERT_TRUE(session.host.WaitForUpdates(1));
    session.host.local.text = "abc";
    session.host.local.rtf = "{\\rtf1 abc}";
    session.conn->ToggleClipboardFormat(ClientConnection::kClipRtf); // RTF's own limit to 0
    session.conn->SendLocalClipboard(0);
    session.conn->SendLocalClipboard(0); // the same text again: not sent
    session.conn->SendLocalClipboard(ClientConnection::kClipAllFormats);
    ASSERT_TRUE(server.WaitForClientMessages(6, 6));
    const std::vector<std::string> expected = {
        "caps 1b00000f 10485760 2097152 2097152 0", // the answer to the server's caps
        "caps 1b00000f 10485760 0 2097152 0",       // RTF switched off
        "notify 08000001",
        std::string("provide 10000001 abc") + '\0',
        "notify 08000003",
        std::string("provide 10000003 abc") + '\0' + "|{\\rtf1 abc}",
    };
    EXPECT_EQ(CutTexts(server), expected);
}

TEST(Clipboard, ThePlainFormHasCarriageReturnsLocallyAndGbkOnTheWire)
{
    ServerScript s;
    // "a", line feed, "b", 中 in GBK.
    s.messages.push_back(Join({{3, 0, 0, 0, 0, 0, 0, 5, 'a', '\n', 'b', 0xD6, 0xD0}, kEmptyUpdate}));
    ScriptedServer server(s);
    Session session(server.Port());
    ASSERT_TRUE(session.host.WaitForPlaced(1));
    EXPECT_EQ(session.host.Placed()[0].text, "a\r\nb\xE4\xB8\xAD");
    session.host.local.text = "c\r\nd\xE4\xB8\xAD";
    session.conn->SendLocalClipboard(0);
    session.conn->SendLocalClipboard(0);
    session.host.local.text = "e";
    session.conn->SendLocalClipboard(0);
    ASSERT_TRUE(server.WaitForClientMessages(6, 2));
    const std::vector<std::string> expected = {"plain c\nd\xD6\xD0", "plain e"};
    EXPECT_EQ(CutTexts(server), expected);
}

} // namespace
} // namespace remote::test
