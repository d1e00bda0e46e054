/*
 * Runs TcpClient against a scripted loopback peer and compares what its listener recorded with the
 * expected order of events. The client has no thread of its own, so nothing is recorded unless the
 * test calls Start, Send, Poll or Receive; the loops therefore keep calling until the text has
 * arrived or the connection has closed. A Deadline bounds each loop, so a missing reply fails an
 * expectation instead of hanging the run.
 */
#include "compat/net/TcpClient.h"
#include "tests/support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace compat::net;

// Keeps the events as one string, so a single comparison checks their order and number. Received
// bytes go to a string of their own, because TCP may split a reply over a varying number of reads.
struct RecordingListener : TcpClientListener {
    std::string events;
    std::string received;
    void OnConnect() override { events += "connect;"; }
    void OnSend(size_t count) override { events += "sent " + std::to_string(count) + ";"; }
    void OnReceive(const uint8_t* data, size_t count) override
    {
        received.append(reinterpret_cast<const char*>(data), count);
    }
    void OnClose() override { events += "close;"; }
    void OnError(SocketOperation, int) override { events += "error;"; }
};

TEST(TcpClient, DeliversEventsOnTheCallersThread)
{
    support::LoopbackPeer peer([](support::PeerConnection& c) {
        std::string command = c.ReadUntil('\n');
        // The reply leaves in two pieces, so the client may need more than one read to collect it.
        c.SendChunks({"re", "ply:" + command}, 30);
        // Closing after the reply: the client sees the close once it has read everything.
    });
    RecordingListener listener;
    TcpClient client(listener);
    EXPECT_FALSE(client.Send("x", 1, 100)) << "not started";
    // A failed Start shows only in its return value; the event string checked below therefore
    // begins with the later, successful connect.
    EXPECT_FALSE(client.Start("not an address", peer.port(), 1000));
    ASSERT_TRUE(client.Start("127.0.0.1", peer.port(), 1000));
    ASSERT_TRUE(client.Send("abc\n", 4, 1000));
    EXPECT_EQ(listener.events, "connect;sent 4;");

    Deadline deadline(3000);
    // One Poll delivers at most one event, so the loop runs on until the peer's close resets the
    // socket and HasStarted turns false.
    while (client.HasStarted() && !deadline.expired())
        client.Poll(deadline.remainingMs());
    EXPECT_EQ(listener.received, "reply:abc\n");
    EXPECT_EQ(listener.events, "connect;sent 4;close;");
    EXPECT_FALSE(client.HasStarted());
    EXPECT_FALSE(client.Poll(0));
}

TEST(TcpClient, ReceiveTakesWhatHasArrivedAndWaitsOnlyWhenNothingHas)
{
    support::LoopbackPeer peer([](support::PeerConnection& c) {
        c.ReadUntil('\n');
        c.Send("first\n");
        c.ReadUntil('\n');
        c.SendChunks({"sec", "ond\n"}, 30);
    });
    RecordingListener listener;
    TcpClient client(listener);
    EXPECT_FALSE(client.Receive(0)) << "not started";
    ASSERT_TRUE(client.Start("127.0.0.1", peer.port(), 1000));
    // Nothing sent yet: a read that would block delivers nothing and, with no time, does not wait; a wait
    // that runs out delivers nothing either.
    EXPECT_FALSE(client.Receive(0));
    EXPECT_FALSE(client.Poll(30));
    EXPECT_FALSE(client.Receive(30));
    EXPECT_EQ(listener.events, "connect;");

    // Tests the collected text rather than counting calls, since one Receive may deliver only part
    // of a line.
    auto receiveUntil = [&](const std::string& text) {
        Deadline deadline(3000);
        while (listener.received.find(text) == std::string::npos && client.HasStarted() &&
               !deadline.expired())
            client.Receive(deadline.remainingMs());
    };
    ASSERT_TRUE(client.Send("a\n", 2, 1000));
    receiveUntil("first\n");
    EXPECT_EQ(listener.received, "first\n");
    ASSERT_TRUE(client.Send("b\n", 2, 1000));
    receiveUntil("second\n");
    EXPECT_EQ(listener.received, "first\nsecond\n");
    // The peer closes after its last reply: the close is an event of Receive as of Poll.
    Deadline deadline(3000);
    while (client.HasStarted() && !deadline.expired())
        client.Receive(deadline.remainingMs());
    EXPECT_EQ(listener.events, "connect;sent 2;sent 2;close;");
    EXPECT_FALSE(client.Receive(0));
}

TEST(TcpClient, ConnectFailsWithinItsTime)
{
    RecordingListener listener;
    TcpClient client(listener);
    EXPECT_FALSE(client.Start("127.0.0.1", support::ClosedLoopbackPort(), 1000));
    EXPECT_FALSE(client.HasStarted());
    // Neither OnConnect nor OnError is called for a connect that fails.
    EXPECT_EQ(listener.events, "");
}

} // namespace
