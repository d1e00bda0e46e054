/*
 * Each Run takes one frame and either returns to wait for another or reports to the context
 * through OnStateFinished. Counters, sums and start ticks stay in the state between frames. The
 * waiting state ignores the data, the statistics state averages it, the verification state asks a
 * predicate and the jump watch compares the ends of a sliding window.
 */
#include "views/gridwarden/core/TestState.h"

#include "base/TickCount.h"

#include <cmath>

namespace {

bool indexInRange(const GeneralData* data, int index)
{
    return data && index >= 0 && static_cast<size_t>(index) < data->values.size();
}

} // namespace

void DoNothingState::Run(GeneralData*, IStateContext* context, int)
{
    // Tested before the casts below, where -1 would become 4294967295: in milliseconds a wait of
    // about 49.7 days, not an endless one.
    if (limit == -1) {
        ++runCount;
        return;
    }
    if (mode == kFrames) {
        ++counted;
        ++runCount;
        if (counted < static_cast<unsigned>(limit))
            return;
        context->OnStateFinished(nullptr);
        return;
    }
    if (mode == kMilliseconds) {
        const std::uint32_t now = Utility::GetTickCount32();
        if (startTick == 0)
            startTick = now;
        // The unsigned difference holds across the tick's wrap: from 4294967000 to 500 it is 796
        // ms.
        if (now - startTick < static_cast<std::uint32_t>(limit))
            return;
        context->OnStateFinished(nullptr);
    }
}

void DoNothingState::Reset()
{
    counted = 0;
    startTick = 0;
    runCount = 0;
}

void StasticsState::Run(GeneralData* data, IStateContext* context, int index)
{
    ++samples;
    if (!indexInRange(data, index)) {
        context->OnStateFinished(nullptr);
        return;
    }
    sum += data->values[static_cast<size_t>(index)];
    if (mode == kFrames) {
        ++runCount;
        if (samples < limit)
            return;
        const StateResult result(sum / samples);
        context->OnStateFinished(&result);
        return;
    }
    if (mode == kMilliseconds) {
        const std::uint32_t now = Utility::GetTickCount32();
        if (startTick == 0)
            startTick = now;
        // The frame that reaches the limit is already in the sum: with 60000 ms and a frame every
        // second, 61 samples make the mean.
        if (now - startTick < static_cast<std::uint32_t>(limit))
            return;
        const StateResult result(sum / samples);
        context->OnStateFinished(&result);
    }
}

void DataVerifyState::Run(GeneralData* data, IStateContext* context, int)
{
    if (mode == kFrames) {
        ++runCount;
        ++verified;
        if (predicate(data) == 0 || verified > limit) {
            context->OnStateFinished(nullptr);
            return;
        }
        return;
    }
    if (mode == kMilliseconds) {
        const std::uint32_t now = Utility::GetTickCount32();
        if (startTick == 0)
            startTick = now;
        const std::uint32_t elapsed = now - startTick;
        // The predicate is asked on every frame, before the time counts, and gets data unchecked,
        // so it has to handle a null frame itself.
        if (predicate(data) == 0 || elapsed >= limit) {
            context->OnStateFinished(nullptr);
            return;
        }
    }
}

void DataVerifyState::Reset()
{
    startTick = 0;
    verified = 0;
    runCount = 0;
}

void CheckHopState::Run(GeneralData* data, IStateContext* context, int index)
{
    if (!indexInRange(data, index)) {
        context->OnStateFinished(nullptr);
        return;
    }
    samples.push_back(data->values[static_cast<size_t>(index)]);
    if (samples.size() < window)
        return;
    const double first = samples.front();
    const double last = samples.back();
    // The middle sample is not compared, and a difference equal to the threshold is no jump. With
    // threshold 5, the samples 10, 12, 14 differ by 4 and 10 is dropped; a 20 then makes |12 - 20|
    // = 8, and 12 and 20 are reported.
    if (std::fabs(first - last) <= threshold) {
        samples.pop_front();
        return;
    }
    const HopResult result(first, last);
    context->OnStateFinished(&result);
}

void CheckHopState::Reset()
{
    samples.clear();
    runCount = 0;
}
