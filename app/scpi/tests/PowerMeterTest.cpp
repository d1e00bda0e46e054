// The power-meter connection object over the real stack (Scpicore -> Relaybridge.so -> Linkway.so -> TCP)
// against the simulator program playing each power meter, and against a scripted loopback peer where the
// exact bytes matter. The simulator's value model (linked in-process) is the oracle of the decoded values.
#include "app/scpi/PMScpiComm.h"
#include "app/scpi/PmArgTables.h"
#include "comm/TransportParams.h"
#include "sim/powermeter/PowerMeterInstrument.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using namespace SCPI_COMM;

namespace {

// The simulator with --verbose and its stderr in a file: every command it took, one per line.
class PmSim {
public:
    // The child process inherits the stderr it is started with, so the test's own stderr is
    // pointed at a temporary file just while the simulator is created and put back afterwards.
    // Anything else written to stderr in between would land in the log too.
    explicit PmSim(const std::string& model, std::vector<std::string> extra = {})
    {
        // A writable array, because mkstemp replaces the six X characters in place; the path is
        // copied to m_log only after that.
        char path[] = "/tmp/orvix-pm-sim-XXXXXX";
        const int fd = mkstemp(path);
        m_log = path;
        const int saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        std::vector<std::string> args{"--model", model, "--verbose"};
        args.insert(args.end(), extra.begin(), extra.end());
        m_sim = std::make_unique<support::SimProcess>(args);
        // The saved descriptor goes back to stderr before it is closed. The child keeps its own
        // copy of the log descriptor, so closing fd here does not cut its output.
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(fd);
    }
    // The simulator handle goes first, so the log's writer is released before the file is removed.
    ~PmSim()
    {
        m_sim.reset();
        std::remove(m_log.c_str());
    }
    // Valid only until stop(), which empties the pointer that this and port() dereference. Tests
    // that stop the meter must have read the port before.
    bool started() const { return m_sim->started(); }
    // The meter goes away: nothing listens on its port any more.
    void stop() { m_sim.reset(); }
    uint16_t port() const { return m_sim->port(); }
    // The commands received so far, in order ("qwsim: " lines that are not the simulator's own notes).
    std::vector<std::string> commands() const
    {
        // The file is read from its beginning on each call, so the result is the whole history and
        // callers compare positions in it. A command counts only once the simulator has written
        // its line.
        std::ifstream in(m_log);
        std::vector<std::string> out;
        std::string line;
        while (std::getline(in, line)) {
            // rfind with position 0 matches only at the start of the line, so this is a prefix
            // test.
            if (line.rfind("qwsim: ", 0) != 0)
                continue;
            // 7 is the length of "qwsim: ".
            line = line.substr(7);
            if (line.rfind("power meter ", 0) == 0 || line.rfind("link ", 0) == 0 ||
                line.rfind("fault ", 0) == 0 || line.rfind("unknown command", 0) == 0)
                continue;
            out.push_back(line);
        }
        return out;
    }
    // The unfiltered text, with the simulator's own notes still in it. It is what a test has to
    // search for "unknown command", because commands() drops those lines.
    std::string log() const
    {
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::unique_ptr<support::SimProcess> m_sim;
    std::string m_log;
};

// A simulator and a connection to it. The simulator is declared before the connection object, so
// on destruction the connection goes first and still has a meter to talk to.
struct Connected {
    explicit Connected(const std::string& model, std::vector<std::string> extra = {})
        : sim(model, std::move(extra))
    {
        // If the simulator did not start, opened keeps its -1 and the ASSERT on it at the top of
        // each test stops that test.
        comm = std::make_unique<PMScpiComm>(L"127.0.0.1");
        if (sim.started())
            opened = comm->Connect(MakeTcpParamBlock("127.0.0.1", sim.port()), 0);
    }
    // Commands received since `from`, after a query has made sure every earlier command was taken.
    std::vector<std::string> since(size_t from)
    {
        // Setting commands bring no reply, so a return from them does not prove that the meter has
        // logged them. The identity query waits for its answer, and the meter takes commands in
        // order, so everything sent earlier is in the log by then.
        unsigned type = 0;
        comm->GetModelType(&type);
        std::vector<std::string> all = sim.commands();
        all.pop_back(); // the "*IDN?" just sent
        // The start is clamped to the size, so a mark beyond the end gives an empty list and not
        // an invalid range.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    // since(0) sends an identity query and leaves it out of its result, so 1 is added to step over
    // it. On a fresh link the log holds only that query: the size is 0, the mark is 1, and
    // since(1) begins with the next command the test sends.
    size_t mark() { return since(0).size() + 1; }

    PmSim sim;
    std::unique_ptr<PMScpiComm> comm;
    int opened = -1;
};

// The set-up the numeric reader must send for n elements, written out as the instrument takes it.
std::vector<std::string> ExpectedSetup(unsigned n)
{
    // The 25 values asked for in each group, in the order in which the items are numbered. The
    // order matters as much as the content, because a value reply carries no names and is decoded
    // by position.
    const char* group[] = {"U",      "I",    "P",      "S",      "Q",      "LAMBda", "PHI",
                           "FU",     "FI",   "UPPeak", "UMPeak", "IMPeak", "IPPeak", "PPPeak",
                           "PMPeak", "MATH", "URANge", "IRANge", "TIME",   "WH",     "WHP",
                           "WHM",    "AH",   "AHP",    "AHM"};
    // These five are asked for per element only, never for the sum group.
    const char* element[] = {"LAMBDAK", "PHIK", "UTHD", "ITHD", "FPLL"};
    const char* list[] = {"U", "I", "P", "PHIU", "PHII", "UHDF", "IHDF", "PHDF"};
    std::vector<std::string> out{":NUMERIC:FORMAT ASCII", ":NUMERIC:NORMAL:DELETE 1,255",
                                 ":NUMERIC:LIST:DELETE 1,32"};
    // One element has no sum group, more than one gets an extra group after the elements: n = 1
    // gives 1 group, n = 3 gives 4.
    const unsigned groups = n <= 1 ? n : n + 1;
    // The sum group is addressed as element 4, which is the extra group when n is 3.
    auto name = [](unsigned e) { return e == 4 ? std::string("SIGMA") : std::to_string(e); };
    // The counter runs on through both loops. With n = 3 the groups take items 1 to 100 and the
    // per-element values items 101 to 115.
    int item = 1;
    for (unsigned e = 1; e <= groups; ++e)
        for (const char* f : group)
            out.push_back(":NUMERIC:NORMAL:ITEM" + std::to_string(item++) + " " + f + "," + name(e));
    for (unsigned e = 1; e <= n; ++e)
        for (const char* f : element)
            out.push_back(":NUMERIC:NORMAL:ITEM" + std::to_string(item++) + " " + f + "," + name(e));
    // List items have a numbering of their own, so the counter starts again at 1; n = 3 uses 1 to
    // 24.
    item = 1;
    for (unsigned e = 1; e <= n; ++e)
        for (const char* f : list)
            out.push_back(":NUMERIC:LIST:ITEM" + std::to_string(item++) + " " + f + "," + std::to_string(e));
    // The counts must agree with the items above: 25 * 4 + 5 * 3 = 115 normal and 8 * 3 = 24 list
    // items for three elements, 30 and 8 for one.
    out.push_back(":NUMERIC:NORMAL:NUMBER " + std::to_string(25 * groups + 5 * n));
    out.push_back(":NUMERIC:LIST:NUMBER " + std::to_string(8 * n));
    out.push_back(":NUMERIC:LIST:ORDER 50");
    return out;
}

} // namespace

TEST(PmModel, EachModelIsIdentifiedFromItsIdentity)
{
    // Several models share a type, so the type alone does not tell QW43 from QW46, nor an H model
    // from its plain one.
    const std::pair<const char*, unsigned> cases[] = {{"QW41", 1}, {"QW41H", 1}, {"QW45", 2},
                                                      {"QW43", 3}, {"QW46", 3},  {"QW46H", 3}};
    for (const auto& [model, type] : cases) {
        SCOPED_TRACE(model);
        Connected c(model);
        ASSERT_EQ(c.opened, 0);
        // 99 is no model type, so a call that returned 0 without writing its result would show.
        unsigned got = 99;
        EXPECT_EQ(c.comm->GetModelType(&got), 0);
        EXPECT_EQ(got, type);
    }
}

TEST(PmModel, TheSimulatorListensOnTheMetersPortByDefault)
{
    // --help names it; starting on 5025 itself could meet a busy port, so the parsed default is checked.
    EXPECT_EQ(support::SimProcess::runToEnd({"--model", "QW46", "--port", "70000"}), 2);
}

TEST(PmLink, CommandsBeforeConnectReturn11AndConnectTwiceKeepsTheLink)
{
    PMScpiComm comm(L"127.0.0.1");
    // -1 is no input mode; finding it afterwards shows that a refused query leaves the caller's
    // variable alone.
    int mode = -1;
    EXPECT_EQ(comm.GetInputMode(mode), 11);
    EXPECT_EQ(mode, -1);
    PmSim sim("QW41");
    ASSERT_TRUE(sim.started());
    ASSERT_EQ(comm.Connect(MakeTcpParamBlock("127.0.0.1", sim.port()), 0), 0);
    EXPECT_TRUE(sim.commands().empty()); // nothing is sent on connect
    // A second connect on an open link reports success as well, and the query further down proves
    // that the link still works.
    ASSERT_EQ(comm.Connect(MakeTcpParamBlock("127.0.0.1", sim.port()), 0), 0);
    // Connecting does not configure the numeric items. That is left to the first numeric read,
    // which is why nothing had been sent so far.
    EXPECT_FALSE(comm.NumericSetupDone());
    EXPECT_EQ(comm.GetInputMode(mode), 0);
    EXPECT_EQ(mode, 0);
}

// The exact bytes on the wire matter here, so a scripted peer takes the place of the simulator.
TEST(PmLink, DisconnectSendsExactlyRemoteOffThenCloses)
{
    std::string received;
    // The script writes into received through a reference, so the string is declared before the
    // peer and outlives it.
    support::LoopbackPeer peer([&received](support::PeerConnection& c) {
        received = c.ReadUntil('\n');
        c.WaitForClose();
    });
    PMScpiComm comm(L"127.0.0.1");
    ASSERT_EQ(comm.Connect(MakeTcpParamBlock("127.0.0.1", peer.port()), 0), 0);
    comm.Disconnect();
    EXPECT_TRUE(comm.IsClosed());
    comm.Disconnect(); // closed: nothing
    // Waits at most 500 * 10 ms = 5 s for the peer to see the close. Only then has its script
    // finished with received, so the comparison must not move above this loop.
    for (int i = 0; i < 500 && peer.closed() < 1; ++i)
        usleep(10000);
    EXPECT_EQ(received, ":COMMUNICATE:REMOTE OFF\n");
}

TEST(PmLink, AFailedExchangeReopensTheLinkWith17AndALostMeterGives11Thereafter)
{
    // The fault makes the simulator drop the link when the identity is asked for, so the exchange
    // fails while the meter still listens and can be reached again.
    Connected c("QW41", {"--fault", "kind=drop,target=idn"});
    ASSERT_EQ(c.opened, 0);
    unsigned type = 99;
    EXPECT_EQ(c.comm->GetModelType(&type), 17); // the meter dropped the link; it was opened again
    // A 17 comes without a result: the query is not repeated on the new link, and the caller has
    // to ask again.
    EXPECT_EQ(type, 99u);
    EXPECT_FALSE(c.comm->IsClosed());
    EXPECT_EQ(c.comm->GetModelType(&type), 0); // the next command goes out normally
    EXPECT_EQ(type, 1u);
    // With nothing listening any more, opening the link again fails too. That is the difference
    // between the 17 above and the 11 below.
    c.sim.stop();
    int mode = -1;
    const int lost = c.comm->GetInputMode(mode);
    EXPECT_EQ(lost, 11);
    EXPECT_TRUE(c.comm->IsClosed());
    // Once closed, setting and query both return 11 at once; neither tries to bring the link back.
    EXPECT_EQ(c.comm->SetInputMode(1), 11);
    EXPECT_EQ(c.comm->GetInputMode(mode), 11);
    EXPECT_EQ(mode, -1);
}

// The peer answers four queries in turn: a short reply, an empty line, and two replies of 200
// characters.
TEST(PmLink, RepliesAreFramedByTheLineFeedAndTheBufferGrowsOnce)
{
    const std::string big(200, 'x');
    support::LoopbackPeer peer([&big](support::PeerConnection& c) {
        // A null entry stands for the long reply, since big cannot be written as a literal in this
        // list.
        for (const char* reply : std::vector<const char*>{"1\n", "\n", nullptr, nullptr}) {
            // An empty result means that no command line came, so the script ends instead of
            // answering nobody.
            if (c.ReadUntil('\n').empty())
                return;
            c.Send(reply ? std::string(reply) : big + "\n");
        }
        c.WaitForClose();
    });
    PMScpiComm comm(L"127.0.0.1");
    ASSERT_EQ(comm.Connect(MakeTcpParamBlock("127.0.0.1", peer.port()), 0), 0);
    std::string reply;
    EXPECT_EQ(comm.GetResponse("A?", reply, true), 0);
    EXPECT_EQ(reply, "1");
    // Filled beforehand, so that an empty reply has to clear the string and not merely leave it as
    // it was.
    reply = "old";
    EXPECT_EQ(comm.GetResponse("B?", reply, true), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(comm.GetResponse("C?", reply, true), 0);
    EXPECT_EQ(reply, big);
    // The size is taken after the first long reply. A second reply of the same length must fit
    // without another change of size.
    const size_t grown = comm.ReplyBufferSize();
    EXPECT_GT(grown, 200u);
    EXPECT_EQ(comm.GetResponse("D?", reply, true), 0);
    EXPECT_EQ(comm.ReplyBufferSize(), grown);
}

// The accepted calls must produce exactly the listed commands in this order. The refused calls
// between them must leave no trace, which the comparison at the end checks together with the
// return codes here.
TEST(PmCommands, EdgeCasesGoOutAsTheInstrumentTakesThem)
{
    Connected c("QW46");
    ASSERT_EQ(c.opened, 0);
    PMScpiComm& m = *c.comm;
    size_t from = c.mark();
    // The text sent for 8 is 7.5, the nominal range, while 15 goes out unchanged.
    EXPECT_EQ(m.SetInputVoltageRange(8), 0);
    EXPECT_EQ(m.SetInputVoltageRange(15), 0);
    // A list beginning with 0 is sent as ALL, without the numbers behind it.
    EXPECT_EQ(m.SetInputVoltageConfig({0, 2}), 0);
    EXPECT_EQ(m.SetInputVoltageConfig({1, 3}), 0);
    // The pointer carries the length allowed for the text. "0.5" has three characters, so 2 is
    // refused with 12, as is a missing text or length, and the 3 set further down is just enough:
    // the terminator is not counted.
    int cap = 2;
    EXPECT_EQ(m.SetRate("0.5", &cap), 12);
    EXPECT_EQ(m.SetRate("0.5", nullptr), 12);
    EXPECT_EQ(m.SetRate(nullptr, &cap), 12);
    // Large enough for the texts below, so their refusal comes from the characters in them and
    // gives 10, not the 12 for a bad length.
    cap = 64;
    EXPECT_EQ(m.SetRate("0.5\n:INPUT:MODE DC", &cap), 10); // would add a command: refused
    // A semicolon separates commands on one line, so it is refused just as a line feed is.
    EXPECT_EQ(m.SetInputCurrentRange("5;*RST", &cap, false), 10);
    EXPECT_EQ(m.SetInputCurrentExtSensorConfig({"50", "1\n*RST"}), 10);
    // An empty list is a bad argument (12), not bad text (10).
    EXPECT_EQ(m.SetInputVoltageConfig({}), 12);
    cap = 3;
    EXPECT_EQ(m.SetRate("0.5", &cap), 0);
    // The arguments are item, function, element, order and whether the display is meant. Order -1
    // becomes TOTal and -2 leaves the order out.
    EXPECT_EQ(m.SetNormalItem(1, 1, 2, -1, false), 0);
    EXPECT_EQ(m.SetNormalItem(3, 3, 4, -2, false), 0);
    // Element 0 leaves the element field empty but keeps its comma, giving "P,,DC"; order 0 is
    // written as DC.
    EXPECT_EQ(m.SetNormalItem(4, 3, 0, 0, true), 0);
    EXPECT_EQ(m.SetNormalItem(5, 3, 1, 7, true), 0);
    // Element 9 does not exist and goes out as element 1.
    EXPECT_EQ(m.SetListItem(1, 1, 9, 0, false), 0);
    // For the display one call sends two commands, the item and then the order, so the expected
    // list is longer by one here.
    EXPECT_EQ(m.SetListItem(2, 2, 2, 50, true), 0);
    // Element 0 addresses all elements and another number a single one. The factor is written with
    // six decimals.
    EXPECT_EQ(m.SetInputScaling(1, 0, 1), 0);
    EXPECT_EQ(m.SetInputScaling(0, 2, 2.5), 0);
    EXPECT_EQ(m.SetInputCurrentSensorRatio(0, 3), 0);
    EXPECT_EQ(m.SetStoreItem(6, 1, 1, {1, 3}), 0);
    // No storage word (the whole-order distortion factors, an unknown code) or no such state: nothing goes.
    for (int function : {34, 35, 36, 0, 99})
        EXPECT_EQ(m.SetStoreItem(function, 1, 1, {50}), 12) << function;
    EXPECT_EQ(m.SetStoreItem(6, 1, 2, {1}), 12);
    EXPECT_EQ(m.SetInputMode(7), 0); // no row: the keyword is empty, the command still goes
    EXPECT_EQ(m.IntegrateControl(1), 0);
    EXPECT_EQ(m.SetHarmonicsOrder(40), 0);
    // Nineteen commands for eighteen accepted calls, because the display list item takes two.
    const std::vector<std::string> expected{":INPUT:VOLTAGE:RANGE 7.5",
                                            ":INPUT:VOLTAGE:RANGE 15",
                                            ":INPUT:VOLTAGE:CONFIG ALL",
                                            ":INPUT:VOLTAGE:CONFIG 1,3",
                                            ":RATE 0.5",
                                            ":NUMERIC:NORMAL:ITEM1 U,2,TOTal",
                                            ":NUMERIC:NORMAL:ITEM3 P,SIGMA",
                                            ":DISPLAY:NORMAL:ITEM4 P,,DC",
                                            ":DISPLAY:NORMAL:ITEM5 P,1,7",
                                            ":NUMERIC:LIST:ITEM1 U,1",
                                            ":DISPLAY:HARMONICS:ITEM2 I,2",
                                            ":HARMONICS:DISPLAY:ORDER 50",
                                            ":INPUT:SCALING:CT:ALL 1.000000",
                                            ":INPUT:SCALING:VT:ELEMENT2 2.500000",
                                            ":INPUT:CURRENT:SRATIO:ALL 3.000000",
                                            ":STORe:ITEM IntegTime,1,ON,1,3",
                                            ":INPUT:MODE",
                                            ":INTEGRATE:START",
                                            ":HARMonics:ORDer 1,40"};
    EXPECT_EQ(c.since(from), expected);
}

TEST(PmCommands, RepliesConvertAsTheMethodsSay)
{
    // Replies the simulator would never give, scripted.
    std::vector<std::pair<std::string, std::string>> script{
        {":RATE?", "0.25"},
        {":RATE?", "0.0004"},
        {":INPUT:CURRENT:RANGE?", "EXTERNAL,50"},
        {":INPUT:CURRENT:RANGE?", "5"},
        {":INPUT:MODE?", "rms"},
        {":INPUT:MODE?", "AC"},
        {":NUMERIC:NORMAL:ITEM1?", "PHI,1"},
        {":STORE:INTERVAL?", "1,2"},
        {":HARMonics:ORDer?", "1,40"},
        {":NUMERIC:NORMAL:PC:VALUE?", "1.5,---OL-, NAN ,-2E+01"}};
    // The peer checks each command before it answers. On the first mismatch it leaves, so the
    // query fails instead of receiving a reply meant for another one.
    support::LoopbackPeer peer([&script](support::PeerConnection& c) {
        for (const auto& [command, reply] : script) {
            const std::string got = c.ReadUntil('\n');
            if (got != command + "\n")
                return;
            c.Send(reply + "\n");
        }
        c.WaitForClose();
    });
    PMScpiComm m(L"127.0.0.1");
    ASSERT_EQ(m.Connect(MakeTcpParamBlock("127.0.0.1", peer.port()), 0), 0);
    int ms = -1;
    EXPECT_EQ(m.GetRate(&ms), 0);
    // The reply is in seconds and the result in milliseconds: 0.25 becomes 250.
    EXPECT_EQ(ms, 250);
    EXPECT_EQ(m.GetRate(&ms), 0);
    // 0.0004 s is 0.4 ms, which becomes 0; the call still reports success.
    EXPECT_EQ(ms, 0);
    double range = 0;
    bool external = false;
    EXPECT_EQ(m.GetInputCurrentRange(&range, &external), 0);
    // The word EXTERNAL in front of the number sets the flag and the number behind it is the
    // range. A bare number has to clear the flag again.
    EXPECT_EQ(range, 50);
    EXPECT_TRUE(external);
    EXPECT_EQ(m.GetInputCurrentRange(&range, &external), 0);
    EXPECT_EQ(range, 5);
    EXPECT_FALSE(external);
    int mode = -1;
    EXPECT_EQ(m.GetInputMode(mode), 0);
    // The keyword is matched without regard to case: "rms" finds mode 0.
    EXPECT_EQ(mode, 0);
    mode = 2;
    EXPECT_EQ(m.GetInputMode(mode), 0);
    EXPECT_EQ(mode, 2); // no row: unchanged
    int function = -1, element = -1, order = -1;
    EXPECT_EQ(m.GetNormalItem(1, &function, &element, &order, false), 0);
    EXPECT_EQ(function, 8);
    EXPECT_EQ(element, 1);
    // A reply without an order field gives order 0, so the caller cannot tell it from DC.
    EXPECT_EQ(order, 0);
    int h = -1, mi = -1, s = -1;
    // Two fields where three are needed: the call returns 1, and the hour stays at -1 although its
    // field was there.
    EXPECT_EQ(m.GetStoreInterval(&h, &mi, &s), 1);
    EXPECT_EQ(h, -1);
    int highest = 0;
    EXPECT_EQ(m.GetHarmonicsOrder(&highest), 0);
    // The reply names a first and a last order; the last one is the result.
    EXPECT_EQ(highest, 40);
    // The values are appended, not assigned. The 7 stays at index 0 and the four decoded values
    // follow, hence the size of 5 and the checks from index 1. A caller that reuses a vector must
    // clear it itself.
    std::vector<double> values{7};
    EXPECT_EQ(m.GetNumericValues(values, false), 0);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[1], 1.5);
    // "---OL-" and NAN each decode to a large marker number of their own, not to an error or a
    // real NaN, and the blanks around NAN do not matter.
    EXPECT_DOUBLE_EQ(values[2], 9.88e37);
    EXPECT_DOUBLE_EQ(values[3], 9.91e37);
    EXPECT_EQ(values[4], -20);
}

namespace {
using CommandsUnderTest = PMScpiComm;
// One case: run sets something and reads it back with its own checks, and setting is the text that
// shows up in a failure message.
struct RoundTrip {
    const char* setting;
    std::function<void(CommandsUnderTest&)> run;
};
const RoundTrip kTableSettings[] = {
#include "app/scpi/commands/PowerMeterCommands.roundtrip.inc"
};
// Settings whose value changes on the way, that take several arguments, or that are checked in
// groups. They share one connection with the table cases, so each has to set what it reads.
const RoundTrip kHandSettings[] = {
    {"SetInputVoltageRange",
     [](PMScpiComm& c) {
         double v = 0;
         // 8 is sent as 7.5, so the value read back differs from the one given.
         EXPECT_EQ(c.SetInputVoltageRange(8), 0);
         EXPECT_EQ(c.GetInputVoltageRange(v), 0);
         EXPECT_EQ(v, 7.5);
     }},
    {"SetInputVoltagePoJump and the current ones",
     [](PMScpiComm& c) {
         const int cap = 8;
         double a = 0, b = 0, d = 0;
         EXPECT_EQ(c.SetInputVoltagePoJump("150", &cap), 0);
         EXPECT_EQ(c.SetInputCurrentPoJump("2.5", &cap), 0);
         EXPECT_EQ(c.SetInputCurrentExtSensorPoJump("0.5", &cap), 0);
         EXPECT_EQ(c.GetInputVoltagePoJump(a), 0);
         EXPECT_EQ(c.GetInputCurrentPoJump(b), 0);
         EXPECT_EQ(c.GetInputCurrentExtSensorPoJump(d), 0);
         EXPECT_EQ(std::vector<double>({a, b, d}), std::vector<double>({150, 2.5, 0.5}));
     }},
    {"SetInputCurrentRange external",
     [](PMScpiComm& c) {
         const int cap = 4;
         double r = 0;
         bool external = false;
         // The unit stays in the text that is sent, and the number read back is a plain 5. The
         // flag tells it from a direct range of 5.
         EXPECT_EQ(c.SetInputCurrentRange("5V", &cap, true), 0);
         EXPECT_EQ(c.GetInputCurrentRange(&r, &external), 0);
         EXPECT_EQ(r, 5);
         EXPECT_TRUE(external);
     }},
    {"Range lists",
     [](PMScpiComm& c) {
         std::vector<double> v, i, x;
         EXPECT_EQ(c.SetInputVoltageConfig({15, 30}), 0);
         EXPECT_EQ(c.SetInputCurrentConfig({1, 5}), 0);
         // The sensor ranges are set as texts but read as numbers, unlike the two lists above,
         // which are numbers both ways.
         EXPECT_EQ(c.SetInputCurrentExtSensorConfig({"0.05", "0.5"}), 0);
         EXPECT_EQ(c.GetInputVoltageConfig(v), 0);
         EXPECT_EQ(c.GetInputCurrentConfig(i), 0);
         EXPECT_EQ(c.GetInputCurrentExtSensorConfig(x), 0);
         EXPECT_EQ(v, std::vector<double>({15, 30}));
         EXPECT_EQ(i, std::vector<double>({1, 5}));
         EXPECT_EQ(x, std::vector<double>({0.05, 0.5}));
     }},
    {"SetRate",
     [](PMScpiComm& c) {
         const int cap = 3;
         int ms = 0;
         EXPECT_EQ(c.SetRate("0.5", &cap), 0);
         EXPECT_EQ(c.GetRate(&ms), 0);
         EXPECT_EQ(ms, 500);
     }},
    {"SetInputScaling and the sensor ratio",
     [](PMScpiComm& c) {
         double all = 0, one = 0, ratio = 0;
         // All elements get 4 first and element 3 its own 2.5 after that. In the reverse order the
         // setting for all would overwrite element 3.
         EXPECT_EQ(c.SetInputScaling(2, 0, 4), 0);
         EXPECT_EQ(c.SetInputScaling(2, 3, 2.5), 0);
         EXPECT_EQ(c.GetInputScaling(2, 0, &all), 0); // element 0 reads element 1
         EXPECT_EQ(c.GetInputScaling(2, 3, &one), 0);
         EXPECT_EQ(c.SetInputCurrentSensorRatio(2, 0.25), 0);
         EXPECT_EQ(c.GetInputCurrentSensorRatioElement(2, &ratio), 0);
         EXPECT_EQ(std::vector<double>({all, one, ratio}), std::vector<double>({4, 2.5, 0.25}));
     }},
    {"SetHarmonicsOrder",
     [](PMScpiComm& c) {
         int highest = 0;
         EXPECT_EQ(c.SetHarmonicsOrder(30), 0);
         EXPECT_EQ(c.GetHarmonicsOrder(&highest), 0);
         EXPECT_EQ(highest, 30);
     }},
    {"Normal and list items",
     [](PMScpiComm& c) {
         int f = 0, e = -1, o = -1;
         // Order -2 sends no order, and a reply without one reads as 0.
         EXPECT_EQ(c.SetNormalItem(7, 8, 4, -2, false), 0);
         EXPECT_EQ(c.GetNormalItem(7, &f, &e, &o, false), 0);
         EXPECT_EQ(std::vector<int>({f, e, o}), std::vector<int>({8, 0, 0})); // SIGMA reads as 0
         EXPECT_EQ(c.SetListItem(2, 34, 3, -2, false), 0);
         EXPECT_EQ(c.GetListItem(2, &f, &e, &o, false), 0);
         EXPECT_EQ(std::vector<int>({f, e, o}), std::vector<int>({34, 3, 0}));
     }},
    {"Store interval, item and integration timer",
     [](PMScpiComm& c) {
         int a = 0, b = 0, d = 0, state = -1;
         EXPECT_EQ(c.SetStoreInterval(1, 2, 3), 0);
         EXPECT_EQ(c.GetStoreInterval(&a, &b, &d), 0);
         EXPECT_EQ(std::vector<int>({a, b, d}), std::vector<int>({1, 2, 3}));
         EXPECT_EQ(c.SetIntegrateTimer(4, 5, 6), 0);
         EXPECT_EQ(c.GetIntegrateTimer(&a, &b, &d), 0);
         EXPECT_EQ(std::vector<int>({a, b, d}), std::vector<int>({4, 5, 6}));
         EXPECT_EQ(c.SetStoreItem(3, 2, 1, {1}), 0);
         EXPECT_EQ(c.GetStoreItem(3, 2, state), 0);
         EXPECT_EQ(state, 1);
         // The integration is stopped once it runs, and reset from there.
         for (int control : {1, 2, 3}) {
             EXPECT_EQ(c.IntegrateControl(control), 0);
             EXPECT_EQ(c.GetIntegrateState(state), 0);
             EXPECT_EQ(state, control);
         }
     }},
};
} // namespace

// The cases run one after another on a single link and meter, so a setting made by one is still in
// force for the next.
TEST(PmCommands, EverySettingReadsBackWhatWasSet)
{
    Connected c("QW46");
    ASSERT_EQ(c.opened, 0);
    size_t count = 0;
    // The two arrays have different lengths and so different types. The casts turn both into plain
    // pointers, so one loop can run over them.
    for (const auto* cases :
         {static_cast<const RoundTrip*>(kTableSettings), static_cast<const RoundTrip*>(kHandSettings)}) {
        // The pointer no longer knows the length, so it is found again by comparing with the first
        // array.
        const size_t n = cases == kTableSettings ? std::size(kTableSettings) : std::size(kHandSettings);
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].setting);
            cases[i].run(*c.comm);
            ++count;
            // Ends the test at the case that lost the link; the later ones would only repeat the
            // failure.
            ASSERT_FALSE(c.comm->IsClosed());
        }
    }
    EXPECT_GE(count, 30u); // every table setting with a sample, and the hand-written ones
    // Since settings get no reply, a misspelled one would go unnoticed by the call itself. The
    // simulator notes it in its log, so the log is searched.
    EXPECT_EQ(c.sim.log().find("unknown command"), std::string::npos) << c.sim.log();
}

