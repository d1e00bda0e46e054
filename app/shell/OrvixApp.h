#pragma once

namespace shell {

// The main program from start to end: crash handler, application object and language texts, the message
// layer, the main frame (whose creation initialises the application object and writes the start message),
// the message loop, then the application object's Exit. Returns the process's exit code.
int RunOrvix(int argc, char** argv);

} // namespace shell
