// The device client and the plain poller of AnalyserPollBench run side by side instead of in turn: eight
// simulated analysers of a family are polled by the device client and eight more, at the same time, by the
// plain poller (bench/devices/PlainPoller.h: the same queries of each update over a plain socket, nothing
// decoded), each instrument at the 50 ms period. Both sides share the machine over the same seconds, so a
// machine that grows busier or quieter weighs on both alike; on a shared machine this ratio drifts less
// from run to run than that of the runs in turn. Each side's CPU time is the run time of its own threads
// (the device client's acquisition threads, the poller's threads), read from the scheduler per thread, so
// the other side's work is never counted. Five rounds of ORVIX_BENCH_SECONDS (10 s unless set) each, one
// after the other over the same connections; per family the ratio's median and range, beside the goal.
#include "bench/devices/PlainPoller.h"
#include "bench/devices/PollBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

std::set<long> ThreadsOfThisProcess()
{
    std::set<long> threads;
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir)
        return threads;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            threads.insert(std::atol(entry->d_name));
    ::closedir(dir);
    return threads;
}

// Run time of the threads in nanoseconds, as the scheduler counts it (a thread that has ended counts 0:
// the sides' threads live through every round).
double RunSecondsOf(const std::set<long>& threads)
{
    unsigned long long total = 0;
    for (long tid : threads) {
        std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
        unsigned long long ns = 0;
        if (stat >> ns)
            total += ns;
    }
    return double(total) / 1e9;
}

std::set<long> NewThreads(const std::set<long>& before)
{
    std::set<long> added;
    for (long tid : ThreadsOfThisProcess())
        if (!before.count(tid))
            added.insert(tid);
    return added;
}

// The updates a display was given, and the periods it missed (a gap between two updates longer than two
// periods). Add runs on its device's acquisition thread only.
struct UpdateCount {
    std::atomic<long long> updates{0};
    std::atomic<long long> missed{0};
    std::chrono::steady_clock::time_point last{};
    void Add()
    {
        const auto now = std::chrono::steady_clock::now();
        if (updates.load() > 0 && now - last > std::chrono::milliseconds(2 * kPeriodMs))
            ++missed;
        last = now;
        ++updates;
    }
};

// Addresses of the bench's own (127.0.2.x), clear of AnalyserPollBench's 127.0.2.10 to 17.
std::string ClientAddress(int instrument)
{
    return "127.0.2." + std::to_string(30 + instrument);
}

std::string PlainAddress(int instrument)
{
    return "127.0.2." + std::to_string(50 + instrument);
}

// Sets a simulator's update rate as the device client does for its own (the simulator makes an update per
// period): the rate, then the rate query, whose reply shows the setting was taken. False when the simulator
// cannot be reached.
bool SetSimulatorRate(const std::string& address, std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    bool ok = ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) == 1 &&
              ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    const std::string commands = ":RATE " + std::to_string(kRateMs) + "ms;:RATE?;";
    ok = ok && ::send(fd, commands.data(), commands.size(), MSG_NOSIGNAL) == ssize_t(commands.size());
    char c = 0;
    while (ok && c != '\n')
        ok = ::recv(fd, &c, 1, 0) == 1;
    ::close(fd);
    return ok;
}