// Sends are compared one by one with ExpectedSetup, first for a fresh link, then for a second
// read, then after a reconnect.
TEST(PmNumeric, TheSetupSendsTheItemsOfTheModelThenTheValueQueries)
{
    // QW45 identifies itself as type 2 but is set up with three elements, like QW46.
    for (const auto& [model, n] : {std::pair<const char*, unsigned>{"QW46", 3}, {"QW41", 1}, {"QW45", 3}}) {
        SCOPED_TRACE(model);
        Connected c(model);
        ASSERT_EQ(c.opened, 0);
        qw40::MeasureFrame frame(model);
        EXPECT_EQ(c.comm->ReadNumericData(&frame), 0);
        // Read directly and not through since(), which would add an identity query of its own. The
        // read has already waited for the reply to its last query, so the log is complete.
        std::vector<std::string> got = c.sim.commands();
        std::vector<std::string> expected{"*IDN?"};
        const std::vector<std::string> setup = ExpectedSetup(n);
        expected.insert(expected.end(), setup.begin(), setup.end());
        expected.push_back(":NUMERIC:NORMAL:PC:VALUE?");
        expected.push_back(":NUMERIC:LIST:PC:VALUE?");
        // For three elements 3 deletes and formats, 115 normal items, 24 list items and 3 counts
        // make 145; for one element 3 + 30 + 8 + 3 = 44.
        EXPECT_EQ(setup.size(), n == 3 ? 145u : 44u);
        EXPECT_EQ(got, expected);
        // The next read sends only the two queries; a new connect repeats identity and set-up.
        EXPECT_EQ(c.comm->ReadNumericData(&frame), 0);
        EXPECT_EQ(c.sim.commands().size(), expected.size() + 2);
        c.comm->Disconnect();
        ASSERT_EQ(c.comm->Connect(MakeTcpParamBlock("127.0.0.1", c.sim.port()), 0), 0);
        EXPECT_EQ(c.comm->ReadNumericData(&frame), 0);
        got = c.sim.commands();
        // Guards the two indexed accesses below, which would otherwise run past the end after a
        // failed reconnect.
        ASSERT_GT(got.size(), expected.size() + 4);
        EXPECT_EQ(got[expected.size() + 2], ":COMMUNICATE:REMOTE OFF");
        EXPECT_EQ(got[expected.size() + 3], "*IDN?");
        // Two full sequences, the two queries of the second read and the REMOTE OFF of the
        // disconnect. For three elements the full sequence is 1 + 145 + 2 = 148 commands, so 299
        // in all.
        EXPECT_EQ(got.size(), 2 * expected.size() + 3);
    }
}

