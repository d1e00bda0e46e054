/*
 * Remembers, per key index, the keysym its press sent, so that releases are built from this record
 * and not from the key's present meaning. Press fills the map, Release and ReleaseAllKeys empty it
 * through the caller's send, and Reset empties it silently.
 */
#include "remote/core/KeyMap.h"

#include "remote/core/Log.h"

namespace remote {

void KeyMap::Press(uint32_t index, uint32_t keysym, const Send& send)
{
    // Returns before the lookup, so a keysym held from an earlier press stays recorded and its
    // release still goes out.
    if (keysym == kNoKeysym)
        return;
    auto held = m_pressed.find(index);
    if (held != m_pressed.end()) {
        Log(4, "The key 0x%x has been pressed -> Release previous associated KeySym 0x%08x\n", index,
            held->second);
        // An auto-repeated press comes here too: the same keysym is released, then pressed again.
        send(held->second, false);
        m_pressed.erase(held);
    }
    Log(8, "Send KeySym 0x%08x (press)\n", keysym);
    send(keysym, true);
    m_pressed[index] = keysym;
}

void KeyMap::Release(uint32_t index, const Send& send)
{
    auto held = m_pressed.find(index);
    if (held == m_pressed.end()) {
        Log(8, "No associated KeySym\n");
        return;
    }
    const uint32_t keysym = held->second;
    m_pressed.erase(held);
    Log(8, "Send KeySym 0x%08x (release)\n", keysym);
    send(keysym, false);
}

void KeyMap::ReleaseAllKeys(const Send& send)
{
    std::map<uint32_t, uint32_t> held;
    // Emptied before sending, so AnyHeld is already false while send runs.
    held.swap(m_pressed);
    for (const auto& [index, keysym] : held) {
        Log(7, "\nReleasing key 0x%x -> Send KeySym 0x%08x (release)\n", index, keysym);
        send(keysym, false);
    }
}

void KeyMap::Reset()
{
    Log(8, "Reset keyboard for first use\n");
    m_pressed.clear();
}

uint32_t KeyMap::PressedKeysym(uint32_t index) const
{
    auto held = m_pressed.find(index);
    return held == m_pressed.end() ? kNoKeysym : held->second;
}

uint32_t KeysymForCharacter(uint32_t code)
{
    if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF))
        return code;
    if (code < 0x100 || code > 0x10FFFF)
        return KeyMap::kNoKeysym;
    // The euro sign, 0x20AC, gives 0x010020AC.
    return 0x01000000u + code;
}

} // namespace remote
