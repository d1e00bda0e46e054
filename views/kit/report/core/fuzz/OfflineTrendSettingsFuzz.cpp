// The offline trend settings file is outside input: any bytes either decode to settings within their
// ranges, with a list of drawn trends that is one chain, or are refused; what decodes encodes back to the
// same bytes unless its list had to be rebuilt.
#include "views/kit/report/core/OfflineTrendSettings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tabulon;
    const auto s = DecodeOfflineTrendSettings(std::span<const uint8_t>(data, size));
    if (!s)
        return 0;
    if (s->screenCount < 1 || s->screenCount > kMaxTrendScreens || s->timeBase < 0 ||
        s->timeBase >= kTimeBaseCount || !IsTrendSlotChain(*s))
        std::abort();
    for (int n = 0; n < kTrendCount; ++n) {
        if (s->normal[n].item < 0 || s->normal[n].item >= kNormalTrendItems || s->iec[n].item < 0 ||
            s->iec[n].item >= kIecTrendItems || s->trendSlots[n].series != -1)
            std::abort();
    }
    // The walk the model makes when it removes a trend: from the newest through the previous links; it
    // ends within sixteen steps.
    int at = s->newest, steps = 0;
    while (at >= 0 && s->trendSlots[at].rank > 0) {
        at = s->trendSlots[at].previous;
        if (++steps > kTrendCount)
            std::abort();
    }
    const auto again = EncodeOfflineTrendSettings(*s);
    const size_t listAt = 1056; // the newest index and the trendSlots follow the entries
    if (std::memcmp(again.data(), data, listAt) != 0 || again.size() != size)
        std::abort();
    return 0;
}
