#pragma once

#include "sim/CommandTable.h"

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
void AddIntegrationCommands(CommandTable& table, int elements);

} // namespace sim::analyser
