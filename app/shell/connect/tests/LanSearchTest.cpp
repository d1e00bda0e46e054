#include "app/shell/connect/LanSearch.h"

#include "Responders.h"
#include "compat/net/Socket.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace shell::connect;
using testpeers::TcpWatch;
using testpeers::UdpResponder;
using Clock = std::chrono::steady_clock;

constexpr const char* kAnalyserProbe = "Get Your IP";
constexpr const char* kMeterProbe = "who is tarvel qw40?";
constexpr const char* kRecorderProbe = "get your mxr900";

struct Reply {
    int count;
    std::string model;
    std::string address;
};

class Recorder : public SearchObserver {
public:
    void OnFound(const FoundInstrument& found) override
    {
        std::scoped_lock lock(m_lock);
        found_.push_back(found);
    }
    void OnReply(int count, const std::string& model, const std::string& address) override
    {
        std::scoped_lock lock(m_lock);
        replies_.push_back({count, model, address});
    }
    void OnEnded(bool complete) override
    {
        {
            std::scoped_lock lock(m_lock);
            ended_ = true;
            complete_ = complete;
        }
        m_changed.notify_all();
    }
    std::vector<FoundInstrument> found()
    {
        std::scoped_lock lock(m_lock);
        return found_;
    }
    std::vector<Reply> replies()
    {
        std::scoped_lock lock(m_lock);
        return replies_;
    }
    bool complete()
    {
        std::scoped_lock lock(m_lock);
        return ended_ && complete_;
    }
    bool waitEnded(int limitMs)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return ended_; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<FoundInstrument> found_;
    std::vector<Reply> replies_;
    bool ended_ = false;
    bool complete_ = false;
};

SearchSettings LoopbackSettings(std::vector<std::string> targets, std::vector<std::string> locals)
{
    SearchSettings s;
    s.probeTargets = std::move(targets);
    s.localAddresses = std::move(locals);
    return s;
}

long MsSince(Clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The simulated analyser on 127.0.1.66 and power meter on 127.0.1.67, each answering through both local
// addresses, are found once each; the analyser's channel count (7) sets its flag. Responders that send
// the codes an analyser never sends (0, 9, and 200, which is -56 as a signed byte), a meter reply without a
// model name and a recorder reply that names a meter are all ignored.
TEST(LanSearch, FindsTheSimulatedAnalyserAndPowerMeterOnceEachAndIgnoresUnknownReplies)
{
    support::SimProcess analyser(
        {"--address", "127.0.1.66", "--model", "QW760", "--elements", "7", "--discovery-port", "4567"});
    support::SimProcess meter({"--address", "127.0.1.67", "--model", "QW41H", "--discovery-port", "2100"});
    ASSERT_TRUE(analyser.started());
    ASSERT_TRUE(meter.started());
    UdpResponder badCodes("127.0.1.68", 4567, kAnalyserProbe, {std::string(1, '\0'), "\x09", "\xC8"});
    UdpResponder noModel("127.0.1.68", 2100, kMeterProbe, {"who knows"});
    UdpResponder recorder("127.0.1.68", 3000, kRecorderProbe, {"QW41 MXR900"});
    ASSERT_TRUE(badCodes.bound() && noModel.bound() && recorder.bound());

    SearchSettings settings =
        LoopbackSettings({"127.0.1.66", "127.0.1.67", "127.0.1.68"}, {"127.0.1.98", "127.0.1.97"});
    settings.channelCountPort = analyser.port();
    Recorder events;
    LanSearch search(settings, events);
    ASSERT_TRUE(search.Start());
    ASSERT_TRUE(events.waitEnded(60000));
    search.Join();

    EXPECT_TRUE(events.complete());
    const auto found = events.found();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].model, "QW760");
    EXPECT_EQ(found[0].address, "127.0.1.66");
    EXPECT_EQ(found[0].port, 9988);
    EXPECT_TRUE(found[0].sevenChannel);
    EXPECT_EQ(found[1].model, "QW41H");
    EXPECT_EQ(found[1].address, "127.0.1.67");
    EXPECT_EQ(found[1].port, 5025);
    EXPECT_FALSE(found[1].sevenChannel);
    // The second local address brings each instrument's reply again: the labels are refreshed, the
    // instrument is not added twice.
    const auto replies = events.replies();
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[1].count, 1);
    EXPECT_EQ(replies[1].address, "127.0.1.66");
    EXPECT_EQ(replies[3].count, 2);
    EXPECT_EQ(replies[3].model, "QW41H");
    EXPECT_EQ(badCodes.probes(), 2);
    EXPECT_EQ(recorder.probes(), 2);
}

