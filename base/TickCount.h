#pragma once

#include <cstdint>

namespace Utility {

// The suite's millisecond tick: a 32-bit count that wraps after about 49.7 days, so callers compare two
// ticks only by their unsigned difference (now - start), which stays right across the wrap.
// Any thread may read it.
ORVIX_EXPORT std::uint32_t GetTickCount32();

// Test aid, called only by test programs: from now on the tick runs n times as fast as the clock (n >= 1;
// 0 is taken as 1). The tick stays continuous across the change, so running differences never jump back.
ORVIX_EXPORT void SetTickScale(unsigned n);
ORVIX_EXPORT unsigned GetTickScale();

// Test aid: replaces the clock the tick reads (null restores the real one). A fake source returns the
// tick itself; the scale does not apply to it.
using TickSource = std::uint32_t (*)();
ORVIX_EXPORT void SetTickSource(TickSource source);

} // namespace Utility
