#include "comm/IBaseComm.h"
#include "comm/TransportParams.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/WaitUntil.h"

#include "base/ProgramFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace BASE_COMM;
using support::FullBacklogListener;
using support::LoopbackPeer;
using support::PeerConnection;
using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

Utility::SmartPtr<Utility::MemBuffer> tcpBlock(int32_t port)
{
    return MakeTcpParamBlock("127.0.0.1", static_cast<uint16_t>(port));
}

BaseCommPtr newTcp()
{
    BaseCommPtr comm(CreateLinkway(kTransportTcp));
    EXPECT_NE(comm, nullptr);
    return comm;
}

// A peer that answers every command line with the pieces `answer` gives, pausing between pieces.
LoopbackPeer answering(std::function<std::vector<std::string>(const std::string&)> answer, int pauseMs = 0)
{
    return LoopbackPeer([answer, pauseMs](PeerConnection& c) {
        for (;;) {
            std::string command = c.ReadUntil('\n');
            if (command.empty() || !c.SendChunks(answer(command), pauseMs))
                return;
        }
    });
}

int writeCommand(IBaseComm& comm, const std::string& command, int headerLen)
{
    return comm.Write(command.data(), static_cast<int>(command.size()), headerLen);
}

std::string readAll(IBaseComm& comm, int len, int* result)
{
    std::vector<char> buffer(static_cast<size_t>(len));
    *result = comm.Read(buffer.data(), len);
    return *result > 0 ? std::string(buffer.data(), static_cast<size_t>(*result)) : std::string();
}

TEST(Linkway, FactoryOffersTcpAndNothingOutsideTheTypes)
{
    EXPECT_EQ(CreateLinkway(4), nullptr);
    EXPECT_EQ(CreateLinkway(-1), nullptr);
    BaseCommPtr tcp = newTcp();
    // A new transport is closed.
    char b[8];
    EXPECT_EQ(tcp->Read(b, 8), kCommLinkDown);
    std::string folder;
    ASSERT_TRUE(GetTempLogFolder(folder));
    EXPECT_TRUE(std::filesystem::exists(folder + "TcpComm.log"));
}

TEST(TransportParams, BlocksHaveTheirDocumentedBytes)
{
    TCP_PARAM tcp;
    tcp.SetHost("192.168.100.200X"); // 16 characters: the 16th gives way to the NUL
    tcp.port = 0x01020304;
    uint8_t t[TCP_PARAM::kSize];
    EncodeParam(tcp, t);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t), 16), std::string("192.168.100.200\0", 16));
    EXPECT_EQ(std::vector<uint8_t>(t + 16, t + 20), (std::vector<uint8_t>{4, 3, 2, 1}));

    RS232_PARAM rs{255, 115200, 8, 2, 1, 3};
    uint8_t r[RS232_PARAM::kSize];
    EncodeParam(rs, r);
    EXPECT_EQ(std::vector<uint8_t>(r, r + 16),
              (std::vector<uint8_t>{255, 0, 0, 0, 0x00, 0xC2, 0x01, 0, 8, 2, 1, 0, 3, 0, 0, 0}));
    RS232_PARAM rsBack;
    ASSERT_TRUE(DecodeParam(r, sizeof r, rsBack));
    EXPECT_EQ(rsBack.baudRate, 115200u);
    EXPECT_EQ(rsBack.flowControl, 3);

    GPIB_PARAM gpib{0, 5, 0, 13, 1, -1};
    uint8_t g[GPIB_PARAM::kSize];
    EncodeParam(gpib, g);
    EXPECT_EQ(g[4], 5);
    EXPECT_EQ(g[12], 13);
    EXPECT_EQ(std::vector<uint8_t>(g + 20, g + 24), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));

    USB_PARAM usb{1, 0x1234, 0xABCD};
    uint8_t u[USB_PARAM::kSize];
    EncodeParam(usb, u);
    EXPECT_EQ(std::vector<uint8_t>(u, u + 8), (std::vector<uint8_t>{1, 0, 0, 0, 0x34, 0x12, 0xCD, 0xAB}));
    USB_PARAM usbBack;
    EXPECT_FALSE(DecodeParam(u, 7, usbBack));
    ASSERT_TRUE(DecodeParam(u, 8, usbBack));
    EXPECT_EQ(usbBack.productId, 0xABCD);
}

