// One data pass of the harmonic list view's sub-group table: six series over 501 orders (the harmonic and
// the interharmonic sub-group of each, 6012 cells) from one frame, beside the reference of formatting the
// same cells into texts alone, measured in the same run. The pass should stay within three times the
// reference: the table writes its cells into its model and tells the view once.
#include "bench/QtBenchMain.h"
#include "views/Overtonelist/CellTable.h"
#include "views/Overtonelist/GraphMgr.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"
#include "views/Overtonelist/Settings.h"
#include "views/Overtonelist/strategies/GroupLogic.h"
#include "views/Overtonelist/strategies/SubgroupView.h"
#include "views/Overtonelist/tests/Fixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

using namespace overtonelist;
using Clock = std::chrono::steady_clock;

// Seven elements of 501 harmonic and 500 interharmonic sub-group rows.
std::vector<uint8_t> MakeFrame()
{
    test::FrameWriter w;
    for (uint32_t e = 0; e < 7; ++e) {
        w.Section(e);
        std::vector<std::array<double, 4>> rows, inter;
        for (int n = 0; n <= 500; ++n) {
            rows.push_back({230.0 / (n + 1) + e, 5.0 / (n + 1), 100.0 / (n + 1), 100.0 / (n + 1)});
            if (n < 500)
                inter.push_back({0.01 * n, 0.002 * n, 0, 0});
        }
        w.Table(17, rows, 501);
        w.Table(18, inter, 500);
    }
    return w.Bytes();
}

void SubgroupPass(benchmark::State& state)
{
    QWidget host;
    host.resize(1200, 800);
    CHarmContainerView view;
    view.Create(&host);
    HarmViewSettings& settings = view.Settings();
    settings.mode = 0;
    for (std::size_t i = 0; i < settings.testItems.size(); ++i) {
        settings.testItems[i].element = static_cast<int>(i);
        settings.testItems[i].itemId = i % 2 ? 15 : 14;
    }
    view.Module().TakeFrame(MakeFrame());
    auto group = std::static_pointer_cast<GroupLogic>(view.Graphs()->GroupOf(0));
    auto display = std::static_pointer_cast<INormalDispLogic>(group->Display()->Logic());
    const data::CQwIECHarmonicData* data = view.Module().IecData();
    if (!data) {
        state.SkipWithError("the frame has no IEC harmonic data");
        return;
    }
    Clock::duration pass{}, reference{};
    std::size_t cells = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        display->OnData(MakeDataItems(0), false);
        QCoreApplication::processEvents();
        const Clock::time_point passed = Clock::now();
        // The reference: the same values read and formatted into texts, nothing else.
        const MetaList items = MakeDataItems(0);
        std::vector<QString> texts;
        texts.reserve(6012);
        for (const TestItem& item : settings.testItems) {
            for (const MetaPtr& meta : items) {
                meta->element = item.element;
                meta->itemId = item.itemId;
            }
            for (int n = 0; n <= 500; ++n) {
                double h = 0, i = 0;
                GetItemValue(n, data, items[0], &h);
                GetItemValue(n, data, items[1], &i);
                char text[64];
                std::snprintf(text, sizeof text, "%.5f", h);
                texts.push_back(QString::fromLatin1(text) + QStringLiteral("V"));
                std::snprintf(text, sizeof text, "%.4f", i);
                texts.push_back(QString::fromLatin1(text) + QStringLiteral("V"));
            }
        }
        benchmark::DoNotOptimize(texts);
        cells = texts.size();
        pass += passed - start;
        reference += Clock::now() - passed;
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        const auto us = [&](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() / iterations;
        };
        state.counters["pass_us"] = us(pass);
        state.counters["format_us"] = us(reference);
        state.counters["pass/format"] = us(reference) > 0 ? us(pass) / us(reference) : 0;
        state.counters["cells"] = static_cast<double>(cells);
    }
}
BENCHMARK(SubgroupPass)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunWithQt(argc, argv);
}
