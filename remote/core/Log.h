#pragma once

namespace remote {

// The viewer's log: messages of level 0 and below go to the "Farglass" log file of the TempLog folder;
// levels 1 to 10 are never written.
void Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace remote