// The address is the datagram's sender, whatever the reply holds; a meter's name is found in any letter
// case and markup around it is no part of it; a QW750 (code 7) is not asked for its channel count and a
// QW760 that cannot be reached is added without the seven-channel flag. Nothing found is connected.
TEST(LanSearch, TakesTheSenderAddressAndConnectsNothingFound)
{
    TcpWatch qw750Link("127.0.1.71");
    TcpWatch meterLink("127.0.1.72");
    ASSERT_NE(qw750Link.port(), 0);
    UdpResponder qw750("127.0.1.71", 4567, kAnalyserProbe, {"\x07 at 10.1.2.3"});
    UdpResponder unreachable("127.0.1.73", 4567, kAnalyserProbe, {"\x01"});
    UdpResponder meter("127.0.1.72", 2100, kMeterProbe, {"<b>qw41h</b> 10.9.9.9"});
    ASSERT_TRUE(qw750.bound() && unreachable.bound() && meter.bound());

    SearchSettings settings = LoopbackSettings({"127.0.1.71", "127.0.1.72", "127.0.1.73"}, {"127.0.1.99"});
    settings.channelCountPort = qw750Link.port(); // 127.0.1.73 has nothing on it: the query fails
    Recorder events;
    LanSearch search(settings, events);
    ASSERT_TRUE(search.Start());
    ASSERT_TRUE(events.waitEnded(60000));
    search.Join();

    const auto found = events.found();
    ASSERT_EQ(found.size(), 3u);
    std::map<std::string, FoundInstrument> byAddress;
    for (const auto& f : found)
        byAddress[f.address] = f;
    ASSERT_EQ(byAddress.count("127.0.1.71"), 1u);
    EXPECT_EQ(byAddress["127.0.1.71"].model, "QW750");
    EXPECT_EQ(byAddress["127.0.1.71"].port, 9988);
    EXPECT_EQ(byAddress["127.0.1.73"].model, "QW760");
    EXPECT_FALSE(byAddress["127.0.1.73"].sevenChannel);
    EXPECT_EQ(byAddress["127.0.1.72"].model, "QW41H");
    EXPECT_EQ(byAddress["127.0.1.72"].port, 5025);
    EXPECT_EQ(qw750Link.accepted(), 0) << "a QW750 is not asked for its channel count";
    EXPECT_EQ(meterLink.accepted(), 0) << "nothing found is connected";
}

// Stopping while the search waits for replies ends it at once (well inside the 0.5 s quiet time), without
// the completion; the destructor of a search never started returns at once as well.
TEST(LanSearch, StopsMidSearchWithinTheQuietTime)
{
    UdpResponder silent("127.0.1.74", 4567, kAnalyserProbe, {});
    ASSERT_TRUE(silent.bound());
    Recorder events;
    LanSearch search(LoopbackSettings({"127.0.1.74"}, {"127.0.1.100", "127.0.1.101", "127.0.1.102"}), events);
    ASSERT_TRUE(search.Start());
    ASSERT_TRUE(silent.waitForProbe(10000));
    const auto start = Clock::now();
    search.RequestStop();
    search.Join();
    EXPECT_LT(MsSince(start), LanSearch::kQuietMs / 2);
    EXPECT_TRUE(events.waitEnded(0));
    EXPECT_FALSE(events.complete());
    EXPECT_FALSE(search.Running());
    EXPECT_EQ(silent.probes(), 1) << "no further probe after the stop";

    Recorder idle;
    {
        LanSearch never(SearchSettings{}, idle);
    }
}

// A local address that cannot be bound ends the search without the completion steps.
TEST(LanSearch, ASocketThatCannotBeBoundEndsTheSearch)
{
    Recorder events;
    LanSearch search(LoopbackSettings({"127.0.1.75"}, {"192.0.2.77"}), events);
    ASSERT_TRUE(search.Start());
    ASSERT_TRUE(events.waitEnded(10000));
    EXPECT_FALSE(events.complete());
    EXPECT_TRUE(events.found().empty());
}

