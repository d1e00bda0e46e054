// The front panel's messages: their bytes, and a session against the Python peer, which decodes the keys,
// the shut-down request and the masked credentials on its own and sends LED changes of every sub-type.
#include "remote/core/ClientConnection.h"
#include "remote/core/PanelMessages.h"
#include "remote/tests/TestHost.h"
#include "remote/tests/X11Peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace remote::test {
namespace {

TEST(PanelMessages, KeysAndShutdownAreTwelveBigEndianBytes)
{
    const auto key = panel::BuildPanelKey(0x01020304, 3);
    const std::array<uint8_t, 12> wantKey = {22, 1, 0, 0, 1, 2, 3, 4, 0, 0, 0, 3};
    EXPECT_EQ(key, wantKey);
    const std::array<uint8_t, 12> wantShutdown = {22, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(panel::BuildPanelShutdown(), wantShutdown);
}

TEST(PanelMessages, CredentialsAreMaskedWithTheMaskInFront)
{
    std::array<uint8_t, 16> mask{};
    for (int k = 0; k < 16; ++k)
        mask[k] = uint8_t(0xA0 + k);
    // 19 characters of user name leave one zero byte, which goes out as mask byte 3; a 9-character
    // password goes as its first 8, and its filler as mask bytes 8 to 15.
    const std::string user = "abcdefghijklmnopqrs";
    const auto m = panel::BuildChangeCredentials(user, "123456789", mask);
    EXPECT_EQ(m[0], 23);
    EXPECT_TRUE(std::equal(mask.begin(), mask.end(), m.begin() + 1));
    EXPECT_EQ(m[17], uint8_t('a' ^ 0xA0));
    EXPECT_EQ(m[17 + 16], uint8_t('q' ^ 0xA0));
    EXPECT_EQ(m[17 + 19], 0xA3);
    EXPECT_EQ(m[37 + 7], uint8_t('8' ^ 0xA7));
    for (int k = 8; k < 16; ++k)
        EXPECT_EQ(m[37 + k], mask[k]) << k;
}

TEST(PanelMessages, EachCredentialsMessageDrawsAFreshMask)
{
    std::array<uint8_t, 16> a{}, b{};
    ASSERT_TRUE(panel::FillRandomBytes(a));
    ASSERT_TRUE(panel::FillRandomBytes(b));
    EXPECT_NE(a, b);
}

class LedHost : public TestHost {
public:
    void PanelLed(uint32_t led, bool lit) override
    {
        std::scoped_lock lock(m_ledLock);
        leds.emplace_back(led, lit);
        m_ledCv.notify_all();
    }
    bool WaitForLeds(std::size_t n)
    {
        std::unique_lock lock(m_ledLock);
        return m_ledCv.wait_for(lock, std::chrono::seconds(20), [&] { return leds.size() >= n; });
    }
    std::vector<std::pair<uint32_t, bool>> leds;

private:
    std::mutex m_ledLock;
    std::condition_variable m_ledCv;
};

TEST(PanelMessages, ThePeerDecodesKeysAndCredentialsAndItsLedsArrive)
{
    ChildProcess peer(
        {"/usr/bin/python3", RFB_PEER, "--script", R"({"width": 32, "height": 24, "still": true})"}, {}, true,
        true);
    const int port = ReadPeerPort(peer);
    ASSERT_NE(port, 0);
    RVWOptions options;
    options.AutoReconnect = 0;
    options.QuickOption = 8;
    LedHost host;
    ClientConnection conn(host, options, "127.0.0.1", port);
    host.conn = &conn;
    conn.NegotiateConnection();
    conn.StartUpdateThread();
    ASSERT_TRUE(host.WaitForUpdates(1));

    conn.SendPanelKey(17, panel::kClick);
    conn.SendPanelKey(4000000000u, panel::kDoubleClick);
    ASSERT_TRUE(conn.SendChangeCredentials("service-engineer-19", "longpassword"));
    conn.SendPanelShutdown();
    // An LED of another sub-type is read whole and changes nothing: the one after it still arrives.
    for (const char* led : {"led 3 1", "led 5 1 2", "led 7 -1", "led 3 0", "led 0 1"})
        ASSERT_TRUE(peer.WriteLine(led));
    ASSERT_TRUE(host.WaitForLeds(4));
    const std::vector<std::pair<uint32_t, bool>> wantLeds = {{3, true}, {7, true}, {3, false}, {0, false}};
    EXPECT_EQ(host.leds, wantLeds);
    EXPECT_FALSE(host.lost);
    conn.FinalClose();

    std::vector<std::string> said;
    std::string line;
    while (peer.ReadLine(line, 10000) && line != "closed")
        said.push_back(line);
    for (const char* want : {"PanelKey 17 1", "PanelKey 4000000000 3",
                             "ChangeCredentials service-engineer-19 longpass", "PanelShutdown"})
        EXPECT_NE(std::find(said.begin(), said.end(), want), said.end()) << want;
}

} // namespace
} // namespace remote::test