template <class Device, class Display>
void SideBySide(benchmark::State& state, const char* model, const std::vector<std::string>& queries)
{
    const int seconds = Seconds();
    for (auto _ : state) {
        Sims clientSims, plainSims;
        if (!StartSims(clientSims, model, &ClientAddress) || !StartSims(plainSims, model, &PlainAddress)) {
            state.SkipWithError("the simulator did not start");
            return;
        }
        std::vector<std::unique_ptr<Device>> devices;
        std::vector<std::unique_ptr<UpdateCount>> counts;
        std::vector<std::unique_ptr<Display>> displays;
        auto closeAll = [&devices] {
            for (auto& device : devices)
                device->Close(true);
        };
        std::string error;
        if (!ConnectDevices(clientSims, model, &ClientAddress, devices, counts, displays, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::vector<std::unique_ptr<bench::PlainPoller>> pollers;
        for (int i = 0; i < kInstruments; ++i) {
            if (!SetSimulatorRate(PlainAddress(i), plainSims[std::size_t(i)]->port())) {
                closeAll();
                state.SkipWithError("the plain poller's simulator did not take the rate");
                return;
            }
            pollers.push_back(std::make_unique<bench::PlainPoller>(
                PlainAddress(i), plainSims[std::size_t(i)]->port(), queries, kPeriodMs));
            if (!pollers.back()->Connect()) {
                closeAll();
                state.SkipWithError("the plain poller did not connect");
                return;
            }
        }
        const std::set<long> beforeClient = ThreadsOfThisProcess();
        for (auto& device : devices)
            device->StartView(L"numeric", 0, true);
        const std::set<long> clientThreads = NewThreads(beforeClient);
        const std::set<long> beforePlain = ThreadsOfThisProcess();
        for (auto& poller : pollers)
            poller->Start();
        const std::set<long> plainThreads = NewThreads(beforePlain);
        // Both sides settle into their periods before the first round.
        std::this_thread::sleep_for(std::chrono::seconds(1));

        auto clientUpdates = [&] {
            long long n = 0;
            for (auto& count : counts)
                n += count->updates.load();
            return n;
        };
        auto clientMissed = [&] {
            long long n = 0;
            for (auto& count : counts)
                n += count->missed.load();
            return n;
        };
        auto plainUpdates = [&] {
            long long n = 0;
            for (auto& poller : pollers)
                n += poller->Updates();
            return n;
        };
        std::vector<double> ratios;
        double lastClient = 0, lastPlain = 0;
        long long missed = 0;
        for (int round = 0; round < kRounds; ++round) {
            const double clientCpu0 = RunSecondsOf(clientThreads), plainCpu0 = RunSecondsOf(plainThreads);
            const long long clientN0 = clientUpdates(), plainN0 = plainUpdates(), missed0 = clientMissed();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            const double clientCpu = RunSecondsOf(clientThreads) - clientCpu0;
            const double plainCpu = RunSecondsOf(plainThreads) - plainCpu0;
            const long long clientN = clientUpdates() - clientN0, plainN = plainUpdates() - plainN0;
            const long long roundMissed = clientMissed() - missed0;
            if (clientN == 0 || plainN == 0)
                break;
            missed += roundMissed;
            lastClient = clientCpu * 1e6 / double(clientN);
            lastPlain = plainCpu * 1e6 / double(plainN);
            ratios.push_back(lastClient / lastPlain);
            std::printf(
                "%s side by side, round %d: device client %lld updates (%lld missed periods), %.1f us "
                "per update; plain poller %lld updates, %.1f us per update; client against plain "
                "poller %.2f\n",
                model, round + 1, clientN, roundMissed, lastClient, plainN, lastPlain, ratios.back());
            std::fflush(stdout);
        }
        for (auto& poller : pollers)
            poller->Stop();
        const bool lost = std::any_of(pollers.begin(), pollers.end(), [](auto& p) { return p->Failed(); });
        closeAll();
        if (ratios.size() != std::size_t(kRounds) || lost) {
            state.SkipWithError("a side stopped updating");
            return;
        }
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        const double median = Median(ratios);
        std::printf(
            "%s side by side: client CPU per update against the plain poller: median %.2f (range %.2f "
            "to %.2f) over %d rounds of %d s, %lld missed periods; goal at most %.1f, none missed\n",
            model, median, *low, *high, kRounds, seconds, missed, kGoalRatio);
        std::fflush(stdout);
        state.counters["ratio_median"] = median;
        state.counters["ratio_low"] = *low;
        state.counters["ratio_high"] = *high;
        state.counters["missed_periods"] = double(missed);
        state.counters["client_us_per_update"] = lastClient;
        state.counters["plain_us_per_update"] = lastPlain;
    }
}

// The exchanges of one read cycle, as AnalyserPollBench's yardstick makes them: each cycle starts with the
// rate query that sets the poll interval, then the update's blocks.
void SideBySideQw760(benchmark::State& state)
{
    SideBySide<device::QwDevice, FrameDisplay<UpdateCount>>(
        state, "QW760", {":RATE?", ":SYST:QWDA:HDR?", ":SYST:QWDA:EX?", ":SYSTem:QWDAta:SAMPle?"});
}

void SideBySideQw750(benchmark::State& state)
{
    SideBySide<device::Qw750Device, RawDisplay<UpdateCount>>(state, "QW750", {":RATE?", ":SYST:QWDA:HDR?"});
}

} // namespace

BENCHMARK(SideBySideQw760)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(SideBySideQw750)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
