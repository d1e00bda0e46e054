#pragma once

// Replaces the suite's tick for one test: the tick stands still until the test moves it, so the time-based
// states finish exactly where the test says. Restores the real tick when it goes.

#include "base/TickCount.h"

#include <cstdint>

namespace gridwarden::testing {

inline std::uint32_t& fakeTickValue()
{
    static std::uint32_t value = 0;
    return value;
}

inline std::uint32_t readFakeTick()
{
    return fakeTickValue();
}

class FakeTick {
public:
    explicit FakeTick(std::uint32_t start)
    {
        fakeTickValue() = start;
        Utility::SetTickSource(&readFakeTick);
    }
    ~FakeTick() { Utility::SetTickSource(nullptr); }
    FakeTick(const FakeTick&) = delete;
    FakeTick& operator=(const FakeTick&) = delete;

    void set(std::uint32_t tick) { fakeTickValue() = tick; }
    // Wraps like the real tick.
    void advance(std::uint32_t ms) { fakeTickValue() += ms; }
    std::uint32_t now() const { return fakeTickValue(); }
};

} // namespace gridwarden::testing
