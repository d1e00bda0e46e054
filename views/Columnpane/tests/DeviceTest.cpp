// The bar-graph view on a power-meter device connected to the simulator (offscreen): a view that goes
// leaves the device's displays, so the frames the device reads on for another view never reach it.
#include "app/device/PMDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "tests/support/OffscreenQt.h"
#include "views/Columnpane/BarGraphView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ColumnpaneDeviceTests"));

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    QTimer tick;
    tick.start(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A power-meter view that only counts the readings it is given.
struct ReadingCounter final : IPMView {
    bool QueryInterface(int id, void** out) override
    {
        void* part = id == IID_PM_VIEW ? static_cast<IPMView*>(this) : nullptr;
        if (out)
            *out = part;
        return part != nullptr;
    }
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>&) override { ++readings; }
    void OnADData(const Utility::SmartPtr<qw40::ADData>&) override {}
    std::atomic<int> readings{0};
};

} // namespace

TEST(BarGraphOnDevice, AClosedViewGetsNoReadingsWhileTheDeviceReadsOn)
{
    devtest::AnalyserBench<PMDevice> bench({"--model", "QW45"}, L"QW45-IP:127.0.0.1", L"QW45");
    ASSERT_TRUE(bench.Connect());
    auto view = std::make_unique<columnpane::ColumnpaneImpl>();
    bench.device.AddDisplay(static_cast<IAnalysis*>(view.get()));
    view->SetSource(&bench.device);
    view->StartMeasure();
    ASSERT_TRUE(view->IsRunning());
    // Another view keeps the device reading; the bar-graph view goes without stopping it.
    ASSERT_TRUE(bench.device.StartView(L"数值列表", 0, true));
    view.reset();
    ReadingCounter other;
    bench.device.AddDisplay(&other);
    ASSERT_TRUE(PumpUntil([&] { return other.readings >= 3; }));
    bench.device.RemoveDisplay(&other);
}