TEST(LanSearchReplies, AnalyserCodesAndMeterNames)
{
    struct Case {
        std::string bytes;
        const char* model; // null: ignored
    };
    const Case analysers[] = {{"\x01", "QW760"}, {"\x02", "QW760mini"},
                              {"\x03", "QW720"}, {"\x04", "QW720mini"},
                              {"\x05", "QW730"}, {"\x06", "QW770"},
                              {"\x07", "QW750"}, {"\x08xyz", "QW780"},
                              {"", nullptr},     {std::string(1, '\0'), nullptr},
                              {"\x09", nullptr}, {"\x7F", nullptr},
                              {"\x80", nullptr}, {"\x81", nullptr},
                              {"\xFF", nullptr}};
    for (const Case& c : analysers) {
        const auto model =
            AnalyserModelOfReply(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(model.has_value(), c.model != nullptr)
            << static_cast<int>(c.bytes.empty() ? -1 : c.bytes[0]);
        if (model && c.model) {
            EXPECT_EQ(*model, c.model);
        }
    }
    const Case meters[] = {{"QW41", "QW41"},
                           {"qw41h", "QW41H"},
                           {"xx QW46H yy", "QW46H"},
                           {"Qw46", "QW46"},
                           {"QW43QW41", "QW41"},
                           {"QW45", "QW45"},
                           {"QW4", nullptr},
                           {"", nullptr},
                           {std::string("QW\0"
                                        "41",
                                        5),
                            nullptr}};
    for (const Case& c : meters) {
        const auto model =
            PowerMeterModelOfReply(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(model.has_value(), c.model != nullptr) << c.bytes;
        if (model && c.model) {
            EXPECT_EQ(*model, c.model) << c.bytes;
        }
    }
}

TEST(LanSearchSettings, DefaultsAndBadValues)
{
    const std::string file = std::string(std::getenv("ORVIX_DATA_DIR")) + "/search.ini";
    SearchSettings s;
    std::string error;
    ASSERT_TRUE(ReadSearchSettings(file, s, error)) << error;
    EXPECT_EQ(s.probeTargets, std::vector<std::string>{"255.255.255.255"});
    EXPECT_TRUE(s.localAddresses.empty());
    EXPECT_EQ(s.analyserProbePort, 4567);
    EXPECT_EQ(s.powerMeterProbePort, 2100);
    EXPECT_EQ(s.recorderProbePort, 3000);
    EXPECT_EQ(s.channelCountPort, 9988);
    EXPECT_EQ(s.analyserPort, 9988);
    EXPECT_EQ(s.powerMeterPort, 5025);

    {
        std::ofstream(file)
            << "[LanSearch]\nProbeTarget = 127.0.1.66, 127.0.1.67\nLocalAddresses=127.0.1.97\n"
               "ProbePorts=14567,12100,13000\nChannelCountPort=19988\nFoundPorts=1,2\n";
    }
    ASSERT_TRUE(ReadSearchSettings(file, s, error)) << error;
    EXPECT_EQ(s.probeTargets, (std::vector<std::string>{"127.0.1.66", "127.0.1.67"}));
    EXPECT_EQ(s.localAddresses, std::vector<std::string>{"127.0.1.97"});
    EXPECT_EQ(s.powerMeterProbePort, 12100);
    EXPECT_EQ(s.channelCountPort, 19988);
    EXPECT_EQ(s.powerMeterPort, 2);

    const std::pair<const char*, const char*> bad[] = {
        {"ProbeTarget=300.1.1.1", "ProbeTarget"},          {"ProbeTarget=", "ProbeTarget"},
        {"LocalAddresses=host.example", "LocalAddresses"}, {"ProbePorts=1,2", "ProbePorts"},
        {"ChannelCountPort=70000", "ChannelCountPort"},    {"FoundPorts=0,5025", "FoundPorts"}};
    for (const auto& [line, key] : bad) {
        {
            std::ofstream(file) << "[LanSearch]\n" << line << "\n";
        }
        SearchSettings kept;
        error.clear();
        EXPECT_FALSE(ReadSearchSettings(file, kept, error)) << line;
        EXPECT_NE(error.find(key), std::string::npos) << error;
        EXPECT_EQ(kept.probeTargets, std::vector<std::string>{"255.255.255.255"}) << "unchanged on failure";
    }
}

} // namespace

namespace {

// Stopping while an analyser's channel-count query waits on an instrument that accepted the link but never
// answers: the search ends when the query's own time-outs end it, and reports no completion.
TEST(LanSearch, StopsDuringAChannelCountQueryWithinItsTimeOuts)
{
    TcpWatch mute("127.0.1.80");
    UdpResponder qw760("127.0.1.80", 4567, kAnalyserProbe, {"\x01"});
    ASSERT_TRUE(qw760.bound());
    SearchSettings settings = LoopbackSettings({"127.0.1.80"}, {"127.0.1.103"});
    settings.channelCountPort = mute.port();
    Recorder events;
    LanSearch search(settings, events);
    ASSERT_TRUE(search.Start());
    ASSERT_TRUE(mute.waitForLink(10000));
    const auto start = Clock::now();
    search.RequestStop();
    search.Join();
    // The TCP transport's time-outs: 3 s to connect, 5 s for a reply. Never the 10 s after which a search
    // thread used to be killed.
    EXPECT_LT(MsSince(start), 3000 + 5000);
    EXPECT_FALSE(events.complete());
    EXPECT_TRUE(events.found().empty()) << "stopped before the instrument was handed on";
}

} // namespace

namespace {

// The simulator answers its own family's probe on its own address (the analysers with their address after
// the model code), and nothing else; a model without a
// discovery answer is refused at start.
TEST(SimDiscovery, AnswersOnlyItsOwnProbeFromItsOwnAddress)
{
    support::SimProcess analyser({"--address", "127.0.1.81", "--model", "QW770", "--discovery-port", "4567"});
    ASSERT_TRUE(analyser.started());
    sockaddr_in local{};
    ASSERT_TRUE(compat::net::MakeIpv4Address("127.0.1.113", 0, local));
    compat::net::Socket socket = compat::net::BindUdp(local);
    ASSERT_TRUE(socket.valid());
    sockaddr_in to{};
    ASSERT_TRUE(compat::net::MakeIpv4Address("127.0.1.81", 4567, to));
    auto send = [&](const std::string& text) {
        return ::sendto(socket.get(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof to);
    };
    ASSERT_GT(send(kMeterProbe), 0);
    ASSERT_GT(send("Get Your IP!"), 0);
    ASSERT_GT(send(kAnalyserProbe), 0);
    ASSERT_EQ(compat::net::WaitReadable(socket.get(), 10000), 1);
    std::uint8_t reply[100];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // The model code, then the instrument's address as text.
    const ssize_t got =
        ::recvfrom(socket.get(), reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &len);
    ASSERT_EQ(got, 11);
    EXPECT_EQ(reply[0], 6) << "QW770's model code";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply) + 1, 10), "127.0.1.81");
    EXPECT_EQ(from.sin_addr.s_addr, to.sin_addr.s_addr);
    EXPECT_EQ(compat::net::WaitReadable(socket.get(), LanSearch::kQuietMs), 0)
        << "one answer, to the one probe";

    EXPECT_EQ(support::SimProcess::runToEnd(
                  {"--address", "127.0.1.81", "--port", "0", "--model", "QW999", "--discovery-port", "4567"}),
              2);
}

} // namespace