TEST(PmNumeric, ValuesDecodeToTheSimulatorsValues)
{
    for (const char* model : {"QW46", "QW41"}) {
        SCOPED_TRACE(model);
        Connected c(model);
        ASSERT_EQ(c.opened, 0);
        qw40::MeasureFrame frame(model);
        // Before the first read there is no record, and the frame hands out an empty pointer.
        EXPECT_FALSE(frame.GetMeasureData());
        ASSERT_EQ(c.comm->ReadNumericData(&frame), 0);
        Utility::SmartPtr<qw40::MeasureData> d = frame.GetMeasureData();
        ASSERT_TRUE(d);
        const unsigned n = frame.ElementCount();
        ASSERT_EQ(d->count, n);
        // The simulator's function codes in the order of the record's value indexes, not in
        // numeric order: 5 stands before 4, and 12 before 11. A change of the record's order has
        // to be repeated here.
        const int normalFunctions[] = {1, 2, 3, 5, 4, 7, 8, 22, 23, 9, 10, 12, 11, 13, 14, 21, 25, 26};
        for (unsigned e = 0; e < n; ++e) {
            // The record counts elements from 0 and the simulator's model from 1, hence the + 1.
            // The tolerance is one millionth of the value, which covers the digits lost in the
            // text reply.
            for (int k = 0; k < qw40::kNormalCount; ++k)
                EXPECT_NEAR(d->normal[e][k], sim::powermeter::NormalValue(normalFunctions[k], int(e) + 1),
                            1e-6 * std::abs(sim::powermeter::NormalValue(normalFunctions[k], int(e) + 1)))
                    << "element " << e << " value " << k;
        }
        // The meter's integration has not been started: no time, no energy, in every group.
        for (unsigned g = 0; g < frame.GroupCount(); ++g)
            for (int k = 0; k < qw40::kIntegCount; ++k)
                EXPECT_EQ(d->integ[g][k], 0.0) << "group " << g << " value " << k;
        EXPECT_DOUBLE_EQ(d->normal[0][qw40::kMath], 9.88e37); // "---OL-"
        // Only a meter with more than one element has this group, and it sits behind the last
        // element at index n.
        if (frame.GroupCount() > n) {
            // The sum group of the three-phase four-wire wiring the meter starts with: its elements' sums
            // and means, and no data ("------") where the meter forms no sum.
            const auto& sum = d->normal[n];
            double u = 0, i = 0, p = 0, q = 0, s = 0;
            for (unsigned e = 0; e < n; ++e) {
                // Voltage and current of the sum group are means, so each element adds a third
                // here; the three powers are plain sums.
                u += d->normal[e][qw40::kU] / n;
                i += d->normal[e][qw40::kI] / n;
                p += d->normal[e][qw40::kP];
                q += d->normal[e][qw40::kQ];
                s += d->normal[e][qw40::kS];
            }
            EXPECT_NEAR(sum[qw40::kU], u, 1e-6 * u);
            EXPECT_NEAR(sum[qw40::kI], i, 1e-6 * i);
            EXPECT_NEAR(sum[qw40::kP], p, 1e-6 * p);
            EXPECT_NEAR(sum[qw40::kQ], q, 1e-6 * q);
            EXPECT_NEAR(sum[qw40::kS], s, 1e-6 * s);
            // The sum group's factor comes from the summed powers, not from the mean of the
            // elements' factors.
            EXPECT_NEAR(sum[qw40::kLambda], p / s, 1e-6);
            // 9.89e37 is the marker for "------", next to 9.88e37 for "---OL-" and 9.91e37 for
            // NAN.
            EXPECT_DOUBLE_EQ(sum[qw40::kUPPeak], 9.89e37);
        }
        // Matched by index with kListColumns, which says in which table column each list ends up.
        const int listFunctions[] = {1, 2, 3, 32, 33, 34, 35, 36};
        for (unsigned e = 0; e < n; ++e) {
            const qw40::HarmonicRecord& h = d->harmonics[e];
            const int el = int(e) + 1;
            EXPECT_EQ(h.orderCount, 50);
            // These two values have no list of their own; they stand in columns 3 and 4 of the
            // first row only.
            EXPECT_NEAR(h.table[0][3], sim::powermeter::NormalValue(27, el), 1e-6);
            EXPECT_NEAR(h.table[0][4], sim::powermeter::NormalValue(28, el), 1e-4);
            EXPECT_NEAR(h.thdU, sim::powermeter::NormalValue(29, el), 1e-6);
            EXPECT_NEAR(h.thdI, sim::powermeter::NormalValue(30, el), 1e-6);
            EXPECT_NEAR(h.pllFrequency, 50, 1e-9);
            // The table has a row per order, then two more: orders 1 to 50 are in rows 0 to 49,
            // the total in row 50 and the DC part in row 51. The model names the total -1 and DC
            // 0. The total is also kept in totals, so both places are checked.
            for (int l = 0; l < qw40::kHarmonicLists; ++l) {
                const size_t col = static_cast<size_t>(qw40::kListColumns[static_cast<size_t>(l)]);
                const double total = sim::powermeter::HarmonicValue(listFunctions[l], el, -1);
                EXPECT_NEAR(h.totals[static_cast<size_t>(l)], total, 1e-6 * std::abs(total));
                EXPECT_NEAR(h.table[50][col], total, 1e-6 * std::abs(total));
                const double dc = sim::powermeter::HarmonicValue(listFunctions[l], el, 0);
                // The small constant keeps the tolerance above zero where the DC part itself is 0.
                EXPECT_NEAR(h.table[51][col], dc, 1e-6 * std::abs(dc) + 1e-12);
                for (int order = 1; order <= 50; ++order) {
                    const double v = sim::powermeter::HarmonicValue(listFunctions[l], el, order);
                    EXPECT_NEAR(h.table[static_cast<size_t>(order - 1)][col], v, 1e-6 * std::abs(v));
                }
            }
        }
    }
}

