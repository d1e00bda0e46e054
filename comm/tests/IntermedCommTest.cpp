#include "comm/IBaseComm.h"
#include "comm/IIntermedComm.h"
#include "comm/TransportParams.h"
#include "comm/intermed/IntermedComm.h"
#include "compat/module/DllLoader.h"
#include "tests/support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace INTERMED_COMM;
using namespace std::string_literals;
using support::LoopbackPeer;
using support::PeerConnection;

// One scripted transport result: a code (<= 0), bytes to hand out, or "fill whatever is asked for".
struct Step {
    int code = 0;
    std::string bytes;
    bool fill = false;
};
Step code(int c)
{
    return {c, {}, false};
}
Step bytes(std::string b)
{
    return {0, std::move(b), false};
}
Step bytes(size_t n, char last)
{
    return bytes(std::string(n - 1, 'x') + last);
}

// What the fake transports did; it outlives them so that tests can look after Release.
struct FakeLog {
    std::vector<int> created; // types, in order
    int released = 0;
    int opens = 0;
    std::vector<int> readAsks;
    int writes = 0;
    int closes = 0;
    // Where the last reply read in place lay in the transport.
    const uint8_t* inPlaceData = nullptr;
};

// A transport that answers from a script. An exhausted read script answers -3, like a time-out;
// a fill step repeats for ever. Without an in-place script it keeps no whole reply (ReadInPlace answers
// -1, as the default does); with one, each ReadInPlace takes its next step.
class FakeComm final : public BASE_COMM::IBaseComm {
public:
    FakeComm(std::shared_ptr<FakeLog> log, int openResult, int closeResult, std::deque<Step> reads,
             std::deque<int> writes, std::deque<Step> inPlace)
        : m_log(std::move(log)), m_openResult(openResult), m_closeResult(closeResult),
          m_reads(std::move(reads)), m_writes(std::move(writes)), m_inPlace(std::move(inPlace))
    {
    }
    int ReadInPlace(const uint8_t** data) override
    {
        if (m_inPlace.empty())
            return IBaseComm::ReadInPlace(data);
        Step s = m_inPlace.front();
        m_inPlace.pop_front();
        if (s.bytes.empty())
            return s.code;
        m_kept = std::move(s.bytes);
        *data = m_log->inPlaceData = reinterpret_cast<const uint8_t*>(m_kept.data());
        return static_cast<int>(m_kept.size());
    }
    int Open(const Utility::SmartPtr<Utility::MemBuffer>&) override
    {
        ++m_log->opens;
        return m_openResult;
    }
    int Read(void* buf, int len) override
    {
        m_log->readAsks.push_back(len);
        if (m_reads.empty())
            return BASE_COMM::kCommLinkDown;
        Step s = m_reads.front();
        if (s.fill) {
            std::memset(buf, 'f', static_cast<size_t>(len));
            return len;
        }
        m_reads.pop_front();
        if (s.bytes.empty())
            return s.code;
        EXPECT_LE(s.bytes.size(), static_cast<size_t>(len)) << "scripted more than was asked for";
        std::memcpy(buf, s.bytes.data(), s.bytes.size());
        return static_cast<int>(s.bytes.size());
    }
    int Write(const void*, int len, int) override
    {
        ++m_log->writes;
        if (m_writes.empty())
            return len;
        int r = m_writes.front();
        m_writes.pop_front();
        return r;
    }
    int Control(int, int*) override { return -5; }
    int Close() override
    {
        ++m_log->closes;
        return m_closeResult;
    }
    void Release() override
    {
        ++m_log->released;
        delete this;
    }

private:
    std::shared_ptr<FakeLog> m_log;
    int m_openResult;
    int m_closeResult;
    std::deque<Step> m_reads;
    std::deque<int> m_writes;
    std::deque<Step> m_inPlace;
    std::string m_kept;
};

struct Script {
    int openResult = 0;
    int closeResult = 0;
    std::deque<Step> reads;
    std::deque<int> writes;
};

