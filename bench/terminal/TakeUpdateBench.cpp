// The acquisition thread decodes every update's header and extended blocks and makes the one shared frame
// that all the device's displays receive; a vector display that wants the update then takes it under its
// frame lock: it keeps the frame's reference when the frame is what its copies would be (the normal and
// harmonic modes on a device of the display's counts), else it copies the records. Decode, frame and
// take are timed on the same update, one after the other in each iteration, so the ratio (take / decode)
// compares like with like; copy_us is the deep copy of both records that the display made before it
// kept shared frames, and frame_us the device's making of the frame, paid once for all its displays. The
// blocks are the simulator's, for 4 and 7 elements, in the normal mode (0), the harmonic-and-spectrum mode
// (130) and the FFT mode (128), whose spectrum the display does not copy. The sample block, which the
// device also decodes and the vector display never copies, is left out of the decode: the ratio is the
// larger for it.
#include "app/scpi/DataBlocks.h"
#include "sim/analyser/Blocks.h"
#include "terminal/items/FrameCopy.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void TakeUpdate(benchmark::State& state)
{
    const auto elements = static_cast<std::uint32_t>(state.range(0));
    const auto mode = static_cast<std::uint32_t>(state.range(1));
    const std::uint32_t groups = elements <= 5 ? 2 : 3;
    sim::analyser::BlockSettings settings;
    settings.elements = elements;
    settings.groups = groups;
    settings.channelEnable.assign(elements, 1);
    const sim::analyser::BlockEncoder encoder(settings);
    const std::vector<std::uint8_t> headerBytes = encoder.header(mode);
    const std::vector<std::uint8_t> extendedBytes = encoder.extended(mode);

    SCPI_COMM::QwDataHdrBlock header(elements, groups);
    SCPI_COMM::QwDataExBlock extended({}, elements, groups);
    const FrameCounts counts{elements, groups};
    TakenFrame taken;
    QW_DATA_HDR headerCopy;
    QW_DATA_EX extendedCopy;
    Clock::duration decode{}, frame{}, take{}, copy{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const bool decoded = header.Attach(headerBytes) && extended.Load(extendedBytes, mode);
        const Clock::time_point decodedAt = Clock::now();
        const Utility::SmartPtr<QwLiveFrame> update =
            QwLiveFrame::Make(header.record(), QW_DATA(), extended.record());
        const Clock::time_point madeAt = Clock::now();
        const bool kept = taken.Take(update, counts);
        const Clock::time_point takenAt = Clock::now();
        FreeExtFrame(&extendedCopy);
        FreeHeaderFrame(&headerCopy);
        const bool copied = CopyExtFrame(&extended.record(), &extendedCopy, counts) &&
                            CopyHeaderFrame(&header.record(), &headerCopy, counts);
        const Clock::time_point copiedAt = Clock::now();
        if (!decoded || !kept || !copied) {
            state.SkipWithError("the simulator's update was refused");
            break;
        }
        benchmark::DoNotOptimize(taken);
        benchmark::DoNotOptimize(extendedCopy);
        benchmark::DoNotOptimize(headerCopy);
        decode += decodedAt - start;
        frame += madeAt - decodedAt;
        take += takenAt - madeAt;
        copy += copiedAt - takenAt;
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0) {
        const auto us = [&](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() / iterations;
        };
        const double decodeUs = us(decode), takeUs = us(take), copyUs = us(copy);
        state.counters["decode_us"] = decodeUs;
        state.counters["frame_us"] = us(frame);
        state.counters["take_us"] = takeUs;
        state.counters["copy_us"] = copyUs;
        state.counters["take/decode"] = decodeUs > 0 ? takeUs / decodeUs : 0;
        state.counters["copy/decode"] = decodeUs > 0 ? copyUs / decodeUs : 0;
        state.counters["shared"] = taken.Shared() ? 1 : 0;
    }
    state.counters["bytes"] = static_cast<double>(headerBytes.size() + extendedBytes.size());
}

} // namespace

BENCHMARK(TakeUpdate)->ArgNames({"elements", "mode"})->ArgsProduct({{4, 7}, {0, 130, 128}});
