#include "base/TickCount.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace Utility {

namespace {

std::uint64_t clockMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The scaled tick is base + (clock - clockBase) * scale, with base and clockBase taken at the last scale
// change so that the tick never jumps.
struct ScaledClock {
    std::mutex mutex;
    std::uint64_t clockBase = 0;
    std::uint64_t tickBase = 0;
    unsigned scale = 1;
    bool started = false;

    std::uint64_t tickLocked(std::uint64_t now)
    {
        if (!started) {
            // The tick counts from the clock's own zero, as a count since system start does.
            clockBase = now;
            tickBase = now;
            started = true;
        }
        return tickBase + (now - clockBase) * scale;
    }
};

ScaledClock& scaledClock()
{
    static ScaledClock clock;
    return clock;
}

std::atomic<TickSource> g_source{nullptr};

} // namespace

std::uint32_t GetTickCount32()
{
    if (TickSource source = g_source.load())
        return source();
    ScaledClock& clock = scaledClock();
    std::lock_guard lock(clock.mutex);
    return static_cast<std::uint32_t>(clock.tickLocked(clockMs()));
}

void SetTickScale(unsigned n)
{
    ScaledClock& clock = scaledClock();
    std::lock_guard lock(clock.mutex);
    const std::uint64_t now = clockMs();
    clock.tickBase = clock.tickLocked(now);
    clock.clockBase = now;
    clock.scale = n == 0 ? 1 : n;
}

unsigned GetTickScale()
{
    ScaledClock& clock = scaledClock();
    std::lock_guard lock(clock.mutex);
    return clock.scale;
}

void SetTickSource(TickSource source)
{
    g_source.store(source);
}

} // namespace Utility
