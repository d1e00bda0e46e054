#include "compat/net/Socket.h"
#include "tests/support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>

namespace {

using namespace compat::net;
using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(Ipv4Address, OnlyDottedNumbersAreAccepted)
{
    sockaddr_in a{};
    ASSERT_TRUE(MakeIpv4Address("192.168.1.10", 9988, a));
    EXPECT_EQ(ntohl(a.sin_addr.s_addr), 0xC0A8010Au);
    EXPECT_EQ(ntohs(a.sin_port), 9988);
    for (const char* bad : {"", "localhost", "192.168.1", "192.168.1.256", "1.2.3.4 ", "::1"})
        EXPECT_FALSE(MakeIpv4Address(bad, 1, a)) << bad;
}

TEST(ConnectTcp, ConnectsAndReportsRefusal)
{
    support::LoopbackPeer peer([](support::PeerConnection& c) { c.WaitForClose(2000); });
    sockaddr_in a{};
    ASSERT_TRUE(MakeIpv4Address("127.0.0.1", peer.port(), a));
    int error = -1;
    Socket s = ConnectTcp(a, 1000, &error);
    EXPECT_TRUE(s.valid());
    EXPECT_EQ(error, 0);

    ASSERT_TRUE(MakeIpv4Address("127.0.0.1", support::ClosedLoopbackPort(), a));
    auto start = Clock::now();
    EXPECT_FALSE(ConnectTcp(a, 1000, &error).valid());
    EXPECT_EQ(error, ECONNREFUSED);
    EXPECT_LT(msSince(start), 500);
}

TEST(ConnectTcp, GivesUpWhenThePeerNeverAnswers)
{
    support::FullBacklogListener full;
    ASSERT_TRUE(full.full());
    sockaddr_in a{};
    ASSERT_TRUE(MakeIpv4Address("127.0.0.1", full.port(), a));
    int error = 0;
    auto start = Clock::now();
    EXPECT_FALSE(ConnectTcp(a, 300, &error).valid());
    EXPECT_EQ(error, ETIMEDOUT);
    long ms = msSince(start);
    EXPECT_GE(ms, 280);
    EXPECT_LT(ms, 450);
}

} // namespace
