#pragma once

#include <cstdint>

class QKeyEvent;

namespace remote {

// The X keysym of a key event. On the X11 platform Qt reports the keysym the X server computed from the
// layout and the modifiers (AltGr is its own level-3 key there, dead keys are dead keysyms, Control with a
// letter gives the letter); elsewhere (and for keys without one) a table of the special keys and the
// event's text serve. 0 when the key gives nothing.
uint32_t KeysymForEvent(const QKeyEvent& event);

// The frame command of a hot key (Control and Alt with a function key, Control with F11), or 0. Where the X
// keymap binds Control and Alt with a function key to a console switch (the "srvrkeys" of the common
// layouts), the X server takes those keys itself and no window sees them: Control and Shift with F3 to F12
// give the same commands.
int HotKeyCommand(const QKeyEvent& event);

// The index of a physical key, the same from its press to its release: the X key code where there is one.
uint32_t KeyIndex(const QKeyEvent& event);

} // namespace remote