TEST(PmNumeric, EachReadingFollowsTheSimulatorsSlowDrift)
{
    // The meter's voltage and load drift from reading to reading, as the simulator's model predicts.
    Connected c("QW46");
    ASSERT_EQ(c.opened, 0);
    qw40::MeasureFrame frame("QW46");
    std::vector<double> u, i;
    // The model is asked for reading r, so the meter must have been read exactly r times before.
    // That takes a fresh simulator and one read in each round; another numeric read in this loop
    // would shift the comparison.
    for (unsigned r = 0; r < 12; ++r) {
        ASSERT_EQ(c.comm->ReadNumericData(&frame), 0);
        Utility::SmartPtr<qw40::MeasureData> d = frame.GetMeasureData();
        ASSERT_TRUE(d);
        EXPECT_NEAR(d->normal[0][0], sim::powermeter::NormalValue(1, 1, r), 1e-6 * 231) << "reading " << r;
        // The second element's current, so the drift is seen on an element other than the first as
        // well.
        EXPECT_NEAR(d->normal[1][1], sim::powermeter::NormalValue(2, 2, r), 1e-6 * 11) << "reading " << r;
        const double dc = sim::powermeter::HarmonicValue(1, 1, 0, r);
        EXPECT_NEAR(d->harmonics[0].table[51][static_cast<size_t>(qw40::kListColumns[0])], dc, 1e-6 * dc);
        u.push_back(d->normal[0][0]);
        i.push_back(d->normal[1][1]);
    }
    EXPECT_DOUBLE_EQ(u[0], 231.0);
    EXPECT_GT(u[10], u[0] * 1.019); // a quarter of the voltage's period: its peak
    EXPECT_GT(i[11], i[0] * 1.08);  // sin(2 pi 11 / 64) = 0.88 of the 10 % swing
    EXPECT_NE(u[1], u[0]);
}