// An intermediate connection over fake transports made from `script` (and `inPlace`, the steps of
// their ReadInPlace), opened with type 0.
struct Fixture {
    std::shared_ptr<FakeLog> log = std::make_shared<FakeLog>();
    IntermedCommPtr comm;
    explicit Fixture(Script script, bool open = true, std::deque<Step> inPlace = {})
    {
        auto log_ = log;
        comm.reset(new IntermedComm([log_, script, inPlace](int type) -> BASE_COMM::IBaseComm* {
            log_->created.push_back(type);
            return new FakeComm(log_, script.openResult, script.closeResult, script.reads, script.writes,
                                inPlace);
        }));
        if (open) {
            EXPECT_EQ(comm->Open(0, {}), 0);
        }
    }
    int write(int len = 3)
    {
        static const char cmd[] = "ABC";
        return comm->Write(cmd, &len, 0);
    }
};

// Every read mode against every transport result it can meet, each from a fresh connection after a
// complete write. `reply` is checked when the code is 0.
TEST(IntermedComm, ReadModesMapEveryTransportResult)
{
    struct Case {
        const char* what;
        int mode;
        std::deque<Step> reads;
        int code;
        std::string reply;
    } cases[] = {
        // Terminator mode, terminator ';' (or a line feed).
        {"LF ends", 0, {bytes("1.5\n")}, 0, "1.5\n"},
        {"term ends", 0, {bytes("1.5;")}, 0, "1.5;"},
        {"pieces", 0, {bytes("ab"), bytes("c"), bytes("d;")}, 0, "abcd;"},
        {"-3", 0, {code(-3)}, 11, ""},
        {"-2", 0, {code(-2)}, 14, ""},
        {"-4", 0, {code(-4)}, 10, ""},
        {"-5", 0, {code(-5)}, 1, ""},
        {"-3 after bytes", 0, {bytes("ab"), code(-3)}, 11, ""},
        {"-2 after bytes", 0, {bytes("ab"), code(-2)}, 14, ""},
        {"nothing at all", 0, {code(0)}, 1, ""},
        {"-1 before bytes", 0, {code(-1)}, 1, ""},
        // A reply cut short is incomplete, not a whole reply.
        {"0 after bytes", 0, {bytes("ab"), code(0)}, 11, ""},
        {"-1 after bytes", 0, {bytes("ab"), code(-1)}, 11, ""},
        // Length header of 4, 1, 2, 3 bytes (header removed).
        {"H4 whole",
         4,
         {bytes("\x0A\0\0\0"
                "0123456789"s)},
         0,
         "0123456789"},
        {"H4 in pieces",
         4,
         {bytes("\x0A\0\0\0"
                "012345"s),
          bytes("6789")},
         0,
         "0123456789"},
        {"H1", 1, {bytes("\x03xyz"s)}, 0, "xyz"},
        {"H2", 2, {bytes("\x03\0x"s), bytes("yz")}, 0, "xyz"},
        {"H3", 3, {bytes("\x02\0\0"s), bytes("ab")}, 0, "ab"},
        {"H4 header 0", 4, {bytes("\0\0\0\0"s)}, 14, ""},
        {"H4 more than announced at once",
         4,
         {bytes("\x0A\0\0\0"
                "0123456789AB"s)},
         14,
         ""},
        {"H4 more than announced later",
         4,
         {bytes("\x0A\0\0\0"
                "012345"s),
          bytes("6789AB")},
         11,
         ""},
        {"H4 short header", 4, {bytes("\x0A\0"s)}, 11, ""},
        {"H4 first -3", 4, {code(-3)}, 11, ""},
        {"H4 first -2", 4, {code(-2)}, 11, ""},
        {"H4 first 0", 4, {code(0)}, 11, ""},
        {"H4 then -3",
         4,
         {bytes("\x0A\0\0\0"
                "0"s),
          code(-3)},
         11,
         ""},
        {"H4 then -2",
         4,
         {bytes("\x0A\0\0\0"
                "0"s),
          code(-2)},
         14,
         ""},
        {"H4 then 0",
         4,
         {bytes("\x0A\0\0\0"
                "0"s),
          code(0)},
         14,
         ""},
        {"H4 then -5",
         4,
         {bytes("\x0A\0\0\0"
                "0"s),
          code(-5)},
         1,
         ""},
        {"H4 then -1",
         4,
         {bytes("\x0A\0\0\0"
                "0"s),
          code(-1)},
         11,
         ""},
        {"H4 then -4",
         4,
         {bytes("\x0A\0\0\0"
                "0"s),
          code(-4)},
         11,
         ""},
        {"H5", 5, {bytes("\x01\0\0\0\0x"s)}, 10, ""},
        // Fixed count of 10.
        {"C10 6+4", -10, {bytes("012345"), bytes("6789")}, 0, "0123456789"},
        {"C10 6+6", -10, {bytes("012345"), bytes("6789AB")}, 11, ""},
        {"C10 -3", -10, {bytes("012345"), code(-3)}, 11, ""},
        {"C10 -2", -10, {code(-2)}, 14, ""},
        {"C10 0", -10, {bytes("012345"), code(0)}, 14, ""},
        {"C10 -5", -10, {code(-5)}, 1, ""},
        {"C10 -1", -10, {code(-1)}, 11, ""},
        {"C10 -4", -10, {code(-4)}, 11, ""},
    };
    // A transport that keeps no whole reply: ReadInPlace reads as Read does and hands out the same.
    for (const Case& c : cases) {
        Fixture f(Script{0, 0, c.reads, {}});
        ASSERT_EQ(f.write(), 0) << c.what;
        const uint8_t* data = nullptr;
        unsigned len = 0;
        EXPECT_EQ(f.comm->ReadInPlace(&data, &len, ";", c.mode), c.code) << c.what << " in place";
        if (c.code == 0) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), len), c.reply)
                << c.what << " in place";
            EXPECT_EQ(f.comm->ReadInPlace(&data, &len, ";", c.mode), 1) << c.what << " in place";
        }
    }
    // A small buffer makes the reply go through the connection's own store; a large one lets it be
    // assembled in the caller's buffer. The codes are the same.
    for (size_t room : {size_t{256}, size_t{65536}}) {
        for (const Case& c : cases) {
            Fixture f(Script{0, 0, c.reads, {}});
            ASSERT_EQ(f.write(), 0) << c.what;
            std::vector<char> dst(room);
            unsigned len = static_cast<unsigned>(dst.size());
            EXPECT_EQ(f.comm->Read(dst.data(), &len, ";", c.mode), c.code) << c.what << " room " << room;
            if (c.code == 0) {
                EXPECT_EQ(std::string(dst.data(), len), c.reply) << c.what << " room " << room;
                // The reply was taken: nothing more is expected.
                len = static_cast<unsigned>(dst.size());
                EXPECT_EQ(f.comm->Read(dst.data(), &len, ";", c.mode), 1) << c.what;
            }
        }
    }
}

