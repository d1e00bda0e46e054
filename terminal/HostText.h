#pragma once

// Texts a display takes from its host: request 19 by name, copied at once and cut to the room the display
// has for it. Texts are UTF-8 inside the process, so a cut never falls inside a character.

#include "app/sdk/DisplayHostTable.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace terminal {

// The length of the longest prefix of text that is at most maxBytes long and does not end inside a UTF-8
// character. Bytes that are not UTF-8 are counted as characters of one byte each.
std::size_t Utf8Prefix(std::string_view text, std::size_t maxBytes);

// The text named `name` (request 19 through host.Request), copied and cut to at most maxBytes bytes
// (kSoftKeyLabelBytes for a soft-key label). Empty when the entry is absent, the host does not serve the
// request, or it has no such text: a missing text shows empty. User-interface thread.
std::string RequestText(const DisplayHostEntries& host, const char* name,
                        std::size_t maxBytes = kDisplayTextBytes);

// Copies text into buffer of `capacity` bytes with a terminating NUL, cut so that it fits; returns the
// bytes written before the NUL (0, nothing written, for a null buffer or no capacity).
std::size_t CopyText(std::string_view text, char* buffer, std::size_t capacity);

} // namespace terminal
