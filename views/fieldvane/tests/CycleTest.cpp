// The storage cycle on a simulated QW760 through the device's own controller, offscreen: the storage
// stays on for the whole 10 s between its start and its stop.
#include "app/device/QwDevice.h"
#include "app/device/tests/AnalyserBench.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "views/fieldvane/StorageCycle.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<compat::winmsg::QtMessageLayer>("FieldvaneCycleTests"));

// Runs the event loop until the steady clock stands `ms` milliseconds into a second.
void WaitForPhase(int ms)
{
    using namespace std::chrono;
    const auto now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>((1000 + ms - now % 1000) % 1000 + 1000), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

// An event-loop timer of the default kind may end up to 5 % early, rounded to a whole second of the
// clock: with the storage started a quarter into a second, a 10 s wait of that kind ends 9.75 s later.
TEST(FieldvaneCycle, TheStorageStopsNoEarlierThan10SecondsAfterItsStart)
{
    devtest::AnalyserBench<device::QwDevice> bench({"--model", "QW760", "--elements", "4"}, L"analyser",
                                                   L"QW760");
    ASSERT_TRUE(bench.sim.started());
    ASSERT_TRUE(bench.device.Create(&bench.info));
    fieldvane::StorageCycle cycle;
    WaitForPhase(200);
    QEventLoop loop;
    bool finished = false;
    cycle.Run(&bench.device, [&]() {
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    EXPECT_TRUE(cycle.Failures().empty());
    EXPECT_GE(cycle.StoredMs(), fieldvane::StorageCycle::kStorageMs);
    bench.device.Close(true);
}

} // namespace