// A transport that keeps whole replies hands a terminator reply out from its own buffer, uncopied, with the
// codes a terminator read gives for the same reply and result.
TEST(IntermedComm, TerminatorReplyIsHandedOutWhereTheTransportKeepsIt)
{
    struct Case {
        const char* what;
        Step inPlace;
        int code;
    } cases[] = {
        {"LF ends", bytes("1.5\n"), 0},
        {"term ends", bytes("1.5;"), 0},
        {"no terminator", bytes("1.5\0"s), 11},
        {"nothing at all", code(0), 1},
        {"-3", code(-3), 11},
        {"-2", code(-2), 14},
        {"-4", code(-4), 10},
        {"-5", code(-5), 1},
        // Beyond the terminator limit a reply counts as cut off, as when it is assembled piece by piece.
        {"over the limit", bytes(52428801, '\n'), 11},
        {"at the limit", bytes(52428800, '\n'), 0},
    };
    for (const Case& c : cases) {
        Fixture f(Script{0, 0, {}, {}}, true, {c.inPlace});
        ASSERT_EQ(f.write(), 0) << c.what;
        const uint8_t* data = nullptr;
        unsigned len = 0;
        EXPECT_EQ(f.comm->ReadInPlace(&data, &len, ";", 0), c.code) << c.what;
        EXPECT_TRUE(f.log->readAsks.empty()) << c.what << ": read through Read";
        if (c.code == 0) {
            EXPECT_EQ(data, f.log->inPlaceData) << c.what;
            EXPECT_EQ(len, c.inPlace.bytes.size()) << c.what;
            // Taken: nothing more is expected until the next command.
            EXPECT_EQ(f.comm->ReadInPlace(&data, &len, ";", 0), 1) << c.what;
        }
    }
    // The other modes read through Read, even from such a transport.
    Fixture f(Script{0, 0, {bytes("\x03xyz"s)}, {}}, true, {bytes("unused\n")});
    ASSERT_EQ(f.write(), 0);
    const uint8_t* data = nullptr;
    unsigned len = 0;
    EXPECT_EQ(f.comm->ReadInPlace(&data, &len, nullptr, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), len), "xyz");
    EXPECT_EQ(f.comm->ReadInPlace(nullptr, &len, nullptr, 0), 10);
    EXPECT_EQ(f.comm->ReadInPlace(&data, nullptr, nullptr, 0), 10);
}

