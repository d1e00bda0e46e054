// The seven-step read and apply against a QW750 played by the simulator: an export taken back after the
// instrument was changed from outside restores it, on seven and on four elements, and a refused command
// ends the apply at its step with nothing sent after it.
#include "tools/Settlekeeper/core/ConfigSteps.h"
#include "tools/Settlekeeper/core/Progress.h"

#include "app/device/Qw750Device.h"
#include "app/device/tests/TestHost.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/SimProcess.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

using namespace std::chrono_literals;
using settlekeeper::OneKeyCfgRecord;

namespace {

namespace wm = compat::winmsg;

// A raw client, as a person at a terminal: commands end with ';', replies with a line feed.
class Raw {
public:
    // Connects to the loopback address only. When the connection fails the object still exists
    // with m_fd at -1, so the first Tell fails its assertion and Ask returns an empty line.
    explicit Raw(std::uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A receive that gets nothing for five seconds ends with an error, so Ask gives up on a
        // query that has no reply instead of blocking the test.
        timeval t{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(m_fd);
            // The destructor closes any descriptor that is not negative, so without this reset the
            // one just closed would be closed a second time.
            m_fd = -1;
        }
    }
    ~Raw()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void Tell(const std::string& command)
    {
        const std::string text = command + ";";
        // MSG_NOSIGNAL makes a send to a closed peer return an error, which fails the test, where
        // a SIGPIPE would end the whole process. The assertion leaves only Tell, so the caller
        // carries on after a failure.
        ASSERT_EQ(::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
    }
    std::string Ask(const std::string& query)
    {
        Tell(query);
        std::string line;
        char c = 0;
        // Reading one byte at a time takes nothing beyond the line feed, so the next Ask starts
        // cleanly at its own reply. A timeout or a closed connection also ends the loop, and the
        // caller then gets whatever part of the line had arrived.
        while (::recv(m_fd, &c, 1, 0) == 1 && c != '\n')
            line += c;
        return line;
    }

private:
    int m_fd = -1;
};

// Records the lines the steps report.
struct Lines final : settlekeeper::IProgress {
    void Show() override {}
    void Hide() override { hidden = true; }
    void SetOverallText(const std::wstring& text) override { overall.push_back(text); }
    void SetOverallPercent(int) override {}
    void SetStepText(const std::wstring&) override {}
    void SetStepPercent(int) override {}
    std::vector<std::wstring> overall;
    bool hidden = false;
};

// One simulated instrument with the device that talks to it. Member order matters: members are
// destroyed in reverse, so the device goes first, while the info, the simulator, the host and the
// window it was used with still exist.
struct Bench {
    explicit Bench(std::vector<std::string> args) : sim(std::move(args))
    {
        info.name = L"qw750";
        info.model = L"QW750";
        info.ethernet.SetHost("127.0.0.1");
        // The port is known only once the simulator runs. Port 1 merely fills the field otherwise;
        // the tests assert started() before they create the device.
        info.ethernet.port = sim.started() ? sim.port() : 1;
        info.host = &host;
        // Message boxes are answered with OK at once, as nobody is there to press a button; their
        // texts are looked at afterwards through Boxes.
        user.AnswerWith([](const wm::Question&) { return wm::IDOK; });
    }
    // The context holds plain pointers to the caller's record and lines and to this bench's
    // device, so all of them must outlive it. Lines may be null when a test does not look at the
    // progress.
    settlekeeper::StepContext Context(OneKeyCfgRecord& record, Lines* lines)
    {
        return {
            &device,
            static_cast<device::IDevController*>(sdk::QueryAs<::IDevController>(&device, IID_DEV_CONTROLLER)),
            &record, lines, nullptr};
    }
    std::vector<std::wstring> Boxes() const
    {
        std::vector<std::wstring> out;
        for (const wm::Question& q : user.Questions())
            out.push_back(q.text);
        return out;
    }

