// The trend settings file is outside input: any bytes load either as settings within their ranges or as
// the defaults.
#include "views/Driftline/core/TrendSettings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const trend::TrendSettings defaults = trend::TrendSettings::Defaults();
    const auto s = trend::DecodeTrendSettings(std::span<const uint8_t>(data, size), defaults);
    if (!s)
        return 0;
    if (s->screenCount < 1 || s->screenCount > trend::kMaxScreens || s->timeBase < 0 || s->timeBase > 6 ||
        s->lastTraced < 0 || s->lastTraced >= trend::kTrendCount)
        std::abort();
    for (int n = 0; n < trend::kTrendCount; ++n) {
        const auto& t = s->trends[n];
        const auto& a = s->traces[n];
        if (t.item < 0 || t.item >= trend::kItemRows || !(t.lower <= t.upper) || !std::isfinite(t.upper) ||
            a.screen >= s->screenCount || a.screen < -1 || a.traceId != -1)
            std::abort();
    }
    // What decodes encodes back to the same bytes.
    const auto again = trend::EncodeTrendSettings(*s);
    for (size_t i = 0; i < size; ++i)
        if (again[i] != data[i])
            std::abort();
    return 0;
}
