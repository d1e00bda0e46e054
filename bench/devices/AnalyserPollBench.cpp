// Eight simulated analysers polled at once from one process, as a test bench with several instruments
// runs: one simulator process per instrument (six elements, the normal measurement mode, an update rate
// of 50 ms, so that each device polls every 50 ms). Each family is measured in five rounds; a round runs
// the device client and then the plain poller (bench/devices/PlainPoller.h: the same queries of each
// update over a plain socket, each reply read to its line feed, nothing decoded) against the same
// simulators, for ORVIX_BENCH_SECONDS (10 s unless set) each, the order alternating from round to round.
// Reported per round: the device client's updates, missed periods (a gap between two updates of one
// device longer than two periods), CPU time per update (decoding and handing over, with the transport's
// work) and what it makes of one core per instrument, beside the simulators' own CPU time per update they
// sent (and, for the QW750 series, the time the simulator spent laying out and encoding each frame); the
// plain poller's CPU time per update; and their ratio. Per family: the ratio's median and range over the
// rounds, beside the goal. The machine may be shared: only the ratio of the pair run in turn is worth
// comparing between runs.
#include "bench/devices/PlainPoller.h"
#include "bench/devices/PollBenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using namespace bench;

double CpuSecondsOfThisProcess()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of this process's running children named qwsim (the simulators), from /proc.
double CpuSecondsOfSimulators()
{
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const pid_t self = ::getpid();
    double total = 0;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos ||
            line.substr(open + 1, close - open - 1) != "qwsim")
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid != self)
            continue;
        std::string skip;
        for (int field = 5; field < 14; ++field)
            rest >> skip;
        unsigned long utime = 0, stime = 0;
        rest >> utime >> stime;
        total += double(utime + stime) / double(ticks);
    }
    ::closedir(dir);
    return total;
}

// The arrival times of one device's updates (acquisition thread), and the gaps counted from them.
struct Arrivals {
    std::mutex lock;
    std::vector<Clock::time_point> times;
    void Add()
    {
        std::scoped_lock guard(lock);
        times.push_back(Clock::now());
    }
};

// What one measured run gives: updates, missed periods and the longest gap (device runs only), and the CPU
// seconds of this process and of the simulators over its wall time.
struct Run {
    long long updates = 0;
    long long missed = 0;
    double worstGapMs = 0;
    double cpu = 0;
    double simCpu = 0;
    double elapsed = 0;
    std::string note;
    double CpuPerUpdateUs() const { return updates ? cpu * 1e6 / double(updates) : 0; }
    double SimPerUpdateUs() const { return updates ? simCpu * 1e6 / double(updates) : 0; }
};

// Addresses of the bench's own (127.0.2.x), clear of the run command's and the tests' ranges, so the bench
// runs beside a running suite.
std::string AddressOf(int instrument)
{
    return "127.0.2." + std::to_string(10 + instrument);
}

// The device client: eight devices connected, the rate set, views started, `seconds` of polling measured,
// then closed (which frees each simulator for the next run).
template <class Device, class Display>
bool RunDevices(const Sims& sims, const char* model, int seconds, Run& run, std::string& error)
{
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<Arrivals>> arrivals;
    std::vector<std::unique_ptr<Display>> displays;
    auto closeAll = [&devices] {
        for (auto& device : devices)
            device->Close(true);
    };
    if (!ConnectDevices(sims, model, &AddressOf, devices, arrivals, displays, error))
        return false;
    for (auto& a : arrivals)
        a->times.reserve(std::size_t(seconds) * 1000 / kPeriodMs + 64);
    const double simCpuBefore = CpuSecondsOfSimulators();
    const double cpuBefore = CpuSecondsOfThisProcess();
    const auto start = Clock::now();
    for (auto& device : devices)
        device->StartView(L"numeric", 0, true);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    run.cpu = CpuSecondsOfThisProcess() - cpuBefore;
    run.simCpu = CpuSecondsOfSimulators() - simCpuBefore;
    run.elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    if constexpr (std::is_same_v<Device, device::Qw750Device>) {
        long long frames = 0, micros = 0;
        for (auto& device : devices) {
            std::string reply;
            device->RunOnLink(
                [&] { return device->Comm()->SendCmdAndGetResStr(":SIMulator:SENDtime?", reply, true); });
            long long f = 0, us = 0;
            if (std::sscanf(reply.c_str(), "%lld,%lld", &f, &us) == 2)
                frames += f, micros += us;
        }
        if (frames > 0) {
            char text[96];
            std::snprintf(text, sizeof text, ", simulator wall time to lay out and encode a frame %.1f us",
                          double(micros) / double(frames));
            run.note = text;
        }
    }
    closeAll();

    for (auto& a : arrivals) {
        std::scoped_lock guard(a->lock);
        run.updates += static_cast<long long>(a->times.size());
        for (std::size_t k = 1; k < a->times.size(); ++k) {
            const double gap =
                std::chrono::duration<double, std::milli>(a->times[k] - a->times[k - 1]).count();
            run.worstGapMs = std::max(run.worstGapMs, gap);
            if (gap > 2.0 * kPeriodMs)
                ++run.missed;
        }
    }
    return true;
}