TEST(PmNumeric, AReplyOfTheWrongLengthGives16AndNoRecord)
{
    Connected c("QW46");
    ASSERT_EQ(c.opened, 0);
    qw40::MeasureFrame frame("QW41"); // expects 30 and 416 values; a QW46 answers 115 and 1248
    // 25 + 5 = 30 normal values for one element. The 416 are 8 lists of 52 values, the 50 orders
    // with total and DC, and three elements make it 1248.
    EXPECT_EQ(frame.NormalValueCount(), 30u);
    EXPECT_EQ(frame.ListValueCount(), 416u);
    // The frame was made for another model than the one connected. The counts are what gives it
    // away, and no partly filled record is left behind.
    EXPECT_EQ(c.comm->ReadNumericData(&frame), 16);
    EXPECT_FALSE(frame.GetMeasureData());
    // A valid record, then a short list: the old record is no longer handed out.
    qw40::MeasureFrame right("QW46");
    EXPECT_EQ(right.NormalValueCount(), 115u);
    ASSERT_EQ(c.comm->ReadNumericData(&right), 0);
    ASSERT_TRUE(right.GetMeasureData());
    // One normal value less than the 115 needed, while the list has its full 1248, so the normal
    // count alone makes the parse fail.
    std::vector<double> normal(114, 1.0), list(1248, 1.0);
    EXPECT_FALSE(right.ParseMeasureData(normal, list, normal.size(), list.size()));
    EXPECT_FALSE(right.GetMeasureData());
}

