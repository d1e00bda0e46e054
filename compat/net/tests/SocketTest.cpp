/*
 * Exercises the address, connect and bind helpers against real loopback sockets, so no outside
 * host is needed. Each connect or bind test first fills a sockaddr_in with MakeIpv4Address, then
 * checks both results of the helper: the Socket, valid or not, and the errno value written through
 * the pointer. The timed tests also measure the call, because a right answer that comes too late
 * or too early counts as a failure.
 */
#include "compat/net/Socket.h"
#include "tests/support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <poll.h>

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
    // The three-part form matters because inet_aton would accept it.
    for (const char* bad : {"", "localhost", "192.168.1", "192.168.1.256", "1.2.3.4 ", "::1"})
        EXPECT_FALSE(MakeIpv4Address(bad, 1, a)) << bad;
}

TEST(ConnectTcp, ConnectsAndReportsRefusal)
{
    support::LoopbackPeer peer([](support::PeerConnection& c) { c.WaitForClose(2000); });
    sockaddr_in a{};
    ASSERT_TRUE(MakeIpv4Address("127.0.0.1", peer.port(), a));
    // Starting at -1 shows that a successful connect writes the 0 itself.
    int error = -1;
    Socket s = ConnectTcp(a, 1000, &error);
    EXPECT_TRUE(s.valid());
    EXPECT_EQ(error, 0);

    ASSERT_TRUE(MakeIpv4Address("127.0.0.1", support::ClosedLoopbackPort(), a));
    auto start = Clock::now();
    EXPECT_FALSE(ConnectTcp(a, 1000, &error).valid());
    EXPECT_EQ(error, ECONNREFUSED);
    // Half the time-out tells a refusal passed on at once from one found only by waiting.
    EXPECT_LT(msSince(start), 500);
}

TEST(ConnectTcp, GivesUpWhenThePeerNeverAnswers)
{
    // On Linux a listener whose accept queue is full leaves further handshakes unfinished, so only
    // the time-out ends this connect.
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

namespace {

// Two probers on one address and port (address reuse), each sees its own replies; a port bound without
// reuse by another socket is refused with its errno.
TEST(BindUdp, BindsWithReuseAndBroadcastAndReportsAFailedBind)
{
    sockaddr_in local{};
    // Port 0 lets the system choose a free port; getsockname reads it back below for the second
    // prober.
    ASSERT_TRUE(MakeIpv4Address("127.0.0.1", 0, local));
    int error = -1;
    Socket first = BindUdp(local, &error);
    ASSERT_TRUE(first.valid());
    EXPECT_EQ(error, 0);
    int on = 0;
    socklen_t len = sizeof on;
    ASSERT_EQ(::getsockopt(first.get(), SOL_SOCKET, SO_BROADCAST, &on, &len), 0);
    EXPECT_NE(on, 0);
    sockaddr_in bound{};
    len = sizeof bound;
    ASSERT_EQ(::getsockname(first.get(), reinterpret_cast<sockaddr*>(&bound), &len), 0);
    EXPECT_NE(bound.sin_port, 0);
    Socket second = BindUdp(bound, &error);
    EXPECT_TRUE(second.valid()) << "address reuse lets a second prober bind the same port";

    // A plain socket without reuse holds a port; BindUdp on it fails with EADDRINUSE.
    Socket plain(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // The port in local is still 0, so the plain socket gets one of its own, apart from the shared
    // one.
    sockaddr_in any = local;
    ASSERT_EQ(::bind(plain.get(), reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
    len = sizeof any;
    ASSERT_EQ(::getsockname(plain.get(), reinterpret_cast<sockaddr*>(&any), &len), 0);
    Socket refused = BindUdp(any, &error);
    EXPECT_FALSE(refused.valid());
    EXPECT_EQ(error, EADDRINUSE);

    // A datagram sent to the shared port reaches one of the two probers.
    const char probe[] = "ping";
    ASSERT_EQ(::sendto(plain.get(), probe, 4, 0, reinterpret_cast<const sockaddr*>(&bound), sizeof bound), 4);
    pollfd fds[2] = {{first.get(), POLLIN, 0}, {second.get(), POLLIN, 0}};
    // poll returns how many descriptors are ready, so 1 means that one prober got the datagram and
    // the other did not.
    EXPECT_EQ(::poll(fds, 2, 2000), 1);
}

} // namespace
