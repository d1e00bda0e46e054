#pragma once

// The data recorder's storage: a history recording written as the recorder stores it, a folder holding the
// meta-data database MXR900.mxs and one database per channel (the layout of compat/datavault/README.md,
// written here with SQLite directly). Twelve channels, six voltage and current pairs of a 50 Hz load, a
// trigger entry at the start of every second and a zero entry at every rising zero crossing.

#include <cstdint>
#include <string>

namespace sim::recorder {

struct HistoryOptions {
    std::string folder;
    int seconds = 2;
    int rate = 50000;
};

// False with a message in error when a database cannot be written.
bool WriteHistory(const HistoryOptions& options, std::string& error);

} // namespace sim::recorder
