// Eight simulated analysers polled at once from one process, as a test bench with several instruments
// runs: one simulator process per instrument (six elements, the normal measurement mode, an update rate
// of 50 ms, so that each device polls every 50 ms), for 30 s per family (ORVIX_BENCH_SECONDS changes it).
// Reported per family: the updates delivered, the missed periods (a gap between two updates of one device
// longer than two periods), the client's CPU time per update (decoding and handing over, with the
// transport's work) and what it makes of one core per instrument, beside the simulators' own CPU time per
// update they sent (and, for the QW750 series, the time the simulator spent laying out and encoding each
// frame).
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"
#include "tests/support/SimProcess.h"

#include <benchmark/benchmark.h>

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

constexpr int kInstruments = 8;
constexpr std::uint32_t kRateMs = 50;
constexpr int kPeriodMs = 50;

int Seconds()
{
    const char* text = std::getenv("ORVIX_BENCH_SECONDS");
    const int seconds = text ? std::atoi(text) : 30;
    return seconds > 0 ? seconds : 30;
}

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

// What both families' stand-in views share: the display interface of the family, and the arrivals they
// count. Keys, changes and hiding do nothing.
template <class Interface> class ArrivalDisplay : public Interface {
public:
    explicit ArrivalDisplay(Arrivals& arrivals) : m_arrivals(arrivals) {}
    bool QueryInterface(int id, void** out) override
    {
        if (id != IID_DISPLAY)
            return false;
        *out = static_cast<Interface*>(this);
        return true;
    }
    void Hide() override {}
    int OnKey(int) override { return 0; }
    void OnChange(int, void*) override {}

protected:
    Arrivals& m_arrivals;
};

class RawDisplay final : public ArrivalDisplay<IQw750Display> {
public:
    using ArrivalDisplay::ArrivalDisplay;
    int Attach(const void*, IQwInfo*) override { return 1; }
    void Show(IQwInfo*) override {}
    void OnData(const void* bytes, int length) override
    {
        // A view copies what it keeps; this one keeps the whole frame.
        m_kept.assign(static_cast<const std::uint8_t*>(bytes),
                      static_cast<const std::uint8_t*>(bytes) + length);
        m_arrivals.Add();
    }

private:
    std::vector<std::uint8_t> m_kept;
};

class FrameDisplay final : public ArrivalDisplay<IQwDisplay> {
public:
    using ArrivalDisplay::ArrivalDisplay;
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    // A view keeps the shared frame (one reference), as the views of this family do.
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override
    {
        m_kept = frame;
        m_arrivals.Add();
    }

private:
    Utility::SmartPtr<QwLiveFrame> m_kept;
};

template <class Device, class Display> void PollEight(benchmark::State& state, const char* model)
{
    const int seconds = Seconds();
    for (auto _ : state) {
        std::vector<std::unique_ptr<support::SimProcess>> sims;
        std::vector<std::unique_ptr<Device>> devices;
        std::vector<std::unique_ptr<Arrivals>> arrivals;
        std::vector<std::unique_ptr<Display>> displays;
        for (int i = 0; i < kInstruments; ++i) {
            const std::string address = "127.0.0." + std::to_string(2 + i);
            sims.push_back(std::make_unique<support::SimProcess>(
                std::vector<std::string>{"--model", model, "--elements", "6", "--address", address}));
            if (!sims.back()->started()) {
                state.SkipWithError("the simulator did not start");
                return;
            }
            DeviceCreateInfo info;
            const std::wstring wideModel(model, model + std::strlen(model));
            const std::wstring name = L"analyser" + std::to_wstring(i);
            info.model = wideModel.c_str();
            info.name = name.c_str();
            info.ethernet.SetHost(address.c_str());
            info.ethernet.port = sims.back()->port();
            devices.push_back(std::make_unique<Device>());
            arrivals.push_back(std::make_unique<Arrivals>());
            arrivals.back()->times.reserve(std::size_t(seconds) * 1000 / kPeriodMs + 64);
            displays.push_back(std::make_unique<Display>(*arrivals.back()));
            Device& device = *devices.back();
            if (!device.Create(&info) || !device.Connect(L"bench")) {
                state.SkipWithError("an analyser did not connect");
                return;
            }
            device.AddDisplay(displays.back().get());
            device.Controller().SetRate(kRateMs);
        }
        const double simCpuBefore = CpuSecondsOfSimulators();
        const double cpuBefore = CpuSecondsOfThisProcess();
        const auto start = Clock::now();
        for (auto& device : devices)
            device->StartView(L"numeric", 0, true);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double cpu = CpuSecondsOfThisProcess() - cpuBefore;
        const double simCpu = CpuSecondsOfSimulators() - simCpuBefore;
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

        std::string sendTimes;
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
                std::snprintf(text, sizeof text,
                              ", simulator wall time to lay out and encode a frame %.1f us",
                              double(micros) / double(frames));
                sendTimes = text;
            }
        }
        for (auto& device : devices)
            device->Close(true);

        long long updates = 0, missed = 0;
        double worstGapMs = 0;
        for (auto& a : arrivals) {
            std::scoped_lock guard(a->lock);
            updates += static_cast<long long>(a->times.size());
            for (std::size_t k = 1; k < a->times.size(); ++k) {
                const double gap =
                    std::chrono::duration<double, std::milli>(a->times[k] - a->times[k - 1]).count();
                worstGapMs = std::max(worstGapMs, gap);
                if (gap > 2.0 * kPeriodMs)
                    ++missed;
            }
        }
        const double clientUs = updates ? cpu * 1e6 / double(updates) : 0;
        const double simUs = updates ? simCpu * 1e6 / double(updates) : 0;
        const double corePercent = 100.0 * cpu / elapsed / kInstruments;
        std::printf(
            "%s: %d analysers for %.1f s: %lld updates (%.1f per s per analyser), %lld missed periods, "
            "longest gap %.1f ms; client CPU %.1f us per update (%.2f %% of one core per analyser); "
            "simulator CPU %.1f us per update%s\n",
            model, kInstruments, elapsed, updates, double(updates) / elapsed / kInstruments, missed,
            worstGapMs, clientUs, corePercent, simUs, sendTimes.c_str());
        std::fflush(stdout);
        state.counters["updates"] = double(updates);
        state.counters["missed_periods"] = double(missed);
        state.counters["client_us_per_update"] = clientUs;
        state.counters["core_percent_per_analyser"] = corePercent;
        state.counters["sim_us_per_update"] = simUs;
    }
}

void PollEightQw760(benchmark::State& state)
{
    PollEight<device::QwDevice, FrameDisplay>(state, "QW760");
}

void PollEightQw750(benchmark::State& state)
{
    PollEight<device::Qw750Device, RawDisplay>(state, "QW750");
}

} // namespace

BENCHMARK(PollEightQw760)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(PollEightQw750)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
