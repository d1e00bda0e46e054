#pragma once

#include <ctime>
#include <string>

namespace shell {

// Installs the program's crash handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. On a crash it
// writes the signal and a backtrace of the faulting thread (return addresses and symbol names, no memory
// contents) to "Orvix_<local time>.dmp" in folder and to stderr, names the file in a last line on stderr,
// and ends the process with the signal's default action. The handler only calls async-signal-safe
// functions and shows no dialog. Call once, first thing in main; folder is copied.
bool InstallCrashHandler(const std::string& folder);

// The crash file's name for a time: "/Orvix_%Y_%m_%d_%H_%M_%S.dmp" of the local time now + utcOffset
// seconds. Written into buffer (NUL-terminated); false when it does not fit. Async-signal-safe.
bool FormatDumpFileName(std::time_t now, long utcOffset, char* buffer, std::size_t size);

} // namespace shell