    wm::HeadlessUser user;
    devtest::MainWindow window;
    devtest::TestHost host;
    support::SimProcess sim;
    DeviceCreateInfo info;
    device::Qw750Device device;
};

// Settings a person changes on the instrument, and the simulator's own queries for them.
const std::map<std::string, std::string> kQueries = {
    {":RATE", ":RATE?"},
    {":INPut:SCALing:PT:ELEMent2", ":INPut:SCALing:PT:ELEMent2?"},
    {":INPut:VOLTage:RANGe:ELEMent1", ":INPut:VOLTage:RANGe:ELEMent1?"},
    {":INPut:CURRent:RANGe:DIRect:ELEMent3", ":INPut:CURRent:RANGe:DIRect:ELEMent3?"},
    {":INPut:FILTer:VOLTage:LINE:ELEMent1", ":INPut:FILTer:VOLTage:LINE:ELEMent1?"},
    {":INPut:FILTer:CURRent:LINE:ELEMent2", ":INPut:FILTer:CURRent:LINE:ELEMent2?"},
    {":HARMonics:CONFigure:ELEMent2", ":HARMonics:CONFigure:ELEMent2?"},
    {":HARMonics:NORMal:ORDer", ":HARMonics:NORMal:ORDer?"},
    {":INPut:SYNChronize:ELEMent4", ":INPut:SYNChronize:ELEMent4?"},
    {":INPut:INDependent", ":INPut:INDependent?"},
    {":INPut:CURRent:RANGe:EXTSensor:ELEMent3", ":INPut:CURRent:RANGe:EXTSensor:ELEMent3?"},
    {":INPut:SCALing:STATe:VOLTage:ELEMent4", ":INPut:SCALing:STATe:VOLTage:ELEMent4?"},
    {":INPut:CURRent:CONFig:ELEMent1", ":INPut:CURRent:CONFig:ELEMent1?"},
    {":INPut:VOLTage:CONFig:ELEMent2", ":INPut:VOLTage:CONFig:ELEMent2?"},
};

// Takes a snapshot over a connection of its own, closed on return. Replies are kept as the raw
// text the simulator sends, keyed by setting, so two snapshots compare equal only if each reply is
// the same, whatever the tool's own parsing makes of it.
std::map<std::string, std::string> Answers(std::uint16_t port)
{
    Raw raw(port);
    std::map<std::string, std::string> out;
    for (const auto& [setting, query] : kQueries)
        out[setting] = raw.Ask(query);
    return out;
}

} // namespace

TEST(SettlekeeperSteps, AnExportTakenBackRestoresTheInstrumentOnSevenAndOnFourElements)
{
    Watchdog watchdog(200s, "settlekeeper steps");
    for (const char* elements : {"7", "4"}) {
        SCOPED_TRACE(std::string("elements ") + elements);
        Bench b({"--model", "QW750", "--elements", elements});
        ASSERT_TRUE(b.sim.started());
        {
            // The order of these commands counts. Element 3 gets 2A on its direct input, is
            // switched to the external sensor for 500mV, then switched back, so both ranges hold a
            // known value and the direct one is in use when the read starts.
            Raw raw(b.sim.port());
            for (const char* command :
                 {":RATE 200ms", ":INPut:SCALing:PT:ELEMent2 2.5", ":INPut:VOLTage:RANGe:ELEMent1 15V",
                  ":INPut:CURRent:RANGe:ELEMent3 2A", ":INPut:FILTer:VOLTage:LINE:ELEMent1 2500Hz",
                  ":INPut:FILTer:CURRent:LINE:ELEMent2 1MHz", ":HARMonics:CONFigure:ELEMent2 2",
                  ":HARMonics:NORMal:ORDer 1,40", ":INPut:SYNChronize:ELEMent4 I2", ":INPut:INDependent ON",
                  ":INPut:CURRent:EXTSensor:ELEMent3 ON", ":INPut:CURRent:RANGe:ELEMent3 500mV",
                  ":INPut:CURRent:EXTSensor:ELEMent3 OFF", ":INPut:SCALing:STATe:ALL ON",
                  ":INPut:CURRent:CONFig:ELEMent1 1A,5A,50A"})
                raw.Tell(command);
        }
        // Taken before the tool's device connects, so it shows the instrument as set by hand; the
        // last comparison of the round is made against it.
        const auto exported = Answers(b.sim.port());

        ASSERT_TRUE(b.device.Create(&b.info));
        ASSERT_TRUE(b.device.Connect(L"终端配置"));
        // The read fills this record and the apply further down takes the same object, so no file
        // is written or parsed in between.
        OneKeyCfgRecord record;
        Lines lines;
        auto context = b.Context(record, &lines);
        ASSERT_EQ(settlekeeper::ReadConfigFromDevice(context), 1)
            << ::testing::PrintToString(b.Boxes().size());
        EXPECT_EQ(lines.overall.size(), 8u);
        EXPECT_TRUE(lines.hidden);
        EXPECT_EQ(record.updateRate, 200);
        // Record arrays count from 0 and the instrument's elements from 1, so index 1 is ELEMent2,
        // which was set to 2.5.
        EXPECT_DOUBLE_EQ(record.PTValue[1], 2.5);
        EXPECT_FLOAT_EQ(record.VRange[0], 15);
        EXPECT_FLOAT_EQ(record.CRange[2], 2);
        EXPECT_EQ(record.harmGroup[1], 2);
        EXPECT_EQ(record.maxOrder, 40);
        EXPECT_EQ(record.wiringIndependent, 1);
        EXPECT_EQ(record.scalSwitchState, 1);      // every element's PT and CT switches on
        EXPECT_FLOAT_EQ(record.ExtRange[2], 0.5f); // the range not in use too
        EXPECT_EQ(record.CRangeCfg[0], (std::vector<float>{1, 5, 50}));
        EXPECT_EQ(record.VRangeCfg[1].size(), 12u); // all the ranges of the element
        EXPECT_EQ(record.VLineFilter[0], -1);       // the typed frequency, no code of the line filter list
        EXPECT_DOUBLE_EQ(record.VDigitalFilter[0], 2500);
        EXPECT_EQ(record.elementInstalled[3], 1);
        // Index 6 is element 7: the first character of "7" gives 1 here, that of "4" gives 0.
        // Element 4, checked above, is there in both rounds.
        EXPECT_EQ(record.elementInstalled[6], elements[0] == '7' ? 1 : 0);
        b.device.Disconnect(L"终端配置");

        {
            Raw raw(b.sim.port());
            for (const char* command :
                 {":RATE 1s", ":INPut:SCALing:PT:ELEMent2 7", ":INPut:VOLTage:RANGe:ELEMent1 600V",
                  ":INPut:CURRent:RANGe:ELEMent3 5A", ":INPut:FILTer:VOLTage:LINE:ELEMent1 OFF",
                  ":INPut:FILTer:CURRent:LINE:ELEMent2 OFF", ":HARMonics:CONFigure:ELEMent2 1",
                  ":HARMonics:NORMal:ORDer 0,100", ":INPut:SYNChronize:ELEMent4 U1", ":INPut:INDependent OFF",
                  ":INPut:CURRent:EXTSensor:ELEMent3 ON", ":INPut:CURRent:RANGe:ELEMent3 10V",
                  ":INPut:CURRent:EXTSensor:ELEMent3 OFF", ":INPut:SCALing:STATe:ALL OFF",
                  ":INPut:CURRent:CONFig:ELEMent1 ALL", ":INPut:VOLTage:CONFig:ELEMent2 15V"})
                raw.Tell(command);
        }
        // Without a real change in between, an apply that did nothing would pass the final
        // comparison. One differing reply is enough to get past this line.
        ASSERT_NE(Answers(b.sim.port()), exported);

        ASSERT_TRUE(b.device.Connect(L"终端配置"));
        // A fresh recorder, so that the count below holds the apply's lines alone and not those of
        // the read.
        Lines applied;
        auto apply = b.Context(record, &applied);
        EXPECT_EQ(settlekeeper::ApplyConfigToDevice(apply), 1) << ::testing::PrintToString(b.Boxes().size());
        EXPECT_EQ(applied.overall.size(), 8u);
        b.device.Disconnect(L"终端配置");
        // This includes element 3's external sensor range, moved from 500mV to 10V while the
        // direct input was in use again, so the apply has to restore a range that is not active.
        EXPECT_EQ(Answers(b.sim.port()), exported);
        EXPECT_TRUE(b.Boxes().empty());
        EXPECT_TRUE(b.device.Close(true));
    }
}

TEST(SettlekeeperSteps, ARefusedCommandEndsTheApplyAtItsStepWithNothingSentAfter)
{
    // One fault with its expected outcome. The step is the number LastFailedStep reports, the
    // message is the full text of the only box, and notAfter is text that must not occur in the
    // history from the refused command on.
    struct Case {
        const char* fault;
        int step;
        std::wstring message;
        const char* refused; // the set the simulator refused first
        const char* notAfter;
    };
    // Every switch is off when the apply turns them all on, and an instrument that keeps them off without
    // a word has each of them named.
    std::wstring untaken = L"设置传感器配置失败!\n\n终端未接受以下缩放开关:";
    // Builds 14 lines, PT before CT for each of the seven elements. The box text is compared
    // whole, so the order and the wording both count.
    for (int e = 1; e <= 7; ++e)
        for (const wchar_t* kind : {L" PT", L" CT"})
            untaken += L"\n单元" + std::to_wstring(e) + kind + L"缩放开关:应为开,仍为关";
    // The refused texts end in a space because a set has its argument there. ":INPut:INDependent "
    // thus matches the set but not the query, which has '?' in that place.
    const Case cases[] = {
        {"kind=refuse,target=range", 5, L"设置量程配置失败!", ":INPut:VOLTage:RANGe:ELEment1 ", "FILTer"},
        // The independent switch's setter reports success whatever became of it; its read-back does not.
        {"kind=refuse,target=independent", 1, L"设置接线配置失败!", ":INPut:INDependent ", "SCALing"},
        {"kind=ignore,target=scaling", 2, untaken, ":INPut:SCALing:STATe:ALL ", ":INPut:SCALing:PT"},
    };
    Watchdog watchdog(120s, "settlekeeper refusal");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Bench b({"--model", "QW750"});
        ASSERT_TRUE(b.sim.started());
        ASSERT_TRUE(b.device.Create(&b.info));
        ASSERT_TRUE(b.device.Connect(L"终端配置"));
        OneKeyCfgRecord record;
        auto read = b.Context(record, nullptr);
        ASSERT_EQ(settlekeeper::ReadConfigFromDevice(read), 1);
        // Differs from the instrument's own rate, so the rate tells how far the apply came. A
        // failure at step 5 leaves 2S, as the rate was already sent; failures at steps 1 and 2
        // leave 500MS.
        record.updateRate = 2000;
        record.wiringIndependent = 1;
        record.scalSwitchState = 1;
        b.device.Disconnect(L"终端配置");
        {
            Raw raw(b.sim.port());
            // These three go in this order. The switches must be off before the fault is set, or
            // the scaling fault would make the simulator ignore this command too. The history is
            // cleared after it, or the search for ":INPut:SCALing:STATe:ALL " would find this
            // command instead of the one from the apply.
            raw.Tell(":INPut:SCALing:STATe:ALL OFF");
            raw.Tell(":SIMulator:HISTory:CLEar");
            raw.Tell(std::string(":SIMulator:FAULt ") + c.fault);
        }

        ASSERT_TRUE(b.device.Connect(L"终端配置"));
        auto apply = b.Context(record, nullptr);
        EXPECT_EQ(settlekeeper::ApplyConfigToDevice(apply), 0);
        // The failed step is read through a free function and not from the context, so it is asked
        // right after the apply it belongs to.
        EXPECT_EQ(settlekeeper::LastFailedStep(), c.step);
        // Comparing the whole list also fails the test if a second box follows the first.
        EXPECT_EQ(b.Boxes(), std::vector<std::wstring>{c.message});
        b.device.Disconnect(L"终端配置");

        Raw raw(b.sim.port());
        raw.Tell(":SIMulator:FAULt:CLEar");
        // The steps before the failing one went through.
        EXPECT_EQ(raw.Ask(":RATE?"), c.step > 4 ? "2S" : "500MS");
        // Ask stops at the first line feed, so the searches below rely on the history coming back
        // as one line.
        const std::string history = raw.Ask(":SIMulator:HISTory?");
        EXPECT_NE(history.find(":INPut:WIRing "), std::string::npos) << history;
        const std::size_t refused = history.find(c.refused);
        // Must be fatal: with npos as the starting position the two searches below would find
        // nothing and pass without checking anything.
        ASSERT_NE(refused, std::string::npos) << history;
        // The search begins at the refused command itself, so notAfter must not occur inside it.
        // That is why the scaling case looks for ":INPut:SCALing:PT" and not just "SCALing", which
        // its own refused command contains.
        EXPECT_EQ(history.find(c.notAfter, refused), std::string::npos) << history;
        EXPECT_EQ(history.find(":HARMonics:NORMal:ORDer ", refused), std::string::npos) << history;
        EXPECT_TRUE(b.device.Close(true));
    }
}