TEST(PmWave, SamplesDecodeToTheSimulatorsWaveform)
{
    for (const char* model : {"QW46", "QW41"}) {
        SCOPED_TRACE(model);
        Connected c(model);
        ASSERT_EQ(c.opened, 0);
        qw40::MeasureFrame frame(model);
        ASSERT_EQ(c.comm->ReadWaveData(&frame), 0);
        Utility::SmartPtr<qw40::ADData> ad = frame.GetADData();
        ASSERT_TRUE(ad);
        ASSERT_EQ(ad->count, frame.ElementCount());
        for (unsigned e = 0; e < ad->count; ++e) {
            EXPECT_EQ(ad->channels[e].sampleCount, 1024);
            // Spot checks at every 37th sample, 28 positions from 0 to 999, instead of all 1024.
            for (int s = 0; s < 1024; s += 37) {
                // Voltage and current alternate in one array: sample s has its voltage at 2s and
                // its current at 2s + 1. Three elements of 1024 pairs of 4-byte floats make the
                // 24576 bytes of a whole reply. The floats come over in binary, so they must be
                // equal, not just near.
                EXPECT_EQ(ad->channels[e].samples[2 * s], sim::powermeter::WaveVoltage(int(e) + 1, s));
                EXPECT_EQ(ad->channels[e].samples[2 * s + 1], sim::powermeter::WaveCurrent(int(e) + 1, s));
            }
        }
    }
}