TEST(TcpTransport, ArgumentsAndStateAreChecked)
{
    BaseCommPtr tcp = newTcp();
    char b[16];
    EXPECT_EQ(tcp->Write("x\n", 2, 0), kCommLinkDown) << "not open";
    EXPECT_EQ(tcp->Open(Utility::SmartPtr<Utility::MemBuffer>()), kCommBadArgument);
    EXPECT_EQ(tcp->Open(Utility::SmartPtr<Utility::MemBuffer>(new Utility::MemBuffer)), kCommBadArgument);
    Utility::SmartPtr<Utility::MemBuffer> shortBlock(new Utility::MemBuffer);
    shortBlock->CopyData("127.0.0.1\0\0\0\0\0\0\0", 16);
    EXPECT_EQ(tcp->Open(shortBlock), kCommBadArgument);
    int value = 0;
    EXPECT_EQ(tcp->Control(0, &value), kCommDriverError);

    auto start = Clock::now();
    EXPECT_EQ(tcp->Open(tcpBlock(support::ClosedLoopbackPort())), kCommLinkDown);
    EXPECT_LT(msSince(start), 1500) << "a refused connect fails at once";

    LoopbackPeer peer = answering([](const std::string&) { return std::vector<std::string>{"ok\n"}; });
    // Only the low 16 bits of the port field count.
    ASSERT_EQ(tcp->Open(tcpBlock(peer.port() + 65536)), 0);
    EXPECT_EQ(tcp->Write(b, -1, 0), kCommBadArgument);
    EXPECT_EQ(tcp->Write(nullptr, 2, 0), kCommBadArgument);
    EXPECT_EQ(tcp->Read(nullptr, 16), kCommBadArgument);
    EXPECT_EQ(tcp->Read(b, 0), kCommBadArgument);
    EXPECT_EQ(tcp->Control(7, nullptr), kCommDriverError);
    EXPECT_EQ(writeCommand(*tcp, "*IDN?\n", 0), 6);
    int n = 0;
    EXPECT_EQ(readAll(*tcp, 16, &n), "ok\n");
    EXPECT_EQ(tcp->Close(), kCommLinkDown) << "Close answers -3 even after stopping a running link";
    EXPECT_EQ(tcp->Close(), kCommLinkDown);
    EXPECT_EQ(tcp->Read(b, 16), kCommLinkDown);
    // Reopening the same object works.
    ASSERT_EQ(tcp->Open(tcpBlock(peer.port())), 0);
    EXPECT_EQ(writeCommand(*tcp, "again\n", 0), 6);
    EXPECT_EQ(readAll(*tcp, 16, &n), "ok\n");
}

// Each case: the framing asked for, the reply as the peer sends it (pieces with pauses between them), and
// what one Read of 64 bytes returns.
TEST(TcpTransport, RepliesCompleteByLengthHeaderOrTerminator)
{
    using namespace std::string_literals;
    struct Case {
        int headerLen;
        std::vector<std::string> pieces;
        std::string reply;
    } cases[] = {
        {4, {"\x05\0"s, "\0\0ab"s, "cde"s}, "\x05\0\0\0abcde"s},
        {4, {"\x05\0\0\0abcde"s}, "\x05\0\0\0abcde"s},
        {1, {"\x03"s, "xyz"s}, "\x03xyz"s},
        {2, {"\x03\0x"s, "yz"s}, "\x03\0xyz"s},
        {3, {"\x02\0\0"s, "a"s, "b"s}, "\x02\0\0ab"s},
        // A header's own bytes may look like terminators; only the count decides.
        {2,
         {"\x0A\0"s, "0123456789"s},
         "\x0A\0"
         "0123456789"s},
        {0, {"1.23\n"s}, "1.23\n"s},
        {0, {"1.2\0"s}, "1.2\0"s},
        // Not complete after "1.23": the Read waits for the piece that ends with a line feed.
        {0, {"1.23"s, "4"s, "5\n"s}, "1.2345\n"s},
        {0, {"1.23"s, "\0"s}, "1.23\0"s},
    };
    size_t next = 0;
    LoopbackPeer peer = answering([&](const std::string&) { return cases[next].pieces; }, 40);
    BaseCommPtr tcp = newTcp();
    ASSERT_EQ(tcp->Open(tcpBlock(peer.port())), 0);
    for (next = 0; next < std::size(cases); ++next) {
        const Case& c = cases[next];
        ASSERT_EQ(writeCommand(*tcp, "Q?\n", c.headerLen), 3);
        int n = 0;
        EXPECT_EQ(readAll(*tcp, 64, &n), c.reply) << "case " << next;
    }
}