TEST(IntermedComm, WriteOpenCloseAndControlMapTransportResults)
{
    struct WriteCase {
        int len;
        std::deque<int> results;
        int code;
        int transportWrites;
    } writes[] = {
        {3, {}, 0, 1},    {3, {1, 2}, 0, 2},  {3, {0, 3}, 0, 2}, {3, {-3}, 11, 1},
        {3, {-2}, 14, 1}, {3, {-5}, 1, 1},    {3, {-4}, 10, 1},  {3, {-1}, 11, 1},
        {3, {4}, 11, 1},  {3, {1, 5}, 11, 2}, {0, {}, 0, 0},     {-1, {}, 11, 0},
    };
    for (const auto& w : writes) {
        Fixture f(Script{0, 0, {bytes("r\n")}, w.results});
        EXPECT_EQ(f.write(w.len), w.code)
            << "len " << w.len << " first " << (w.results.empty() ? 0 : w.results[0]);
        EXPECT_EQ(f.log->writes, w.transportWrites);
        // Only a complete write makes a reply expected.
        char dst[8];
        unsigned len = 8;
        EXPECT_EQ(f.comm->Read(dst, &len, "\n", 0), w.code == 0 ? 0 : 1);
    }

    struct {
        int transport;
        int open;
        int close;
    } results[] = {{0, 0, 0}, {-3, 11, 11}, {-5, 10, 1}, {-4, 10, 0}, {-2, 10, 0}, {-1, 10, 0}};
    for (const auto& r : results) {
        Fixture f(Script{r.transport, r.transport, {}, {}}, false);
        EXPECT_EQ(f.comm->Open(0, {}), r.open) << r.transport;
        EXPECT_EQ(f.comm->Close(), r.close) << r.transport;
        int value = 0;
        EXPECT_EQ(f.comm->Control(0, &value, 0), 1);
    }
}

TEST(IntermedComm, StoredReplyWaitsForALargerBufferWithoutReadingAgain)
{
    // A 5000-byte reply over transport reads of 4095 and 905 bytes.
    Fixture f(Script{0, 0, {bytes(4095, 'x'), bytes(905, '\n')}, {}});
    ASSERT_EQ(f.write(), 0);
    std::vector<char> dst(8192);
    unsigned len = 100;
    EXPECT_EQ(f.comm->Read(dst.data(), &len, "\n", 0), 12);
    EXPECT_EQ(len, 5000u);
    EXPECT_EQ(f.log->readAsks, (std::vector<int>{4096, 4096}));
    len = 5001;
    EXPECT_EQ(f.comm->Read(dst.data(), &len, "\n", 0), 0);
    EXPECT_EQ(len, 5000u);
    EXPECT_EQ(f.log->readAsks.size(), 2u) << "the stored reply was handed out without a transport read";
    EXPECT_EQ(dst[4999], '\n');
}

TEST(IntermedComm, ReadWithoutWriteAndWithoutTransport)
{
    Fixture f(Script{0, 0, {bytes("r\n")}, {}});
    char dst[8];
    unsigned len = 8;
    EXPECT_EQ(f.comm->Read(dst, &len, "\n", 0), 1);
    EXPECT_TRUE(f.log->readAsks.empty()) << "nothing was written, so the transport is not read";

    IntermedCommPtr none(new IntermedComm([](int) -> BASE_COMM::IBaseComm* { return nullptr; }));
    EXPECT_EQ(none->Open(0, {}), 10);
    int n = 1;
    EXPECT_EQ(none->Write("x", &n, 0), 11);
    EXPECT_EQ(none->Read(dst, &len, "\n", 0), 11);
    EXPECT_EQ(none->Close(), 0);
    EXPECT_EQ(none->Control(0, &n, 0), 1);
}

