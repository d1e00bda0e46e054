#pragma once

#include "sim/CommandTable.h"
#include "sim/Faults.h"
#include "sim/Instrument.h"

#include <string>
#include <string_view>

namespace sim {

// Registers the simulator's own control commands (not an instrument's) in a table:
//   :SIMulator:FAULt <rule>   arm a fault (see Faults.h for the rule)
//   :SIMulator:FAULt?         the armed faults, or NONE
//   :SIMulator:FAULt:CLEar    disarm every fault
// Their ids start with "sim.", and faults never apply to them.
void AddControlCommands(CommandTable& table, FaultPlan& faults);

// What the server does after one command: send these bytes (possibly none), then close the link or not.
struct Outcome {
    std::string bytes;
    bool close = false;
};

// Runs one command text through the instrument's table and the armed faults.
class Session {
public:
    Session(Instrument& instrument, FaultPlan& faults, bool verbose)
        : m_instrument(instrument), m_faults(faults), m_verbose(verbose)
    {
    }

    Outcome process(std::string_view commandText);

private:
    Instrument& m_instrument;
    FaultPlan& m_faults;
    bool m_verbose;
};

} // namespace sim