namespace {

// An analyser link that answers "*IDN?" and notes what else it is asked; before it answers it runs a
// callback (the test asks the search to stop there). Its one link ends when the search closes it.
class IdentityOnlyPeer {
public:
    IdentityOnlyPeer(const std::string& address, std::function<void()> beforeAnswer)
        : m_listen(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), m_beforeAnswer(std::move(beforeAnswer))
    {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        if (!compat::net::MakeIpv4Address(address, 0, a) ||
            ::bind(m_listen.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listen.get(), 1) != 0 ||
            ::getsockname(m_listen.get(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~IdentityOnlyPeer()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    std::uint16_t port() const { return m_port; }
    // Everything the link carried after the identity query was answered.
    std::string afterIdentity()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_after;
    }

private:
    void run()
    {
        if (compat::net::WaitReadable(m_listen.get(), 20000) != 1)
            return;
        bytes::Fd link(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!link)
            return;
        std::string seen;
        char buffer[256];
        bool answered = false;
        // Bounded: the search closes the link within its own time-outs.
        while (compat::net::WaitReadable(link.get(), 20000) == 1) {
            const ssize_t got = ::recv(link.get(), buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            (answered ? m_after : seen).append(buffer, static_cast<std::size_t>(got));
            if (!answered && seen.find("*IDN?") != std::string::npos) {
                answered = true;
                m_beforeAnswer();
                const std::string identity = "QW,QW760,0,1.0\n";
                if (::send(link.get(), identity.data(), identity.size(), MSG_NOSIGNAL) < 0)
                    return;
            }
        }
    }

    bytes::Fd m_listen;
    std::function<void()> m_beforeAnswer;
    std::uint16_t m_port = 0;
    std::string m_after;
    std::thread m_thread;
};

// A stop that arrives while the link of a channel-count query is being opened keeps the query itself from
// being sent: the search ends as soon as the link is up, not after the query's own reply time-out.
TEST(LanSearch, AStopDuringTheLinkSetUpSendsNoChannelCountQuery)
{
    UdpResponder qw760("127.0.1.82", 4567, kAnalyserProbe, {"\x01"});
    ASSERT_TRUE(qw760.bound());
    Recorder events;
    LanSearch* searchRef = nullptr;
    Clock::time_point stoppedAt{};
    IdentityOnlyPeer link("127.0.1.82", [&] {
        stoppedAt = Clock::now();
        searchRef->RequestStop();
    });
    ASSERT_NE(link.port(), 0);
    SearchSettings settings = LoopbackSettings({"127.0.1.82"}, {"127.0.1.114"});
    settings.channelCountPort = link.port();
    LanSearch search(settings, events);
    searchRef = &search;
    ASSERT_TRUE(search.Start());
    ASSERT_TRUE(events.waitEnded(20000));
    search.Join();
    // The reply time-out of the link is 5 s: the search ends well inside half of it.
    EXPECT_LT(MsSince(stoppedAt), 2500);
    EXPECT_EQ(link.afterIdentity().find("COUNt"), std::string::npos) << link.afterIdentity();
    EXPECT_FALSE(events.complete());
    EXPECT_TRUE(events.found().empty());
}

} // namespace
