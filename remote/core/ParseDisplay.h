#pragma once

#include <string>

namespace remote {

// The one rule that turns a server text into host and port: "host" (port 5900), "host:display" (display
// numbers below 100 mean port 5900 + display, larger numbers are ports) or "host::port".
// Returns false when a number is expected but none can be read.
bool ParseDisplay(const std::string& text, std::string& host, int& port);

} // namespace remote
