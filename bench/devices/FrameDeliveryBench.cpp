// What one update costs a device with several views that keep the latest update: the shared frame (one
// reference per view) against each view copying the records, at the size of a seven-element analyser's
// update with 2560 samples per channel.
#include "app/device/DisplayList.h"
#include "app/sdk/LiveFrame.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace {

Utility::SmartPtr<QwLiveFrame> MakeFrame()
{
    auto samples = QW_DATA::Create(8, 2560);
    return QwLiveFrame::Make(QW_DATA_HDR::Create(7), samples ? std::move(*samples) : QW_DATA(), QW_DATA_EX());
}

struct KeepingView {
    Utility::SmartPtr<QwLiveFrame> kept;
};

struct CopyingView {
    std::optional<QW_DATA_HDR> header;
    std::optional<QW_DATA> samples;
};

void SharedFrame(benchmark::State& state)
{
    std::vector<KeepingView> views(static_cast<size_t>(state.range(0)));
    device::DisplayList<KeepingView> list;
    for (auto& view : views)
        list.Add(&view, [](KeepingView*) { return true; });
    for (auto _ : state) {
        auto frame = MakeFrame();
        list.ForEach([&frame](KeepingView* view) { view->kept = frame; });
    }
}

void CopyPerView(benchmark::State& state)
{
    std::vector<CopyingView> views(static_cast<size_t>(state.range(0)));
    device::DisplayList<CopyingView> list;
    for (auto& view : views)
        list.Add(&view, [](CopyingView*) { return true; });
    for (auto _ : state) {
        auto frame = MakeFrame();
        list.ForEach([&frame](CopyingView* view) {
            view->header = frame->Header();
            view->samples = frame->Samples();
        });
    }
}

} // namespace

BENCHMARK(SharedFrame)->Arg(1)->Arg(4)->Arg(8);
BENCHMARK(CopyPerView)->Arg(1)->Arg(4)->Arg(8);