// A reply read in place is the reply Read hands out, framed the same way, but left where it arrived; a Read
// afterwards still hands it out.
TEST(TcpTransport, ReplyReadInPlaceIsTheWholeReplyAsReadFramesIt)
{
    using namespace std::string_literals;
    std::string big(200000, '7');
    big += '\n';
    struct Case {
        int headerLen;
        std::vector<std::string> pieces;
        std::string reply;
    } cases[] = {
        {0, {"1.23"s, "4"s, "5\n"s}, "1.2345\n"s},
        {0, {"1.23"s, "\0"s}, "1.23\0"s},
        {4, {"\x05\0"s, "\0\0ab"s, "cde"s}, "\x05\0\0\0abcde"s},
        // Larger than the room of the first socket reads: the buffer grows while the reply arrives.
        {0, {big.substr(0, 70000), big.substr(70000)}, big},
    };
    size_t next = 0;
    LoopbackPeer peer = answering([&](const std::string&) { return cases[next].pieces; }, 20);
    BaseCommPtr tcp = newTcp();
    const uint8_t* data = nullptr;
    EXPECT_EQ(tcp->ReadInPlace(&data), kCommLinkDown) << "not open";
    ASSERT_EQ(tcp->Open(tcpBlock(peer.port())), 0);
    for (next = 0; next < std::size(cases); ++next) {
        const Case& c = cases[next];
        ASSERT_EQ(writeCommand(*tcp, "Q?\n", c.headerLen), 3);
        data = nullptr;
        const int size = tcp->ReadInPlace(&data);
        ASSERT_EQ(size, static_cast<int>(c.reply.size())) << "case " << next;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)), c.reply)
            << "case " << next;
        int n = 0;
        EXPECT_EQ(readAll(*tcp, static_cast<int>(c.reply.size()) + 1, &n), c.reply) << "case " << next;
    }
    EXPECT_EQ(tcp->ReadInPlace(nullptr), kCommBadArgument);

    // A peer that closes without answering frees the caller at once, as Read does.
    LoopbackPeer closes([](PeerConnection& c) { c.ReadUntil('\n'); });
    ASSERT_EQ(tcp->Open(tcpBlock(closes.port())), 0);
    ASSERT_EQ(writeCommand(*tcp, "A\n", 0), 2);
    auto start = Clock::now();
    EXPECT_EQ(tcp->ReadInPlace(&data), kCommLinkDown);
    EXPECT_LT(msSince(start), 2500);
}

TEST(TcpTransport, LargeRepliesGoOutInPiecesOneByteShortOfTheRequest)
{
    std::string big(9999, 'a');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    big += '\n';
    std::string small(99, 's');
    small += '\n';
    LoopbackPeer peer = answering([&](const std::string& cmd) {
        const std::string& r = cmd == "BIG\n" ? big : small;
        size_t half = r.size() / 2;
        return std::vector<std::string>{r.substr(0, half), r.substr(half)};
    });
    BaseCommPtr tcp = newTcp();
    ASSERT_EQ(tcp->Open(tcpBlock(peer.port())), 0);

    ASSERT_EQ(writeCommand(*tcp, "BIG\n", 0), 4);
    std::string assembled;
    std::vector<int> counts;
    for (int i = 0; i < 4; ++i) {
        int n = 0;
        assembled += readAll(*tcp, 4096, &n);
        counts.push_back(n);
    }
    EXPECT_EQ(counts, (std::vector<int>{4095, 4095, 1810, 0}));
    EXPECT_EQ(assembled, big);

    // A reply that fits is handed out whole, and again on the next Read.
    ASSERT_EQ(writeCommand(*tcp, "SMALL\n", 0), 6);
    int n1 = 0, n2 = 0;
    EXPECT_EQ(readAll(*tcp, 4096, &n1), small);
    EXPECT_EQ(readAll(*tcp, 4096, &n2), small);
}

