#pragma once

// What the two poll benches share: eight simulated analysers of a family at a 50 ms update rate, the
// rounds and the goal, the views' stand-ins (each family's display interface; the QW750 view copies the
// whole frame, the QW760 view keeps the shared frame) and the device clients connected to their
// simulators. A stand-in tells its counter of every update it is given.
#include "app/device/Qw750Device.h"
#include "app/device/QwDevice.h"
#include "tests/support/SimProcess.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bench {

constexpr int kInstruments = 8;
constexpr std::uint32_t kRateMs = 50;
constexpr int kPeriodMs = 50;
constexpr int kRounds = 5;
// The device client may spend at most this many times the plain poller's CPU per update.
constexpr double kGoalRatio = 1.3;

// ORVIX_BENCH_SECONDS, 10 unless set to a positive number.
inline int Seconds()
{
    const char* text = std::getenv("ORVIX_BENCH_SECONDS");
    const int seconds = text ? std::atoi(text) : 10;
    return seconds > 0 ? seconds : 10;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

using Sims = std::vector<std::unique_ptr<support::SimProcess>>;

// One simulator per instrument, at the addresses `address` gives; false when one did not start.
inline bool StartSims(Sims& sims, const char* model, std::string (*address)(int))
{
    for (int i = 0; i < kInstruments; ++i) {
        sims.push_back(std::make_unique<support::SimProcess>(
            std::vector<std::string>{"--model", model, "--elements", "6", "--address", address(i)}));
        if (!sims.back()->started())
            return false;
    }
    return true;
}

// Keys, changes and hiding do nothing.
template <class Interface, class Counter> class StandInDisplay : public Interface {
public:
    explicit StandInDisplay(Counter& counter) : m_counter(counter) {}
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
    Counter& m_counter;
};

template <class Counter> class RawDisplay final : public StandInDisplay<IQw750Display, Counter> {
public:
    using StandInDisplay<IQw750Display, Counter>::StandInDisplay;
    int Attach(const void*, IQwInfo*) override { return 1; }
    void Show(IQwInfo*) override {}
    void OnData(const void* bytes, int length) override
    {
        // A view copies what it keeps; this one keeps the whole frame.
        m_kept.assign(static_cast<const std::uint8_t*>(bytes),
                      static_cast<const std::uint8_t*>(bytes) + length);
        this->m_counter.Add();
    }

private:
    std::vector<std::uint8_t> m_kept;
};

template <class Counter> class FrameDisplay final : public StandInDisplay<IQwDisplay, Counter> {
public:
    using StandInDisplay<IQwDisplay, Counter>::StandInDisplay;
    int Attach(const void*, QwInfo*) override { return 1; }
    void Show(QwInfo*) override {}
    void OnData(const QW_DATA_HDR*, const QW_DATA*, const QW_DATA_EX*, int, int, int) override {}
    // A view keeps the shared frame (one reference), as the views of this family do.
    void OnFrame(const Utility::SmartPtr<QwLiveFrame>& frame) override
    {
        m_kept = frame;
        this->m_counter.Add();
    }

private:
    Utility::SmartPtr<QwLiveFrame> m_kept;
};

// Eight device clients of `model`, each connected to its simulator with a display counting into its own
// counter and the rate set; false with `error` set when one did not connect (those connected are closed).
template <class Device, class Display, class Counter>
bool ConnectDevices(const Sims& sims, const char* model, std::string (*address)(int),
                    std::vector<std::unique_ptr<Device>>& devices,
                    std::vector<std::unique_ptr<Counter>>& counters,
                    std::vector<std::unique_ptr<Display>>& displays, std::string& error)
{
    const std::wstring wideModel(model, model + std::strlen(model));
    for (int i = 0; i < kInstruments; ++i) {
        DeviceCreateInfo info;
        const std::wstring name = L"analyser" + std::to_wstring(i);
        info.model = wideModel.c_str();
        info.name = name.c_str();
        info.ethernet.SetHost(address(i).c_str());
        info.ethernet.port = sims[std::size_t(i)]->port();
        devices.push_back(std::make_unique<Device>());
        counters.push_back(std::make_unique<Counter>());
        displays.push_back(std::make_unique<Display>(*counters.back()));
        Device& device = *devices.back();
        if (!device.Create(&info) || !device.Connect(L"bench")) {
            error = "an analyser did not connect";
            for (auto& d : devices)
                d->Close(true);
            return false;
        }
        device.AddDisplay(displays.back().get());
        device.Controller().SetRate(kRateMs);
    }
    return true;
}

} // namespace bench
