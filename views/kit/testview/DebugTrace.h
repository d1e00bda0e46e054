#pragma once

// A line of diagnostic text for the ride-through and flicker views: formatted (at most 511 characters) and
// written to the base library's logger "DebugTrace" (off unless a setting raises it). Returns 1 always.
int DebugTrace(const wchar_t* format, ...);
