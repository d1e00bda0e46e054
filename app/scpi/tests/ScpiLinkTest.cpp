// The connection object over the real stack: Scpicore -> Relaybridge.so -> Linkway.so -> TCP, against a
// recording loopback peer (exact bytes) and against the instrument simulator (identity, drops, give-up).
#include "app/scpi/QW760SCPIComm.h"
#include "base/ProgramFolder.h"
#include "comm/TransportParams.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/SimProcess.h"

#include "base/Logging.h"

#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace SCPI_COMM;
using support::LoopbackPeer;
using support::PeerConnection;

namespace {

Utility::SmartPtr<Utility::MemBuffer> tcpParams(uint16_t port)
{
    return MakeTcpParamBlock("127.0.0.1", port);
}

// Runs the simulator with its stderr in a file, to see which commands it received.
struct CapturedSim {
    // The simulator is started while descriptor 2 points at the temporary file, so the new process
    // inherits that as its stderr. The test's own stderr is put back straight afterwards, and
    // closing fd here does not affect the copy the child holds.
    explicit CapturedSim(std::vector<std::string> args)
    {
        // mkstemp overwrites the six X characters in place, so it needs the string's writable
        // buffer, and the final name can be copied to logPath only after the call.
        std::string pathText = Utility::JoinPath(Utility::GetAppDataFolder(), "scpi-sim-XXXXXX");
        char* path = pathText.data();
        const int fd = mkstemp(path);
        logPath = path;
        const int saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        sim = std::make_unique<support::SimProcess>(std::move(args));
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(fd);
    }
    ~CapturedSim()
    {
        // The simulator goes first, so that its process is finished with before the file it writes
        // to is removed.
        sim.reset();
        std::remove(logPath.c_str());
    }
    // Reads the file from the start on each call, so the result holds what has been written up to
    // that moment; a file that cannot be opened gives an empty string.
    std::string log() const
    {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::unique_ptr<support::SimProcess> sim;
    std::string logPath;
};

} // namespace

TEST(ScpiLink, WritesCommandsWithSemicolonOnlyAndGrowsTheReplyBuffer)
{
    // Guards received, which the peer's thread fills and the test thread reads. Both are declared
    // before the peer and therefore outlive it, as its handler holds references to them.
    std::mutex lock;
    std::vector<std::string> received;
    const std::string reply127(127, 'r');
    const std::string reply5000(5000, 'x');
    // The handler is a script in step with the calls further down: each next() takes one command
    // up to its semicolon, and the reply sent after it belongs to that command. Adding or moving a
    // query below means changing the script at the same place.
    LoopbackPeer peer([&](PeerConnection& link) {
        auto next = [&] {
            std::string command = link.ReadUntil(';');
            std::scoped_lock guard(lock);
            received.push_back(command);
            return command;
        };
        next(); // *CLS
        if (next() == "*IDN?;")
            link.Send("TARVEL,QW760,0,1.00\n");
        next();
        link.Send(reply127 + "\n"); // 128 bytes with the terminator: fits the new buffer
        // The same long reply goes out twice: the first makes the buffer grow, the second shows
        // that a buffer already large enough is kept at its size.
        for (int i = 0; i < 2; ++i) {
            next();
            link.Send(reply5000 + "\n");
        }
        next();
        // This reply ends in a NUL and has no line feed, and the client must still take it as
        // complete.
        link.Send(std::string("zero-terminated") + '\0');
        next();
        // Keeps the link open until the client disconnects; returning from the handler would close
        // it from the peer's side.
        link.WaitForClose();
    });

    QWSCPIComm comm(L"127.0.0.1", 6);
    ASSERT_TRUE(comm.HasIntermedComm());
    EXPECT_TRUE(comm.IsClosed());
    // Connect itself sends *CLS and *IDN? and needs the identification answered, which is why the
    // script serves two commands before the first query of the test.
    ASSERT_EQ(comm.Connect(tcpParams(peer.port()), 0), 0);
    EXPECT_FALSE(comm.IsClosed());
    EXPECT_EQ(comm.ReplyBufferSize(), 128u);

    std::string reply;
    EXPECT_EQ(comm.SendCmdAndGetResStr(":A?", reply, true), 0);
    EXPECT_EQ(reply, reply127);
    EXPECT_EQ(comm.ReplyBufferSize(), 128u);
    EXPECT_EQ(comm.SendCmdAndGetResStr(":B?", reply, true), 0);
    EXPECT_EQ(reply, reply5000);
    // 5000 characters and the line feed make 5001 bytes, and one more gives 5002.
    EXPECT_EQ(comm.ReplyBufferSize(), 5002u); // the reply with its terminator, plus one
    EXPECT_EQ(comm.SendCmdAndGetResStr(":C?", reply, true), 0);
    EXPECT_EQ(reply, reply5000);
    EXPECT_EQ(comm.ReplyBufferSize(), 5002u);
    EXPECT_EQ(comm.SendCmdAndGetResStr(":D?", reply, true), 0);
    EXPECT_EQ(reply, "zero-terminated");
    // With false as the last argument no reply is awaited, so the string keeps the text of the
    // previous query.
    EXPECT_EQ(comm.SendCmdAndGetResStr(":SET 1", reply, false), 0);
    EXPECT_EQ(reply, "zero-terminated");
    comm.Disconnect();
    EXPECT_TRUE(comm.IsClosed());
    std::string untouched = "kept";
    // After Disconnect a query reports 11 without touching the caller's string, and nothing
    // reaches the peer: the list compared at the end has no second :A?.
    EXPECT_EQ(comm.SendCmdAndGetResStr(":A?", untouched, true), 11);
    EXPECT_EQ(untouched, "kept");

    // The peer records on its own thread: give it a moment for the last command.
    for (int i = 0; i < 500; ++i) {
        {
            // The lock is held only for the size check and released before the sleep, otherwise
            // the peer's thread could not add the command being waited for. The loop gives up
            // after 500 waits of 10 ms, about 5 seconds, and leaves the failure to the comparison
            // below.
            std::scoped_lock guard(lock);
            if (received.size() >= 7)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::scoped_lock guard(lock);
    EXPECT_EQ(received,
              (std::vector<std::string>{"*CLS;", "*IDN?;", ":A?;", ":B?;", ":C?;", ":D?;", ":SET 1;"}));
}

TEST(ScpiLink, ANulInAReplyEndsItsTextAndSpoilsOnlyTheBlockItFallsIn)
{
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string reply; // sent with its line feed
        int result;
        // What the caller's vector must hold afterwards. It is empty for the refused blocks, so a
        // failure clears old contents and does not leave them in place.
        std::vector<uint8_t> bytes;
    };
    // In "1400ff" the first digit says that the length has one digit, the length is 4, and the
    // four hex digits 00ff give two bytes. A NUL after "1400" leaves only two of the four digits,
    // hence 16. The s suffix keeps the characters behind a NUL. The last case is joined from
    // pieces because "\0400" in one literal would be read as the octal escape \040 followed by 0.
    const Case cases[] = {
        {"whole block", "1400ff"s, 0, {0x00, 0xff}},
        {"NUL behind the payload", "1400ff\0trailing"s, 0, {0x00, 0xff}},
        {"NUL in the payload", "1400\0f"s, 16, {}},
        {"NUL in the length", "1"s + '\0' + "400ff", 16, {}},
    };
    LoopbackPeer peer([&](PeerConnection& link) {
        link.ReadUntil(';'); // *CLS
        link.ReadUntil(';');
        link.Send("TARVEL,QW760,0,1.00\n");
        // The peer and the test walk the same array in the same order, so each GetDataHdr call
        // meets the reply of its own case.
        for (const Case& c : cases) {
            link.ReadUntil(';');
            link.Send(c.reply + "\n");
        }
        link.ReadUntil(';');
        link.Send("abc\0def\n"s);
        link.WaitForClose();
    });
    QWSCPIComm comm(L"127.0.0.1", 6);
    ASSERT_EQ(comm.Connect(tcpParams(peer.port()), 0), 0);
    for (const Case& c : cases) {
        // Starts with contents that no case expects, so a call that leaves the vector alone is
        // noticed.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(comm.GetDataHdr(bytes), c.result) << c.what;
        EXPECT_EQ(bytes, c.bytes) << c.what;
    }
    std::string reply;
    // Comes after two refused blocks: a correct answer here shows that they left the link usable
    // and the replies still in step. The text stops at the NUL, without "def".
    EXPECT_EQ(comm.SendCmdAndGetResStr(":T?", reply, true), 0);
    EXPECT_EQ(reply, "abc");
    comm.Disconnect();
}

TEST(ScpiLink, ConnectIdentifiesTheSimulatorAndQueriesConvert)
{
    CapturedSim run({"--verbose", "--elements", "7"});
    ASSERT_TRUE(run.sim->started());
    QW760SCPIComm comm(L"127.0.0.1", 7);
    ASSERT_EQ(comm.Connect(tcpParams(run.sim->port()), 0), 0);

    uint32_t count = 0;
    EXPECT_EQ(comm.QueryUInt(count, ":SYSTem:CHANnel:COUNt?"), 0);
    EXPECT_EQ(count, 7u);
    uint8_t small = 0;
    EXPECT_EQ(comm.QueryInt(small, ":SYST:CHAN:GROU?"), 0);
    EXPECT_EQ(small, 3);
    bool flag = false;
    // The count query again, now read as a flag: the reply 7 has to become true, so values other
    // than 1 count as true as well.
    EXPECT_EQ(comm.QueryBool(flag, ":SYST:CHAN:COUN?"), 0);
    EXPECT_TRUE(flag);
    double value = 0;
    EXPECT_EQ(comm.QueryDouble(value, ":RATE?"), 0);
    float fvalue = 0;
    EXPECT_EQ(comm.QueryFloat(fvalue, ":RATE?"), 0);
    // The exact comparison works only while the simulator's rate can be held by a float without
    // rounding. A rate such as 0.1 would differ once widened to double.
    EXPECT_EQ(static_cast<double>(fvalue), value);
    std::vector<uint8_t> header;
    EXPECT_EQ(comm.GetDataHdr(header), 0);
    // 72 + 27 * 7 = 261 bytes, which travel as 522 hex digits.
    EXPECT_EQ(header.size(), 72u + 27u * 7u);
    // The block's 527 bytes ("3522", 522 hex digits, the line feed) are decoded where the transport
    // received them: the reply buffer of the text replies keeps its size.
    EXPECT_EQ(comm.ReplyBufferSize(), 128u);
    EXPECT_EQ(comm.ClearDataEx(), 0);
    comm.Disconnect();
    // The simulator is stopped before its log is read, so that no more lines can arrive during the
    // checks.
    run.sim->stop();

    const std::string log = run.log();
    const size_t cls = log.find("qwsim: *CLS\n");
    const size_t idn = log.find("qwsim: *IDN?\n");
    // Both positions must be real before they are compared, because npos is the largest size_t and
    // would make the order check meaningless.
    ASSERT_NE(cls, std::string::npos) << log;
    ASSERT_NE(idn, std::string::npos) << log;
    EXPECT_LT(cls, idn);
    // The first and the last match are the same one, so the identification was asked for exactly
    // once.
    EXPECT_EQ(log.find("qwsim: *IDN?\n"), log.rfind("qwsim: *IDN?\n"));
}

TEST(ScpiLink, DroppedLinkIsReopenedAndGivenUpWhenItStaysDown)
{
    support::SimProcess sim({"--elements", "4"});
    ASSERT_TRUE(sim.started());
    QW760SCPIComm comm(L"127.0.0.1", 4);
    ASSERT_EQ(comm.Connect(tcpParams(sim.port()), 0), 0);
    std::string reply;

    // The simulator closes the link instead of answering: the link is re-opened and the query reports 17.
    ASSERT_EQ(comm.SendCmdAndGetResStr(":SIMulator:FAULt kind=drop,target=channel.count", reply, false), 0);
    reply = "before";
    // The query that met the drop is not repeated on the new link: the caller gets 17 with its
    // string unchanged and has to ask again. The next call succeeds without another Connect, which
    // also shows that the fault strikes once.
    EXPECT_EQ(comm.SendCmdAndGetResStr(":SYSTem:CHANnel:COUNt?", reply, true), 17);
    EXPECT_EQ(reply, "before");
    EXPECT_EQ(comm.SendCmdAndGetResStr(":SYSTem:CHANnel:COUNt?", reply, true), 0);
    EXPECT_EQ(reply, "4");

    // A block query re-opens once more after the exchange's own re-open; both succeed here.
    ASSERT_EQ(comm.SendCmdAndGetResStr(":SIMulator:FAULt kind=drop,target=hdr", reply, false), 0);
    QwDataHdrBlock hdr(4, 2);
    EXPECT_EQ(comm.GetDataHdrBlock(hdr), 17);
    // A failed block query leaves the block with a received length of 0, so the length tells
    // whether there is data to use.
    EXPECT_EQ(hdr.received_length(), 0u);
    EXPECT_EQ(comm.GetDataHdrBlock(hdr), 0);
    EXPECT_EQ(hdr.received_length(), 72u + 27u * 4u);

    // The instrument goes away: two re-opens fail, the object gives the link up.
    sim.stop();
    // From here on the result is 11 rather than 17: 17 means that the link is back and the query
    // may be repeated, 11 that there is no link.
    EXPECT_EQ(comm.SendCmdAndGetResStr(":SYSTem:CHANnel:COUNt?", reply, true), 11);
    EXPECT_TRUE(comm.IsClosed());
    EXPECT_EQ(comm.SendCmdAndGetResStr(":SYSTem:CHANnel:COUNt?", reply, true), 11);
    // Still the answer from before the stop, as neither failed query wrote to the string.
    EXPECT_EQ(reply, "4");
    // Block queries on a link already given up report 1.
    QwSampleBlock samples(4, 2);
    QwDataExBlock ex({}, 4, 2);
    EXPECT_EQ(comm.GetDataHdrBlock(hdr), 1);
    EXPECT_EQ(comm.GetSampleData(samples), 1);
    EXPECT_EQ(comm.GetDataExBlock(ex, 1), 1);
    EXPECT_EQ(comm.Connect(tcpParams(sim.port()), 0), 1);
    EXPECT_TRUE(comm.IsClosed());
}

TEST(ScpiLink, WithoutALinkEverythingFails)
{
    // The text given to the constructor is not the address that is connected to; that comes from
    // the parameter block passed to Connect. It may therefore contain slashes here.
    QW760SCPIComm comm(L"no/such/../host", 6);
    std::string reply;
    EXPECT_EQ(comm.SendCmdAndGetResStr("*IDN?", reply, true), 11); // closed until Connect succeeds
    // Connect reports a failed attempt as 1 and leaves the object closed, whereas a text query on
    // a closed object reports 11.
    EXPECT_EQ(comm.Connect(tcpParams(support::ClosedLoopbackPort()), 0), 1);
    EXPECT_TRUE(comm.IsClosed());
    QwDataHdrBlock hdr(6, 3);
    EXPECT_EQ(comm.GetDataHdrBlock(hdr), 1);
}

TEST(ScpiLink, ConnectionLogStaysInTheLogFolder)
{
    EXPECT_EQ(ConnectionLogFileName("QWScpiComm_", L"192.168.1.5"), "QWScpiComm_192.168.1.5.log");
    // Slashes, backslashes and line feeds each become an underscore while dots stay. Without a
    // separator ".." is just part of the file name and cannot lead out of the folder.
    EXPECT_EQ(ConnectionLogFileName("QWScpiComm_", L"../../etc/x"), "QWScpiComm_.._.._etc_x.log");
    EXPECT_EQ(ConnectionLogFileName("QWScpiComm_", L"a\\b\nc"), "QWScpiComm_a_b_c.log");
    EXPECT_EQ(ConnectionLogFileName("QWScpiComm_", L"\u4eea\u5668"),
              "QWScpiComm_\xe4\xbb\xaa\xe5\x99\xa8.log");
    // Each of these characters takes three bytes in UTF-8, so the name would be over 3000 bytes
    // long without the limit. The limit counts bytes, not characters.
    EXPECT_LE(ConnectionLogFileName("QWScpiComm_", std::wstring(1000, L'\u4eea')).size(), 220u);

    std::string folder;
    ASSERT_TRUE(GetTempLogFolder(folder));
    {
        // Constructing the object is enough to create its log file, no Connect is needed. The
        // inner scope destroys the object before the file is looked for.
        QWSCPIComm comm(L"10.0.0.9/../../escape", 4);
    }
    EXPECT_TRUE(std::ifstream(folder + "QWScpiComm_10.0.0.9_.._.._escape.log").good());
}

TEST(ScpiLink, RangeQueriesSwitchTheInputOnlyForTheQuery)
{
    std::mutex lock;
    std::vector<std::string> received;
    LoopbackPeer peer([&](PeerConnection& link) {
        for (;;) {
            const std::string command = link.ReadUntil(';');
            // An empty command means that the link has closed, which ends the loop.
            if (command.empty())
                return;
            {
                std::scoped_lock guard(lock);
                received.push_back(command);
            }
            if (command == "*IDN?;")
                link.Send("TARVEL,QW760,0,1.00\n");
            else if (command == ":INPut:CURRent:EXTSensor:ELEMent2?;")
                link.Send("1\n"); // element 2 measures through its external sensor
            else if (command == ":INPut:CURRent:EXTSensor:ELEMent3?;")
                link.Send("0\n");
            else if (command.find("RANGE:ELEMent") != std::string::npos && command.back() == ';' &&
                     command[command.size() - 2] == '?')
                link.Send("5.000000E+00\n");
        }
    });
    QW760SCPIComm comm(L"127.0.0.1", 4);
    ASSERT_EQ(comm.Connect(tcpParams(peer.port()), 0), 0);
    float range = 0;
    // Element indexes start at 0 in the calls and at 1 in the commands: index 1 is ELEMent2, which
    // the peer reports as using its external sensor.
    EXPECT_EQ(comm.GetInputCurrentRangeDirectElement(1, range), 0);
    EXPECT_EQ(range, 5.0f);
    EXPECT_EQ(comm.GetInputCurrentRangeExtSensorElement(2, range), 0);
    EXPECT_EQ(comm.GetInputCurrentRangeDirectElement(2, range), 0);
    EXPECT_EQ(comm.GetInputCurrentRangeExtSensorElement(1, range), 0);
    comm.Disconnect();

    // After the two connect commands come four calls. The first two need the other input, so each
    // asks for the state, switches, reads the range and switches back. The last two find the
    // wanted input already selected and send only the state query and the range query. The order
    // matters: a range read before the switch would belong to the wrong input.
    const std::vector<std::string> expected = {"*CLS;",
                                               "*IDN?;",
                                               ":INPut:CURRent:EXTSensor:ELEMent2?;",
                                               ":INPut:CURRent:EXTSensor:ELEMent2 OFF;",
                                               ":INPUT:CURRENT:RANGE:ELEMent2?;",
                                               ":INPut:CURRent:EXTSensor:ELEMent2 ON;",
                                               ":INPut:CURRent:EXTSensor:ELEMent3?;",
                                               ":INPut:CURRent:EXTSensor:ELEMent3 ON;",
                                               ":INPUT:CURRENT:RANGE:ELEMent3?;",
                                               ":INPut:CURRent:EXTSensor:ELEMent3 OFF;",
                                               ":INPut:CURRent:EXTSensor:ELEMent3?;",
                                               ":INPUT:CURRENT:RANGE:ELEMent3?;",
                                               ":INPut:CURRent:EXTSensor:ELEMent2?;",
                                               ":INPUT:CURRENT:RANGE:ELEMent2?;"};
    for (int i = 0; i < 500; ++i) {
        {
            std::scoped_lock guard(lock);
            if (received.size() >= expected.size())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::scoped_lock guard(lock);
    EXPECT_EQ(received, expected);
}

TEST(ScpiLink, ThreadsSharingTheObjectNeverMixTheirReplies)
{
    support::SimProcess sim({"--elements", "6"});
    ASSERT_TRUE(sim.started());
    QW760SCPIComm comm(L"127.0.0.1", 6);
    ASSERT_EQ(comm.Connect(tcpParams(sim.port()), 0), 0);
    // Both threads count into this, so it is atomic; the test looks at it only after the join.
    std::atomic<int> failures{0};
    // This thread fetches long blocks while the main thread asks for short numbers over the same
    // link. If one exchange could start before the other had read its reply, a count would receive
    // block data or the reverse. 234 is 72 + 27 * 6.
    std::thread blocks([&] {
        QwDataHdrBlock hdr(6, 3);
        QwSampleBlock samples(6, 3);
        for (int i = 0; i < 30; ++i)
            if (comm.GetDataHdrBlock(hdr) != 0 || hdr.received_length() != 234u ||
                comm.GetSampleData(samples) != 0)
                ++failures;
    });
    for (int i = 0; i < 100; ++i) {
        uint32_t count = 0;
        uint8_t groups = 0;
        if (comm.QueryUInt(count, ":SYST:CHAN:COUN?") != 0 || count != 6 ||
            comm.QueryInt(groups, ":SYST:CHAN:GROU?") != 0 || groups != 3)
            ++failures;
    }
    // The thread uses comm and failures by reference, so it has to end before they go out of
    // scope.
    blocks.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(ScpiLink, ConnectOnAnOpenObjectClosesFirst)
{
    LoopbackPeer peer([](PeerConnection& link) {
        // Serves one link until ReadUntil returns an empty string, which happens when the client
        // closes it; only then is the handler free for the next link.
        for (std::string command = link.ReadUntil(';'); !command.empty(); command = link.ReadUntil(';'))
            if (command == "*IDN?;")
                link.Send("TARVEL,QW760,0,1.00\n");
    });
    QWSCPIComm comm(L"127.0.0.1", 4);
    ASSERT_EQ(comm.Connect(tcpParams(peer.port()), 0), 0);
    // The peer serves one link at a time: the second identification is answered only if the first link
    // was closed before the second was opened.
    ASSERT_EQ(comm.Connect(tcpParams(peer.port()), 0), 0);
    EXPECT_EQ(peer.accepted(), 2);
    EXPECT_FALSE(comm.IsClosed());
}

TEST(ScpiLink, ConnectionLogNamesEveryExchange)
{
    // A reply of 60 characters: the log keeps its first 50.
    const std::string longReply = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
    // Counts links across handler calls: the first sees 0 and runs the script, a later one is the
    // re-opened link, where no command is answered.
    std::atomic<int> links{0};
    LoopbackPeer peer([&](PeerConnection& link) {
        if (links++ > 0) { // the re-opened link
            link.WaitForClose();
            return;
        }
        link.ReadUntil(';'); // *CLS
        link.ReadUntil(';');
        link.Send("TARVEL,QW760,0,1.00\n");
        link.ReadUntil(';');
        link.Send(longReply + "\n");
        link.ReadUntil(';'); // closes without answering
    });

    std::string folder;
    ASSERT_TRUE(GetTempLogFolder(folder));
    // INFO lines reach the file only with a lowered threshold.
    Utility::SetLogThreshold(0);
    {
        // The scope makes the destructor write its line before the log is read.
        QWSCPIComm comm(L"log-texts", 4);
        ASSERT_EQ(comm.Connect(tcpParams(peer.port()), 0), 0);
        std::string reply;
        ASSERT_EQ(comm.SendCmdAndGetResStr(":LONG?", reply, true), 0);
        EXPECT_EQ(reply, longReply);
        EXPECT_EQ(comm.SendCmdAndGetResStr(":DROP?", reply, true), 17);
    }
    // Logging is switched off again only after the object is gone, since its last line is one of
    // those looked for.
    Utility::SetLogThreshold(log4cplus::OFF_LOG_LEVEL);
    std::ifstream in(folder + "QWScpiComm_log-texts.log");
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    // The texts must match the log letter for letter, including spellings such as "Successed" and
    // "Destoryed". The :LONG? entry is cut after 50 of its 60 characters, at the N, and the
    // closing quote and " [" behind it prove the cut. Each line is searched for on its own, so
    // their order is not checked.
    for (const std::string& line : {
             std::string("INFO  -QWSCPIComm is Constructed()"),
             std::string("INFO  -SendCommand: \" *CLS \" Successed!"),
             std::string("INFO  -GetResponse: \" *IDN? \" Successed! The Response: \"TARVEL,QW760,0,1.00\""),
             "INFO  -GetResponse: \" :LONG? \" Successed! The Response: \"" + longReply.substr(0, 50) +
                 "\" [",
             std::string("WARN  -GetResponse: \" :DROP? \"Failed!, Try To ReConnect..."),
             std::string("INFO  -QWSCPIComm is Destoryed()"),
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}
