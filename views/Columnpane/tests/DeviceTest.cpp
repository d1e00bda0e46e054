// The bar-graph view on a power-meter device connected to the simulator (offscreen): the bars are the
// simulated meter's harmonics, and a view that goes leaves the device's displays, so the frames the device
// reads on for another view never reach it.
#include "app/device/PMDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"
#include "chart/IChartRow.h"
#include "views/Columnpane/BarGraphView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <functional>
#include <memory>
#include <numbers>

using namespace std::chrono_literals;

namespace {

const auto* const kQt =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("ColumnpaneDeviceTests"));

using support::PumpUntil;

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

// The top of bar j of strip k.
double Bar(columnpane::ColumnpaneImpl& v, int k, int j)
{
    double top = 0, bottom = 0;
    v.Row(k)->GetBarValues(static_cast<unsigned>(j), &top, &bottom);
    return std::max(top, bottom);
}

} // namespace

TEST(BarGraphOnDevice, BarsAreTheSimulatedMetersHarmonicsForOrdersOneToFifty)
{
    devtest::AnalyserBench<PMDevice> bench({"--model", "QW45"}, L"QW45-IP:127.0.0.1", L"QW45");
    ASSERT_TRUE(bench.Connect());
    columnpane::ColumnpaneImpl view;
    bench.device.AddDisplay(static_cast<IAnalysis*>(&view));
    view.SetSource(&bench.device);
    view.StartMeasure();
    // Strip 0 is U of element 1, strip 2 P of element 3.
    ASSERT_TRUE(PumpUntil([&] { return Bar(view, 0, 0) > 0 && Bar(view, 2, 0) > 0; })) << "no bars";
    // The simulated meter (as its maker states it): element e carries (230 + e) V and (5e + 0.5) A, the
    // voltage swinging by 2 % over 40 readings and the load by 10 % over 64, the active power 0.9 of U x I,
    // and order n of each quantity 1/n of its fundamental. One reading explains every bar.
    const double u1 = Bar(view, 0, 0), p3 = Bar(view, 2, 0);
    bool explained = false;
    for (int r = 0; r < 320 && !explained; ++r) {
        const double vf = 1 + 0.02 * std::sin(2 * std::numbers::pi * (r % 40) / 40.0);
        const double lf = 1 + 0.1 * std::sin(2 * std::numbers::pi * (r % 64) / 64.0);
        explained =
            std::fabs(u1 - 231 * vf) < 1e-6 * u1 && std::fabs(p3 - 0.9 * 233 * vf * 15.5 * lf) < 1e-6 * p3;
    }
    EXPECT_TRUE(explained) << "U1 " << u1 << " P3 " << p3;
    for (int n = 1; n <= 50; ++n) {
        EXPECT_NEAR(Bar(view, 0, n - 1), u1 / n, 1e-6 * u1) << "U order " << n;
        EXPECT_NEAR(Bar(view, 2, n - 1), p3 / n, 1e-6 * p3) << "P order " << n;
    }
    view.StopMeasure();
    bench.device.RemoveDisplay(static_cast<IAnalysis*>(&view));
}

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
