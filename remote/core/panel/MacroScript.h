#pragma once

#include <functional>
#include <string>

// A panel macro: lines of two decimal numbers ending in CR LF. "k n" sends key k with press kind n,
// "-1 n" waits n ms, "-1 -1" pauses for the user; after every line the default interval is waited (-1:
// a pause instead). Negative waits other than -1 count as 0, so that no value blocks a replay for good.
namespace remote::panel {

struct MacroHooks {
    std::function<void(int key, int kind)> send;
    std::function<void(int ms)> wait;
    std::function<void()> pause;
    // False once the replay is to stop: checked before every pass and every line.
    std::function<bool()> running;
    // The passes still to run, shown before each pass when the count is positive.
    std::function<void(int passes)> showPasses;
};

// The line recording writes for a key (or, with key -1, a wait).
std::string MacroLine(int key, int kind);

// Line ends as the macro text keeps them (CR LF), from text whose lines end in LF or CR LF.
std::string WithCrLf(const std::string& text);

// Replays text passes times (negative: until running() turns false). Returns when the last pass ended or
// running() was false at a check.
void ReplayMacro(const std::string& text, int defaultInterval, int passes, const MacroHooks& hooks);

} // namespace remote::panel
