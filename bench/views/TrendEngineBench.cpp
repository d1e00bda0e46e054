// One frame through the trend engine with all 16 trends on (parse, value look-up, caption, y range and a
// sample into each trace) beside the parse of the same frame alone, measured in the same run. The engine's
// work should stay within twice the parse.
#include "bench/QtBenchMain.h"
#include "data/CQwDataContainer.h"
#include "data/tests/FakeQwInfo.h"
#include "data/tests/FrameFixture.h"
#include "views/Driftline/TrendEngine.h"
#include "views/kit/report/core/TrendSettings.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <stdlib.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void SixteenTrends(benchmark::State& state)
{
    char folder[] = "/tmp/trend-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/QW_trend";
    trend::TrendSettings all = trend::TrendSettings::Defaults();
    for (auto& t : all.trends)
        t.enabled = 1;
    if (!trend::SaveTrendSettings(path, all)) {
        state.SkipWithError("settings not written");
        return;
    }
    const std::vector<uint8_t> frame = data::test::LoadFrame("normal");
    data::test::FakeQwInfo info{7};
    std::array<std::unique_ptr<QWidget>, trend::kMaxScreens> panes;
    for (auto& p : panes) {
        p = std::make_unique<QWidget>();
        p->resize(1200, 200);
    }
    trend::CQwSubdisplay engine(path);
    engine.AttachInfo(&info);
    engine.BuildScreens([&](int n) { return panes[static_cast<size_t>(n)].get(); }, [] { return 100u; });
    data::CQwDataContainer parser;
    Clock::duration pass{}, reference{};
    long frames = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        engine.CopyFrame(frame.data(), static_cast<int>(frame.size()));
        engine.ProcessFrame();
        const Clock::time_point passed = Clock::now();
        // The reference: the frame parsed alone.
        parser.Reset();
        benchmark::DoNotOptimize(parser.Parse(bytes::Bytes(frame.data(), frame.size())));
        reference += Clock::now() - passed;
        pass += passed - start;
        // A long run's traces are cleared now and then, as the view's 清除 does.
        if (++frames % 20000 == 0)
            engine.ChangeSetting(0, trend::kClear, 0);
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        const auto us = [&](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() / iterations;
        };
        state.counters["engine_us"] = us(pass);
        state.counters["parse_us"] = us(reference);
        state.counters["engine/parse"] = us(reference) > 0 ? us(pass) / us(reference) : 0;
    }
}
BENCHMARK(SixteenTrends)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithQt(argc, argv);
}