TEST(TcpTransport, LengthHeaderCompletesOnTheExactByteAndLateBytesAreDropped)
{
    using namespace std::string_literals;
    // The first reply carries one byte more than announced, 500 ms later: the Read must not wait for
    // it, and it must not show up in the next reply.
    std::atomic<bool> strayByteSent{false};
    LoopbackPeer peer([&strayByteSent](PeerConnection& c) {
        for (;;) {
            std::string command = c.ReadUntil('\n');
            if (command.empty())
                return;
            if (command == "FIRST\n") {
                if (!c.SendChunks({"\x05\0\0\0abcde"s, "!"s}, 500))
                    return;
                strayByteSent = true;
            } else if (!c.Send("\x02\0\0\0yz"s)) {
                return;
            }
        }
    });
    BaseCommPtr tcp = newTcp();
    ASSERT_EQ(tcp->Open(tcpBlock(peer.port())), 0);
    ASSERT_EQ(writeCommand(*tcp, "FIRST\n", 4), 6);
    auto start = Clock::now();
    int n = 0;
    EXPECT_EQ(readAll(*tcp, 64, &n), "\x05\0\0\0abcde"s);
    EXPECT_LT(msSince(start), 250); // half the peer's pause: the Read did not wait for the stray byte
    ASSERT_TRUE(support::WaitUntil([&] { return strayByteSent.load(); }));
    ASSERT_EQ(writeCommand(*tcp, "SECOND\n", 4), 7);
    EXPECT_EQ(readAll(*tcp, 64, &n), "\x02\0\0\0yz"s);
}

TEST(TcpTransport, ReplyArrivingWhileTheCommandIsStillGoingOutIsKept)
{
    // The peer answers as soon as it has read the first line of a long command, while most of the command
    // is still on its way; the answer belongs to this command and must survive the end of the send.
    LoopbackPeer eager([](PeerConnection& c) {
        if (c.ReadUntil('\n').empty())
            return;
        c.Send("ok\n");
        c.WaitForClose();
    });
    BaseCommPtr tcp = newTcp();
    ASSERT_EQ(tcp->Open(tcpBlock(eager.port())), 0);
    std::string command = "BIG\n" + std::string(32 << 20, 'p');
    ASSERT_EQ(tcp->Write(command.data(), static_cast<int>(command.size()), 0),
              static_cast<int>(command.size()));
    int n = 0;
    EXPECT_EQ(readAll(*tcp, 64, &n), "ok\n");
}

TEST(TcpTransport, PeerThatClosesEndsTheLink)
{
    // The first command gets its reply and then the peer closes; the second command finds the link down.
    LoopbackPeer answersThenCloses([](PeerConnection& c) {
        c.ReadUntil('\n');
        c.Send("bye\n");
    });
    BaseCommPtr tcp = newTcp();
    ASSERT_EQ(tcp->Open(tcpBlock(answersThenCloses.port())), 0);
    ASSERT_EQ(writeCommand(*tcp, "A\n", 0), 2);
    int n = 0;
    EXPECT_EQ(readAll(*tcp, 64, &n), "bye\n");
    ASSERT_TRUE(support::WaitUntil([&] { return answersThenCloses.closed() == 1; }));
    EXPECT_EQ(writeCommand(*tcp, "B\n", 0), kCommLinkDown);

    // A peer that closes without answering: the Read gives up at once, not at the end of the reply time.
    LoopbackPeer closes([](PeerConnection& c) { c.ReadUntil('\n'); });
    ASSERT_EQ(tcp->Open(tcpBlock(closes.port())), 0);
    ASSERT_EQ(writeCommand(*tcp, "A\n", 0), 2);
    auto start = Clock::now();
    char b[8];
    EXPECT_EQ(tcp->Read(b, 8), kCommLinkDown);
    EXPECT_LT(msSince(start), 2500);
    EXPECT_EQ(writeCommand(*tcp, "B\n", 0), kCommLinkDown);
}

