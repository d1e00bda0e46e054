#pragma once

#include "sim/CommandTable.h"
#include "sim/analyser/Layout.h"

#include <array>
#include <functional>
#include <memory>

namespace sim::analyser {

// Registers the integration of a QW760-family analyser: its mode, its timers (the form without a number
// sets every element's, as the whole-instrument start runs them all) and the state machine behind
// ":INTegrate:STARt", ":STOP", ":RESet" and ":STATe?". Each element integrates on its own; the commands
// without an argument act on every element, with an element list ("1,3") on those elements only (a list
// naming an element the instrument lacks is refused whole). A start runs a reset or stopped integration,
// a stop holds a running one, a reset clears a stopped or timed-up one (a running one is stopped first);
// a running integration reaches its timer and is then "TIMEUP", or, in the continuous modes, starts over.
// The state query without an argument answers for the instrument: "START" while any element runs, else
// "STOP" while any is stopped, else "TIMEUP" while any has timed up, else "RESET".
//
// While an element's integration runs it counts each stretch of time at the element's values of that
// stretch: `rates` gives, for an element (1-based), what each integration field gains per second (WP in Wh
// per second, and so on; the maximum and the efficiencies are taken as they stand). The totals answer the
// integrated time and values up to now; a reset clears them.
using IntegrationFields = std::array<double, layout::kIntegrationFields>;
using IntegrationRates = std::function<IntegrationFields(int element)>;
// The time the integration counts in, in seconds; empty: the wall clock. A simulator whose values follow
// its update clock counts on that clock, so that a stretch of constant values integrates exactly.
using IntegrationClock = std::function<double()>;

class IntegrationTotals {
public:
    virtual ~IntegrationTotals() = default;
    // Counts every running element up to now at the rates it ran with; call it before the values change.
    virtual void advanceAll() = 0;
    virtual double seconds(int element) = 0;
    virtual IntegrationFields values(int element) = 0;
};

std::shared_ptr<IntegrationTotals> AddIntegrationCommands(CommandTable& table, int elements,
                                                          IntegrationRates rates = {},
                                                          IntegrationClock clock = {});

} // namespace sim::analyser