TEST(IntermedComm, ReplyWithoutTerminatorIsCutOffAsIncomplete)
{
    Fixture f(Script{0, 0, {Step{0, {}, true}}, {}});
    ASSERT_EQ(f.write(), 0);
    std::vector<char> dst(16);
    unsigned len = 16;
    EXPECT_EQ(f.comm->Read(dst.data(), &len, "\n", 0), 11);
    // The transport reads grew with the reply instead of staying at 4096.
    EXPECT_LT(f.log->readAsks.size(), 64u);
    EXPECT_GT(f.log->readAsks.back(), 1 << 20);
}

TEST(IntermedComm, TransportIsReplacedOnlyWhenTheTypeChanges)
{
    Fixture f(Script{}, false);
    EXPECT_EQ(f.comm->Open(0, {}), 0);
    EXPECT_EQ(f.comm->Open(0, {}), 0);
    EXPECT_EQ(f.log->created, (std::vector<int>{0}));
    EXPECT_EQ(f.log->opens, 2);
    EXPECT_EQ(f.comm->Open(2, {}), 0);
    EXPECT_EQ(f.log->created, (std::vector<int>{0, 2}));
    EXPECT_EQ(f.log->released, 1);
    f.comm.reset();
    EXPECT_EQ(f.log->released, 2);
    EXPECT_EQ(f.log->closes, 1) << "release closes the transport";
}

TEST(IntermedComm, MissingTransportLibraryOrExport)
{
    IntermedCommPtr absent(new IntermedComm("Linkway.dll", "no-such-folder"));
    auto block = MakeParamBlock(TCP_PARAM{});
    EXPECT_EQ(absent->Open(0, block), 1);
    EXPECT_EQ(absent->Open(0, block), 1) << "tries again";
    int n = 1;
    EXPECT_EQ(absent->Write("x", &n, 0), 11);
    char dst[8];
    unsigned len = 8;
    EXPECT_EQ(absent->Read(dst, &len, "\n", 0), 11);
    EXPECT_EQ(absent->Close(), 0);

    // A library without the export: loaded once, then every Open answers 10.
    IntermedCommPtr noExport(new IntermedComm("Groundwork.dll"));
    EXPECT_EQ(noExport->Open(0, block), 10);
    EXPECT_EQ(noExport->Open(0, block), 10);
    EXPECT_EQ(noExport->Write("x", &n, 0), 11);
}

// The whole chain as the SCPI layer sees it: the intermediate connection library loaded by name (here as
// "SCPI.dll", which is Relaybridge.so) and the TCP transport it loads from the program folder.
TEST(IntermedCommOverTcp, RepliesByTerminatorAndLengthHeader)
{
    std::string text(4999, '7');
    text += '\n';
    LoopbackPeer peer([&](PeerConnection& c) {
        for (;;) {
            std::string cmd = c.ReadUntil(';');
            if (cmd.empty())
                return;
            if (cmd == "TEXT?;")
                c.SendChunks({text.substr(0, 1000), text.substr(1000)}, 20);
            else
                c.SendChunks({"\x0A\0\0\0"s, "0123", "456789"}, 20);
        }
    });
    dll_loader library("SCPI.dll");
    ASSERT_TRUE(library) << library.error();
    auto create = library.function<CreateIntermedCommFn>("CreateIntermedComm");
    ASSERT_NE(create, nullptr);
    IntermedCommPtr comm(create());
    ASSERT_NE(comm, nullptr);

    ASSERT_EQ(comm->Open(BASE_COMM::kTransportTcp, MakeTcpParamBlock("127.0.0.1", peer.port())), 0);

    int n = 6;
    ASSERT_EQ(comm->Write("TEXT?;", &n, 0), 0);
    std::vector<char> dst(8192);
    unsigned len = 100;
    EXPECT_EQ(comm->Read(dst.data(), &len, ";", 0), 12);
    EXPECT_EQ(len, 5000u);
    len = 8192;
    EXPECT_EQ(comm->Read(dst.data(), &len, ";", 0), 0);
    EXPECT_EQ(std::string(dst.data(), len), text);

    n = 6;
    ASSERT_EQ(comm->Write("DATA?;", &n, 4), 0);
    len = 8192;
    EXPECT_EQ(comm->Read(dst.data(), &len, nullptr, 4), 0);
    EXPECT_EQ(std::string(dst.data(), len), "0123456789");

    // The TCP transport's Close always answers "closed".
    EXPECT_EQ(comm->Close(), 11);
    n = 6;
    EXPECT_EQ(comm->Write("TEXT?;", &n, 0), 11);
}

} // namespace
