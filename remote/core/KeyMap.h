#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace remote {

// Which keysym each physical key pressed, so that a release releases what its press sent (the keysym a key
// gives can change while it is held, e.g. when Shift goes up first) and a focus loss releases every key
// still held. A key is named by its index: the window system's key code, or any other number that stays
// the same from a key's press to its release. Window thread only.
class KeyMap {
public:
    static constexpr uint32_t kNoKeysym = 0xFFFFFF;
    using Send = std::function<void(uint32_t keysym, bool down)>;

    // The key went down giving keysym: a keysym the key still holds is released first.
    void Press(uint32_t index, uint32_t keysym, const Send& send);
    // The key went up: what its press sent is released (nothing when it sent nothing).
    void Release(uint32_t index, const Send& send);
    // Releases every key still held (focus lost).
    void ReleaseAllKeys(const Send& send);
    // Forgets every held key without sending (focus gained).
    void Reset();
    bool AnyHeld() const { return !m_pressed.empty(); }
    uint32_t PressedKeysym(uint32_t index) const;

private:
    std::map<uint32_t, uint32_t> m_pressed;
};

// The keysym of a character without one of its own: Latin-1 characters are their own keysym, other
// printable characters the Unicode keysym 0x01000000 + code; control characters have none (kNoKeysym).
uint32_t KeysymForCharacter(uint32_t code);

} // namespace remote