// The three time-outs, each in a test of its own so that they can run side by side.
TEST(TcpTransportTimeout, ConnectGivesUpAfterThreeSeconds)
{
    FullBacklogListener full;
    ASSERT_TRUE(full.full());
    BaseCommPtr tcp = newTcp();
    auto start = Clock::now();
    EXPECT_EQ(tcp->Open(tcpBlock(full.port())), kCommLinkDown);
    long ms = msSince(start);
    EXPECT_GE(ms, 2900);
    EXPECT_LT(ms, 4500);
}

TEST(TcpTransportTimeout, IncompleteReplyGivesUpAfterFiveSeconds)
{
    using namespace std::string_literals;
    // Six bytes after a header announcing five: never complete.
    LoopbackPeer peer =
        answering([](const std::string&) { return std::vector<std::string>{"\x05\0\0\0abcdef"s}; });
    BaseCommPtr tcp = newTcp();
    ASSERT_EQ(tcp->Open(tcpBlock(peer.port())), 0);
    ASSERT_EQ(writeCommand(*tcp, "Q?\n", 4), 3);
    auto start = Clock::now();
    char b[64];
    EXPECT_EQ(tcp->Read(b, 64), kCommLinkDown);
    long ms = msSince(start);
    EXPECT_GE(ms, 4900);
    EXPECT_LT(ms, 7500);
    // The link itself is still up.
    ASSERT_EQ(writeCommand(*tcp, "Q?\n", 4), 3);
}

TEST(TcpTransportTimeout, ReplyThatComesAfterItsTimeOutNeverReachesTheNextCommand)
{
    // The peer answers the first command only once the client has given up on it: those bytes are left on
    // the link when the next command goes, and its Read must bring the next command's own reply alone.
    std::atomic<bool> gaveUp{false};
    std::atomic<bool> lateReplySent{false};
    LoopbackPeer slow([&](PeerConnection& c) {
        if (c.ReadUntil('\n') != "FIRST\n" || !support::WaitUntil([&] { return gaveUp.load(); }) ||
            !c.Send("late\n"))
            return;
        lateReplySent = true;
        if (c.ReadUntil('\n') == "SECOND\n")
            c.Send("fresh\n");
    });
    BaseCommPtr tcp = newTcp();
    ASSERT_EQ(tcp->Open(tcpBlock(slow.port())), 0);
    ASSERT_EQ(writeCommand(*tcp, "FIRST\n", 0), 6);
    char b[64];
    EXPECT_EQ(tcp->Read(b, 64), kCommLinkDown);
    gaveUp = true;
    ASSERT_TRUE(support::WaitUntil([&] { return lateReplySent.load(); }));
    ASSERT_EQ(writeCommand(*tcp, "SECOND\n", 0), 7);
    int n = 0;
    EXPECT_EQ(readAll(*tcp, 64, &n), "fresh\n");
}

TEST(TcpTransportTimeout, SendThatCannotGoOutGivesUpAfterThreeSeconds)
{
    // A peer that never reads: once the system's buffers are full the send cannot complete.
    LoopbackPeer deaf([](PeerConnection& c) { c.Pause(15000); });
    BaseCommPtr tcp = newTcp();
    ASSERT_EQ(tcp->Open(tcpBlock(deaf.port())), 0);
    std::vector<char> flood(64 << 20, 'x');
    auto start = Clock::now();
    EXPECT_EQ(tcp->Write(flood.data(), static_cast<int>(flood.size()), 0), kCommLinkDown);
    long ms = msSince(start);
    EXPECT_GE(ms, 2900);
    EXPECT_LT(ms, 4500);
}

} // namespace
