#pragma once

// What both analyser families do alike: the poll interval of an update rate, and the mode switch on their
// link (the instrument takes a new display mode only with no cycle-by-cycle, flicker or integration run
// going, so those are ended, an integration that runs stopped first, before the mode is sent).

#include <cstdint>

namespace device {

// The poll interval both analyser families use for an update rate in milliseconds: the rate less the 50 ms
// an update takes to fetch, never below 50.
inline int AnalyserPollInterval(uint32_t rate)
{
    return rate > 50 ? static_cast<int>(rate - 50) : 50;
}

// On the connection object `c` (either analyser family's): 0 when every step and the mode were taken,
// else 1. Runs inside one exchange on the link.
template <class Comm> int SwitchDisplayMode(Comm& c, int mode)
{
    int state = 0;
    if (c.GetCbCycleState(state) != 0)
        return 1;
    if (state != 0 && c.CbCycleReset() == 1)
        return 1;
    if (c.GetFlickerState(state) != 0)
        return 1;
    if (state != 0 && c.FlickerReset() == 1)
        return 1;
    if (c.GetIntegrateState(-1, state) != 0)
        return 1;
    if (state == 2) {
        if (c.IntegrateStop() == 1 || c.IntegrateReset() == 1)
            return 1;
    } else if (state != 1 && c.IntegrateReset() == 1) {
        return 1;
    }
    return c.SetDisplayMode(mode) == 0 ? 0 : 1;
}

} // namespace device
