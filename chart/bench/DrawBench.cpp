// Draws one wave row of 1, 10 and 100 million samples into a 1920 x 400 image. The row thins dense
// channels by its stride, so a redraw should cost about the same for every sample count: the goal is
// the 100 million case within three times the 1 million case. "whole" shows all the data, "zoomed" a
// hundredth of it.
#include "chart/IWaveRow.h"
#include "chart/Plotsmith.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace chart;

struct RowDeleter {
    void operator()(IChartRow* r) const { DeleteChartRow(r); }
};

// One row at a time: the 100 million sample store alone takes 2.4 GB.
struct Fixture {
    long long samples = 0;
    std::unique_ptr<IChartRow, RowDeleter> row;

    IWaveRow* get(long long n)
    {
        if (samples != n) {
            row.reset();
            row.reset(CreateChartRow(L"bench", nullptr, 0, L"V", 0, 0));
            IWaveRow* w = ToWaveRow(row.get());
            w->ShowLegend(0);
            const int id = w->AddChannel(L"signal", RGB(255, 255, 0), -1.5, 1.5);
            for (long long i = 0; i < n; ++i) {
                const double x = double(i) / double(n);
                w->AddSample(id, std::sin(x * 2000) + 0.2 * std::sin(x * 31337), x, true, false);
            }
            samples = n;
        }
        return ToWaveRow(row.get());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void drawRow(benchmark::State& state, double visibleFraction)
{
    IWaveRow* row = fixture().get(state.range(0));
    QImage image(1920, 400, QImage::Format_ARGB32_Premultiplied);
    const RECT plot{0, 0, 1920, 400};
    const double xMin = 0.25, xMax = xMin + visibleFraction;
    row->OnXRangeChanged(xMin, xMax);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter p(&image);
        row->Draw(&p, &plot, xMin, xMax);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = double(state.range(0));
}

void BM_RedrawWhole(benchmark::State& state)
{
    drawRow(state, 1.0);
}

void BM_RedrawZoomed(benchmark::State& state)
{
    drawRow(state, 0.01);
}

BENCHMARK(BM_RedrawWhole)->Arg(1'000'000)->Arg(10'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawZoomed)->Arg(1'000'000)->Arg(10'000'000)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

} // namespace

// Its own main: painting text needs a Qt application, which must go before main returns.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().row.reset();
    return 0;
}
