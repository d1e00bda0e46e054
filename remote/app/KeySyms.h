#pragma once

#include <cstdint>

class QKeyEvent;

namespace remote {

// The X keysym of a key event. On the X11 platform Qt reports the keysym itself; elsewhere (and for keys
// without one) a table of the special keys and the event's text serve. The full keyboard mapping of the
// viewer (dead keys, fake modifiers, Japanese layouts) replaces this when it comes.
uint32_t KeysymForEvent(const QKeyEvent& event);

} // namespace remote
