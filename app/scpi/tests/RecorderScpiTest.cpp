// The data recorder's connection object over the real stack (Scpicore -> "SCPI.dll" = Relaybridge.so ->
// Linkway.so -> TCP): the exact bytes of every command against a recording loopback peer, the containment
// look-ups of the argument tables, and every setting round-tripped through the simulator playing the
// recorder, whose tables are its own.
#include "app/scpi/MXRScpiComm.h"
#include "app/scpi/MxrArgTables.h"
#include "comm/TransportParams.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>

using namespace SCPI_COMM;
using namespace std::chrono_literals;

namespace {

// A recorder double on loopback: it keeps every byte it receives (the recorder's commands carry no
// terminator, so the stream is the record) and answers a query the moment the stream ends with it.
class RecordingPeer {
public:
    RecordingPeer() : m_peer([this](support::PeerConnection& c) { serve(c); }) {}
    uint16_t port() const { return m_peer.port(); }
    // Sets the reply for a query; a second call with the same query replaces the first. Both this
    // and serve() use m_replies, so the lock is needed while the peer is running.
    void answer(const std::string& query, const std::string& reply)
    {
        std::scoped_lock l(m_lock);
        m_replies[query] = reply;
    }
    size_t size()
    {
        std::scoped_lock l(m_lock);
        return m_stream.size();
    }
    // The bytes received from `from` on, once at least `count` of them have come (bounded wait).
    std::string bytesFrom(size_t from, size_t count)
    {
        std::unique_lock l(m_lock);
        // Waits up to five seconds. On a timeout the bytes that did come are returned, so the
        // caller's comparison shows how far the command got.
        m_grown.wait_for(l, 5s, [&] { return m_stream.size() >= from + count; });
        // The result runs to the end of the stream and may be longer than count, so extra bytes
        // already received show up as a mismatch. The min keeps substr from throwing when from
        // lies beyond the end.
        return m_stream.substr(std::min(from, m_stream.size()));
    }
    // Takes effect when the next bytes arrive: serve() then returns without recording or answering
    // them, so the client loses the link in the middle of a query.
    void dropLink()
    {
        std::scoped_lock l(m_lock);
        m_drop = true;
    }

private:
    void serve(support::PeerConnection& c)
    {
        char buffer[4096];
        // Ends after 2000 empty polls of 10 ms in a row, about 20 seconds of silence. Received
        // data starts the count again.
        for (int idle = 0; idle < 2000;) {
            pollfd p{c.fd(), POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) {
                ++idle;
                continue;
            }
            const ssize_t n = ::recv(c.fd(), buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            idle = 0;
            std::string reply;
            {
                std::scoped_lock l(m_lock);
                if (m_drop)
                    return;
                m_stream.append(buffer, static_cast<size_t>(n));
                // Compares the end of the whole stream and not just the latest chunk, so a query
                // that TCP delivers in pieces is still recognised. If several queries match, the
                // last in map order supplies the reply.
                for (const auto& [query, text] : m_replies)
                    if (m_stream.size() >= query.size() &&
                        m_stream.compare(m_stream.size() - query.size(), query.size(), query) == 0)
                        reply = text;
            }
            // Notifying and sending happen after the lock is released, so a woken waiter can take
            // it at once and a slow send does not hold up the test.
            m_grown.notify_all();
            if (!reply.empty())
                c.Send(reply);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_grown;
    std::string m_stream;
    std::map<std::string, std::string> m_replies;
    bool m_drop = false;
    // Declared last on purpose of order: it is built after the lock, the stream and the replies
    // that serve() uses, and destroyed before them.
    support::LoopbackPeer m_peer;
};

// Returns an opened connection, or null when the lower layer is missing or the link cannot be
// opened. Callers check for null before use.
std::unique_ptr<MXRScpiComm> OpenTo(uint16_t port)
{
    auto comm = std::make_unique<MXRScpiComm>(L"127.0.0.1");
    if (!comm->GetIntermedComm())
        return nullptr;
    comm->SetConnectionType(0);
    if (comm->GetIntermedComm()->Open(0, MakeTcpParamBlock("127.0.0.1", port)) != 0)
        return nullptr;
    return comm;
}

// Expected texts come from the command table itself. The tests built on this check the argument
// and the framing, while the spellings are pinned by literals in
// RowsAreLookedUpByNumberWithTheRecordersSpellings.
std::string Row(int number)
{
    return MXRScpiComm::GetMxrCommand(number);
}

} // namespace

TEST(RecorderCommandTable, RowsAreLookedUpByNumberWithTheRecordersSpellings)
{
    // These spellings are what goes over the wire. Correcting "qurey", "borad" or "sacle" in the
    // table would change the commands, and this test would fail.
    EXPECT_EQ(Row(0), ":qurey:version");
    EXPECT_EQ(Row(2), ":qurey:borad:number");
    EXPECT_EQ(Row(8), ":qurey:channel:sacle");
    EXPECT_EQ(Row(21), ":set:channel:measurevol:param:");
    EXPECT_EQ(Row(29), ":set:trigger:voltagemin:param:");
    // The last row is 29. A number outside the table gives an empty text.
    EXPECT_EQ(Row(30), "");
    EXPECT_EQ(Row(-1), "");
}

TEST(RecorderArgTables, ARepliedTextFindsTheFirstRowThatContainsIt)
{
    struct Case {
        int table;
        const char* reply;
        int expected; // -1: no row, the value stays
    };
    const Case cases[] = {
        {mxrtable::VoltageRange, "30", 4},
        {mxrtable::VoltageRange, "3", 0}, // "0.3" contains it and comes first
        {mxrtable::VoltageRange, "1000", 7},
        {mxrtable::VoltageRange, "0.3", 0},
        {mxrtable::Switch, "ON", 1},
        {mxrtable::Switch, "off", 0},
        {mxrtable::SamplingRate, "200000", 2},
        {mxrtable::SamplingRate, "100000", 0}, // inside "1000000"
        {mxrtable::LineFilter, "10000", 1},    // inside "100000"
        {mxrtable::TriggerType, "7", 7},
        {mxrtable::TriggerMode, "7", -1},
        {mxrtable::MeasureFilter, "500000", 1},
        {9, "0", -1}, // no such table
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + " " + c.reply);
        // Starts at -1 so that an untouched value can be told from row 0. When no row matches, the
        // call returns 1 and leaves the value alone.
        int32_t value = -1;
        EXPECT_EQ(MxrTextToEnum(c.reply, c.table, value), c.expected < 0 ? 1 : 0);
        EXPECT_EQ(value, c.expected);
    }
    std::string text;
    // The opposite direction goes by row index and is exact. An index outside the table returns 1
    // and leaves the text empty.
    EXPECT_EQ(MxrEnumToText(mxrtable::VoltageRange, 7, text), 0);
    EXPECT_EQ(text, "1000");
    text.clear();
    EXPECT_EQ(MxrEnumToText(mxrtable::Switch, 5, text), 1);
    EXPECT_EQ(text, "");
}

TEST(RecorderCommands, EveryCommandGoesOutBareAsTheRecorderTakesIt)
{
    RecordingPeer peer;
    // The replies end in a line feed, as the queries must cope with it when they turn the text
    // into a number or look it up in a table.
    peer.answer(Row(2), "6\n");
    peer.answer(Row(4), "1,2,3\n");
    peer.answer(Row(5), "10,11\n");
    peer.answer(Row(8), "200000\n");
    peer.answer(Row(9), "30\n");
    peer.answer(Row(10), "off\n");
    peer.answer(Row(11), "1000\n");
    peer.answer(Row(12), "500000\n");
    peer.answer(Row(14), "3\n");
    peer.answer(Row(15), "4\n");
    peer.answer(Row(16), "6\n");
    peer.answer(Row(17), "2.500000\n");
    peer.answer(Row(18), "-1.250000\n");
    auto comm = OpenTo(peer.port());
    ASSERT_NE(comm, nullptr);
    MXRScpiComm& c = *comm;

    int i = -1;
    double d = 0;
    int list[MXRScpiComm::kMaxChannelListEntries] = {};
    int count = -1;
    struct Case {
        std::string expected;
        std::function<int()> call;
        std::function<void()> check;
    };
    // SelectChannel counts from 1 but sends a number from 0: 1 goes out as 0 and 12 as 11. INT_MIN
    // goes out as -2147483649, which does not fit an int, so the subtraction must be done in a
    // wider type. SetTriggerChannel sends its number unchanged.
    const Case cases[] = {
        {Row(6) + "0", [&] { return c.SelectChannel(1); }, {}},
        {Row(6) + "11", [&] { return c.SelectChannel(12); }, {}},
        {Row(6) + "-2147483649", [&] { return c.SelectChannel(INT_MIN); }, {}},
        {Row(25) + "1", [&] { return c.SetTriggerChannel(1); }, {}},
        {Row(19) + "on", [&] { return c.SetChannelOnOff(1); }, {}},
        {Row(19), [&] { return c.SetChannelOnOff(5); }, {}}, // not in the table: the bare row text
        {Row(20) + "100000", [&] { return c.SetChannelScale(3); }, {}},
        {Row(21) + "0.3", [&] { return c.SetChannelMeasureVoltage(0); }, {}},
        {Row(22) + "off", [&] { return c.SetChannelSave(0); }, {}},
        {Row(23) + "10000", [&] { return c.SetChannelLineFilter(2); }, {}},
        {Row(24) + "500000", [&] { return c.SetChannelMeasureFilter(1); }, {}},
        {Row(26) + "3", [&] { return c.SetTriggerMode(3); }, {}},
        {Row(27) + "7", [&] { return c.SetTriggerType(7); }, {}},
        {Row(28) + "2.500000", [&] { return c.SetTriggerVoltageMax(2.5); }, {}},
        {Row(29) + "-0.125000", [&] { return c.SetTriggerVoltageMin(-0.125); }, {}},
        {Row(2), [&] { return c.GetBoardNumber(i); }, [&] { EXPECT_EQ(i, 6); }},
        {Row(4), [&] { return c.GetChannels(list, &count, true); },
         [&] {
             EXPECT_EQ(count, 3);
             EXPECT_EQ(std::vector<int>(list, list + 3), (std::vector<int>{1, 2, 3}));
         }},
        // Two-digit channel numbers: the count is the number of entries, not (length + 1) / 2 = 3.
        {Row(5), [&] { return c.GetChannels(list, &count, false); },
         [&] {
             EXPECT_EQ(count, 2);
             EXPECT_EQ(std::vector<int>(list, list + 2), (std::vector<int>{10, 11}));
         }},
        {Row(8), [&] { return c.GetChannelScale(i); }, [&] { EXPECT_EQ(i, 2); }},
        {Row(9), [&] { return c.GetChannelVoltage(i); }, [&] { EXPECT_EQ(i, 4); }},
        {Row(10), [&] { return c.GetChannelSave(i); }, [&] { EXPECT_EQ(i, 0); }},
        {Row(11), [&] { return c.GetChannelLineFilter(i); }, [&] { EXPECT_EQ(i, 1); }}, // "1000" in "100000"
        {Row(12), [&] { return c.GetChannelMeasureFilter(i); }, [&] { EXPECT_EQ(i, 1); }},
        {Row(14), [&] { return c.GetTriggerMode(i); }, [&] { EXPECT_EQ(i, 3); }},
        {Row(15), [&] { return c.GetTriggerChannel(i); }, [&] { EXPECT_EQ(i, 4); }},
        {Row(16), [&] { return c.GetTriggerType(i); }, [&] { EXPECT_EQ(i, 6); }},
        {Row(17), [&] { return c.GetTriggerVoltageMax(d); }, [&] { EXPECT_DOUBLE_EQ(d, 2.5); }},
        {Row(18), [&] { return c.GetTriggerVoltageMin(d); }, [&] { EXPECT_DOUBLE_EQ(d, -1.25); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        // The stream is never cleared, so the position before the call marks where this command's
        // bytes begin.
        const size_t before = peer.size();
        ASSERT_EQ(k.call(), 0);
        // A setter gets no reply and can return before the peer has read its bytes, hence the
        // waiting read.
        EXPECT_EQ(peer.bytesFrom(before, k.expected.size()), k.expected);
        // Setters have an empty function here, and calling an empty std::function would throw.
        if (k.check)
            k.check();
    }
}

TEST(RecorderCommands, BufferQueriesCheckTheRoomAndTheReplyBufferGrowsOnce)
{
    RecordingPeer peer;
    const std::string big(199, 'v'); // a reply of 200 bytes with its line feed
    peer.answer(Row(0), big + "\n");
    peer.answer(Row(3), "stop\n");
    auto comm = OpenTo(peer.port());
    ASSERT_NE(comm, nullptr);
    char text[256] = {};
    int length = 0;
    // length is the room on entry and the text length on return. Too little room or a null buffer
    // gives 12.
    EXPECT_EQ(comm->QueryBuffer(&length, 0, text), 12); // no room: nothing sent
    length = 8;
    EXPECT_EQ(comm->QueryBuffer(&length, 0, nullptr), 12);
    EXPECT_EQ(peer.size(), 0u);

    EXPECT_EQ(comm->ReplyBufferSize(), 128u);
    length = sizeof text;
    ASSERT_EQ(comm->QueryBuffer(&length, 0, text), 0);
    EXPECT_EQ(length, 199);
    EXPECT_EQ(std::string(text), big);
    // The 200 bytes of the reply plus one for the NUL. The starting size of 128 was too small, and
    // the buffer keeps its new size for later queries.
    EXPECT_EQ(comm->ReplyBufferSize(), 201u);
    length = sizeof text;
    ASSERT_EQ(comm->QueryBuffer(&length, 0, text), 0); // fits at once now
    EXPECT_EQ(comm->ReplyBufferSize(), 201u);

    length = 4; // "stop" and its NUL need 5
    EXPECT_EQ(comm->QueryBuffer(&length, 3, text), 12);
    // A refused query leaves length as the caller set it.
    EXPECT_EQ(length, 4);
    length = 5;
    ASSERT_EQ(comm->QueryBuffer(&length, 3, text), 0);
    EXPECT_STREQ(text, "stop");
}

TEST(RecorderCommands, ALostLinkIsClosedAndNotReopened)
{
    RecordingPeer peer;
    peer.answer(Row(2), "6\n");
    auto comm = OpenTo(peer.port());
    ASSERT_NE(comm, nullptr);
    int board = 0;
    // A first exchange proves that the link worked, so the error below comes from the drop.
    ASSERT_EQ(comm->GetBoardNumber(board), 0);
    peer.dropLink();
    board = -1;
    EXPECT_EQ(comm->GetBoardNumber(board), 11);
    // A failed query leaves the caller's variable as it was.
    EXPECT_EQ(board, -1);
    // Closed, and this object does not open it again.
    EXPECT_EQ(comm->GetBoardNumber(board), 11);
    // Setters report the closed link too, although they wait for no reply.
    EXPECT_EQ(comm->SetTriggerMode(1), 11);
}

namespace {
using CommandsUnderTest = MXRScpiComm;
// One setting: its name for the failure trace and a function that runs its checks on an open
// connection.
struct RoundTrip {
    const char* setting;
    std::function<void(CommandsUnderTest&)> run;
};
const RoundTrip kTableSettings[] = {
#include "app/scpi/commands/RecorderCommands.roundtrip.inc"
};
} // namespace

TEST(RecorderSimulator, EverySettingRoundTripsThroughTheRecordersOwnTables)
{
    support::SimProcess sim({"--model", "MXR900"});
    ASSERT_TRUE(sim.started());
    auto comm = OpenTo(sim.port());
    ASSERT_NE(comm, nullptr);
    // The checks below build on the state this loop leaves in the simulator, such as the scale of
    // channel 1, so it has to run first.
    for (const RoundTrip& r : kTableSettings) {
        SCOPED_TRACE(r.setting);
        r.run(*comm);
    }

    // Channel settings belong to the channel selected last.
    int scale = -1;
    // Channel 4 has kept its default, which shows that the loop's scale setting did not reach it.
    ASSERT_EQ(comm->SelectChannel(4), 0);
    ASSERT_EQ(comm->GetChannelScale(scale), 0);
    EXPECT_EQ(scale, 0); // untouched channel: 1000000
    ASSERT_EQ(comm->SelectChannel(1), 0);
    ASSERT_EQ(comm->GetChannelScale(scale), 0);
    EXPECT_EQ(scale, 2); // set by the round trip above

    // The containment rule against the recorder's own replies: 3 V reads back as the first row with a 3.
    int range = -1;
    ASSERT_EQ(comm->SetChannelMeasureVoltage(2), 0);
    ASSERT_EQ(comm->GetChannelVoltage(range), 0);
    // Row 2 is sent as "3", and the reply "3" is found first inside "0.3", which is row 0. For
    // this range the value read back differs from the value set.
    EXPECT_EQ(range, 0);

    // Twelve channels, two-digit numbers included; switching two off moves them to the other list.
    int list[MXRScpiComm::kMaxChannelListEntries] = {};
    int count = 0;
    ASSERT_EQ(comm->GetChannels(list, &count, true), 0);
    ASSERT_EQ(count, 12);
    // The listed numbers count from 0, so the twelfth channel is 11.
    EXPECT_EQ(list[11], 11);
    ASSERT_EQ(comm->GetChannels(list, &count, false), 0);
    EXPECT_EQ(count, 0);
    // Channels 11 and 12, counted from 1, are the entries 10 and 11 of the list read next.
    for (int n : {11, 12}) {
        ASSERT_EQ(comm->SelectChannel(n), 0);
        ASSERT_EQ(comm->SetChannelOnOff(0), 0);
    }
    ASSERT_EQ(comm->GetChannels(list, &count, false), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], 10);
    EXPECT_EQ(list[1], 11);
    ASSERT_EQ(comm->GetChannels(list, &count, true), 0);
    // The two channels have left the first list: 12 - 2 = 10.
    EXPECT_EQ(count, 10);

    char version[64] = {};
    int length = sizeof version;
    ASSERT_EQ(comm->QueryBuffer(&length, 0, version), 0);
    EXPECT_STREQ(version, "MXR900,V1.2.0");
    int board = 0;
    ASSERT_EQ(comm->GetBoardNumber(board), 0);
    EXPECT_EQ(board, 6);
}