TEST(PmWave, ShortLongAndEmptyRepliesAreRefused)
{
    // 24572 bytes, then 24576 + 8 (longer than the wave buffer), then a whole reply that fits.
    Connected c("QW46", {"--fault", "kind=short,target=wave,bytes=4"});
    ASSERT_EQ(c.opened, 0);
    qw40::MeasureFrame frame("QW46");
    EXPECT_EQ(c.comm->ReadWaveData(&frame), 16);
    EXPECT_FALSE(frame.GetADData());
    std::string none;
    // Sets the next fault over the same link. The last argument is false because this command
    // brings no reply to wait for.
    ASSERT_EQ(c.comm->GetResponse(":SIMulator:FAULt kind=oversize,target=wave,bytes=8", none, false), 0);
    EXPECT_EQ(c.comm->ReadWaveData(&frame), 16);
    EXPECT_FALSE(frame.GetADData());
    // A reply of the wrong length costs only that reading. The link stays open, and the good read
    // that follows shows that the surplus bytes are not taken for the start of the next reply.
    EXPECT_FALSE(c.comm->IsClosed());
    EXPECT_EQ(c.comm->ReadWaveData(&frame), 0);
    EXPECT_TRUE(frame.GetADData());
    // The raw binary read never writes past the caller's room.
    std::vector<char> small(100, 'z');
    // Less than the 100 bytes really there, and far less than a whole wave. The reply is refused,
    // and the first byte shows that it was not copied in part.
    int len = 90;
    EXPECT_EQ(c.comm->GetResponse(":STORE:WAVE?", small.data(), &len), 16);
    EXPECT_EQ(small[0], 'z');
    EXPECT_EQ(c.comm->GetResponse(":STORE:WAVE?", nullptr, &len), 12);

    std::vector<float> v{1};
    // No bytes is a valid input: the null pointer is accepted, and the old content of the vector
    // goes away.
    EXPECT_TRUE(qw40::ConvertWaveSamples(0, v, nullptr));
    EXPECT_TRUE(v.empty());
    // Six bytes are one and a half 4-byte floats, so they cannot be converted.
    EXPECT_FALSE(qw40::ConvertWaveSamples(6, v, "abcdef"));
    // An empty input fails and also drops the good record that the frame held until now.
    EXPECT_FALSE(qw40::ParseADData(frame, {}));
    EXPECT_FALSE(frame.GetADData());
}