// The plain poller against the same simulators, for the same time.
bool RunPlain(const Sims& sims, const std::vector<std::string>& queries, int seconds, Run& run,
              std::string& error)
{
    std::vector<std::unique_ptr<bench::PlainPoller>> pollers;
    for (int i = 0; i < kInstruments; ++i) {
        pollers.push_back(std::make_unique<bench::PlainPoller>(AddressOf(i), sims[std::size_t(i)]->port(),
                                                               queries, kPeriodMs));
        if (!pollers.back()->Connect()) {
            error = "the plain poller did not connect";
            return false;
        }
    }
    const double simCpuBefore = CpuSecondsOfSimulators();
    const double cpuBefore = CpuSecondsOfThisProcess();
    const auto start = Clock::now();
    for (auto& poller : pollers)
        poller->Start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    run.cpu = CpuSecondsOfThisProcess() - cpuBefore;
    run.simCpu = CpuSecondsOfSimulators() - simCpuBefore;
    run.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& poller : pollers) {
        poller->Stop();
        if (poller->Failed()) {
            error = "the plain poller lost a simulator";
            return false;
        }
        run.updates += poller->Updates();
    }
    return true;
}

template <class Device, class Display>
void PollEight(benchmark::State& state, const char* model, const std::vector<std::string>& queries,
               const char* reference = "the plain poller")
{
    const int seconds = Seconds();
    for (auto _ : state) {
        Sims sims;
        if (!StartSims(sims, model, &AddressOf)) {
            state.SkipWithError("the simulator did not start");
            return;
        }
        std::vector<double> ratios;
        Run device;
        for (int round = 0; round < kRounds; ++round) {
            Run plain;
            std::string error;
            // The order alternates, so that a machine growing busier or quieter during the rounds weighs on
            // both sides alike.
            const bool deviceFirst = round % 2 == 0;
            device = Run{};
            bool ok = deviceFirst ? RunDevices<Device, Display>(sims, model, seconds, device, error) &&
                                        RunPlain(sims, queries, seconds, plain, error)
                                  : RunPlain(sims, queries, seconds, plain, error) &&
                                        RunDevices<Device, Display>(sims, model, seconds, device, error);
            if (!ok || device.updates == 0 || plain.updates == 0) {
                state.SkipWithError(ok ? "no updates arrived" : error.c_str());
                return;
            }
            const double ratio = device.CpuPerUpdateUs() / plain.CpuPerUpdateUs();
            ratios.push_back(ratio);
            std::printf("%s round %d: device client: %d analysers for %.1f s: %lld updates (%.1f per s per "
                        "analyser), "
                        "%lld missed periods, longest gap %.1f ms; client CPU %.1f us per update (%.2f %% of "
                        "one core "
                        "per analyser); simulator CPU %.1f us per update%s\n",
                        model, round + 1, kInstruments, device.elapsed, device.updates,
                        double(device.updates) / device.elapsed / kInstruments, device.missed,
                        device.worstGapMs, device.CpuPerUpdateUs(),
                        100.0 * device.cpu / device.elapsed / kInstruments, device.SimPerUpdateUs(),
                        device.note.c_str());
            std::printf("%s round %d: plain poller: %lld updates (%.1f per s per analyser); CPU %.1f us per "
                        "update; simulator CPU %.1f us per update; client against plain poller %.2f\n",
                        model, round + 1, plain.updates, double(plain.updates) / plain.elapsed / kInstruments,
                        plain.CpuPerUpdateUs(), plain.SimPerUpdateUs(), ratio);
            std::fflush(stdout);
        }
        const double median = Median(ratios);
        const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("%s: client CPU per update against %s: median %.2f (range %.2f to %.2f) over "
                    "%d interleaved rounds of %d s; goal at most %.1f\n",
                    model, reference, median, *low, *high, kRounds, seconds, kGoalRatio);
        std::fflush(stdout);
        state.counters["ratio_median"] = median;
        state.counters["ratio_low"] = *low;
        state.counters["ratio_high"] = *high;
        state.counters["updates"] = double(device.updates);
        state.counters["missed_periods"] = double(device.missed);
        state.counters["client_us_per_update"] = device.CpuPerUpdateUs();
        state.counters["sim_us_per_update"] = device.SimPerUpdateUs();
    }
}

// The queries of one update, as each family's device sends them in its read (the rate query that each
// read cycle also makes for its poll interval is not part of the update).
void PollEightQw760(benchmark::State& state)
{
    PollEight<device::QwDevice, FrameDisplay<Arrivals>>(
        state, "QW760", {":SYST:QWDA:HDR?", ":SYST:QWDA:EX?", ":SYSTem:QWDAta:SAMPle?"});
}

void PollEightQw750(benchmark::State& state)
{
    PollEight<device::Qw750Device, RawDisplay<Arrivals>>(state, "QW750", {":SYST:QWDA:HDR?"});
}

// The same with the rate query that each of the device's read cycles sends before its update (the poll
// interval follows the instrument's rate), so the yardstick sends every exchange the device must make.
void PollEightQw760WithRate(benchmark::State& state)
{
    PollEight<device::QwDevice, FrameDisplay<Arrivals>>(
        state, "QW760", {":RATE?", ":SYST:QWDA:HDR?", ":SYST:QWDA:EX?", ":SYSTem:QWDAta:SAMPle?"},
        "the plain poller with the rate query");
}

void PollEightQw750WithRate(benchmark::State& state)
{
    PollEight<device::Qw750Device, RawDisplay<Arrivals>>(state, "QW750", {":RATE?", ":SYST:QWDA:HDR?"},
                                                         "the plain poller with the rate query");
}

} // namespace

BENCHMARK(PollEightQw760)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(PollEightQw750)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(PollEightQw760WithRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(PollEightQw750WithRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
