#pragma once

#include "sim/CommandTable.h"

#include <memory>
#include <string>
#include <vector>

namespace sim::analyser {

// What a QW760-family analyser was told, for tests that check a view's set-up command by command:
//   :SIMulator:HISTory?        the headers received since the last clear, in order, joined by ' ', as
//                              the client spelt them; the data polls (:SYSTem:QWDAta...) and the
//                              simulator's own commands are left out, as they come with every update
//   :SIMulator:HISTory:CLEar   empties it
// Bounded, so that a long session does not grow the simulator without end.
class CommandHistory {
public:
    void record(const Command& command);
    void addCommands(CommandTable& table);

private:
    std::vector<std::string> m_headers;
};

} // namespace sim::analyser