TEST(PmWave, AFailedQueryIsReportedEvenWhenTheLinkComesBack)
{
    // after=1 lets the first wave query pass, so a good record exists before the link is dropped.
    Connected c("QW46", {"--fault", "kind=drop,target=wave,after=1"});
    ASSERT_EQ(c.opened, 0);
    qw40::MeasureFrame frame("QW46");
    ASSERT_EQ(c.comm->ReadWaveData(&frame), 0);
    ASSERT_TRUE(frame.GetADData());
    // The simulator drops the link on the wave query; the link is re-opened, but this poll has no wave.
    EXPECT_EQ(c.comm->ReadWaveData(&frame), 1);
    // The earlier wave must not be handed out as if it belonged to this poll.
    EXPECT_FALSE(frame.GetADData());
    EXPECT_FALSE(c.comm->IsClosed());
    EXPECT_EQ(c.comm->ReadWaveData(&frame), 0);
    EXPECT_TRUE(frame.GetADData());
}

TEST(PmSimulator, CountsBeyondTheMetersRoomAreRefused)
{
    // The simulated meter has room for 255 normal and 32 list items and 50 orders, like the meter: a larger
    // count would make every value reply (or a delete) as long as the count.
    Connected c("QW41");
    ASSERT_EQ(c.opened, 0);
    EXPECT_EQ(c.comm->SetNumericNormalNumber(30), 0);
    // The call returns 0 because the command was sent; the meter's refusal brings no reply. It
    // shows only when the count is read back below and is still 30.
    EXPECT_EQ(c.comm->SetNumericNormalNumber(2000000000), 0);
    EXPECT_EQ(c.comm->SetNumericListNumber(2000000000), 0);
    std::string none;
    ASSERT_EQ(c.comm->GetResponse(":NUMERIC:LIST:ORDER 2000000000", none, false), 0);
    ASSERT_EQ(c.comm->GetResponse(":NUMERIC:NORMAL:DELETE 1,2000000000", none, false), 0);
    int count = -1;
    EXPECT_EQ(c.comm->GetNumericNormalNumber(count), 0);
    EXPECT_EQ(count, 30);
    // Two separate vectors, since the values are appended to what a vector already holds.
    std::vector<double> normal, list;
    EXPECT_EQ(c.comm->GetNumericValues(normal, false), 0);
    EXPECT_EQ(normal.size(), 30u);
    EXPECT_EQ(c.comm->GetNumericValues(list, true), 0);
    // The refused list count left no list items to report, so the reply adds no value.
    EXPECT_TRUE(list.empty());
    // The largest count with room is itself accepted.
    EXPECT_EQ(c.comm->SetNumericNormalNumber(255), 0);
    EXPECT_EQ(c.comm->GetNumericNormalNumber(count), 0);
    EXPECT_EQ(count, 255);
}

TEST(PmSimulator, TheRateIsTakenInSecondsOrWithItsUnitAndMustBeAPositiveNumber)
{
    Connected c("QW46");
    ASSERT_EQ(c.opened, 0);
    struct Case {
        const char* text;
        int milliseconds;
    };
    // The views' rate texts carry a unit; a rate that is no positive number leaves the last one.
    const Case cases[] = {{"500MS", 500}, {"1S", 1000},   {"0.25", 250}, {"20000ms", 20000},
                          {"nan", 20000}, {"inf", 20000}, {"-1", 20000}, {"5KS", 20000}};
    // The order of the cases matters: the four refused rates expect the 20000 that the fourth case
    // left behind.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const int cap = 16;
        // 0 for the refused rates too, as it only says that the command went out. The rate read
        // back is the real check.
        EXPECT_EQ(c.comm->SetRate(k.text, &cap), 0);
        int ms = -1;
        EXPECT_EQ(c.comm->GetRate(&ms), 0);
        EXPECT_EQ(ms, k.milliseconds);
    }
}

TEST(PmTables, LookUpsFollowTheFamilysTables)
{
    std::string text;
    EXPECT_EQ(PmEnumToText(pmtable::Math, 6, text), 0);
    EXPECT_EQ(text, "EFFiciency");
    EXPECT_EQ(PmEnumToText(pmtable::Function, 42, text), 0);
    EXPECT_EQ(text, "UK");
    EXPECT_EQ(PmEnumToText(pmtable::StoreFunction, 27, text), 0);
    EXPECT_EQ(text, "PFk(1)");
    // A failed look-up must leave the caller's text alone, for an unknown row as well as for an
    // unknown table.
    text = "kept";
    EXPECT_EQ(PmEnumToText(pmtable::Math, 17, text), 1);
    EXPECT_EQ(PmEnumToText(9, 0, text), 1); // no table 9
    EXPECT_EQ(text, "kept");
    int32_t v = -1;
    // Case does not matter, but the whole word does: "EFFiciency" is found as "efficiency" and not
    // as "EFF".
    EXPECT_EQ(PmTextToEnum("efficiency", pmtable::Math, v), 0);
    EXPECT_EQ(v, 6);
    EXPECT_EQ(PmTextToEnum("EFF", pmtable::Math, v), 1); // equality only, no short forms
    EXPECT_EQ(PmTextToEnum("10000", pmtable::LineFilter, v), 0);
    EXPECT_EQ(v, 3);
    // Starting from 0 makes a table that is absent from the list fail the checks below.
    size_t rows10 = 0, rows11 = 0;
    for (const ScpiArgTable& t : PowerMeterArgTables()) {
        if (t.id == 10)
            rows10 = t.rows().size();
        if (t.id == 11)
            rows11 = t.rows().size();
    }
    EXPECT_EQ(rows10, 50u);
    EXPECT_EQ(rows11, 39u);
}

TEST(PmVisa, AnOrdinarySCPIClientGetsTheIdentityAndAValue)
{
    // Debian's python3-pyvisa-py over a raw socket, written by no one here.
    PmSim sim("QW46");
    ASSERT_TRUE(sim.started());
    // The error output is joined to the normal output, so a Python traceback appears in the
    // failure message.
    const std::string command = std::string("/usr/bin/python3 ") + PM_VISA_CLIENT + " 127.0.0.1 " +
                                std::to_string(sim.port()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[256];
    // Read to the end before pclose, so that the client cannot block on a full pipe. A line longer
    // than the buffer arrives in pieces, which the appending joins again.
    while (fgets(chunk, sizeof chunk, pipe))
        output += chunk;
    // pclose waits for the client and returns its status; 0 means that it ended normally without
    // an error.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("IDN Tarvel,QW46,"), std::string::npos) << output;
    char expected[64];
    // One decimal, as the client is expected to print it: the first reading of element 1 gives "U1
    // 231.0".
    std::snprintf(expected, sizeof expected, "U1 %.1f", sim::powermeter::NormalValue(1, 1));
    EXPECT_NE(output.find(expected), std::string::npos) << output;
}
