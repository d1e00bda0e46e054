/*
 * Maps Qt key events to X keysyms, to frame command numbers and to key indexes, without keeping
 * state between calls. The keysym lookup goes from the most exact source to the least: the native
 * keysym, the table, the function keys, the event's text and last the Qt key code. The hot-key
 * path first reduces the event to a function key number from 1 to 12, then lets the modifiers
 * choose the command. In each step 0 means no match.
 */
#include "remote/app/KeySyms.h"

#include "remote/core/KeyMap.h"

#include <QKeyEvent>

namespace remote {

namespace {
struct KeyRow {
    int qtKey;
    uint32_t keysym;
};
// Searched only when the event has no native keysym. Qt reports Shift with Tab as Backtab, so both
// rows give the Tab keysym. Qt's codes for Shift, Control and Alt do not tell left from right, so
// the left key's keysym stands for both.
constexpr KeyRow kSpecialKeys[] = {
    {Qt::Key_Backspace, 0xFF08}, {Qt::Key_Tab, 0xFF09},      {Qt::Key_Backtab, 0xFF09},
    {Qt::Key_Return, 0xFF0D},    {Qt::Key_Enter, 0xFF8D},    {Qt::Key_Escape, 0xFF1B},
    {Qt::Key_Delete, 0xFFFF},    {Qt::Key_Home, 0xFF50},     {Qt::Key_Left, 0xFF51},
    {Qt::Key_Up, 0xFF52},        {Qt::Key_Right, 0xFF53},    {Qt::Key_Down, 0xFF54},
    {Qt::Key_PageUp, 0xFF55},    {Qt::Key_PageDown, 0xFF56}, {Qt::Key_End, 0xFF57},
    {Qt::Key_Insert, 0xFF63},    {Qt::Key_Shift, 0xFFE1},    {Qt::Key_Control, 0xFFE3},
    {Qt::Key_Alt, 0xFFE9},       {Qt::Key_Meta, 0xFFEB},     {Qt::Key_CapsLock, 0xFFE5},
    {Qt::Key_NumLock, 0xFF7F},   {Qt::Key_Print, 0xFF61},    {Qt::Key_Pause, 0xFF13},
    {Qt::Key_Menu, 0xFF67},      {Qt::Key_AltGr, 0xFE03},    {Qt::Key_ScrollLock, 0xFF14},
};

// Control and Alt with a function key give the layouts' console-switch keysyms (XF86Switch_VT_1 to 12):
// the key is still that function key.
constexpr uint32_t kSwitchVt1 = 0x1008FE01, kSwitchVt12 = 0x1008FE0C;

// Gives 1 to 12, or 0 for another key. The native value is tried first: 0x1008FE03 and 0xFFC0 both
// give 3, for F3.
int FunctionKey(const QKeyEvent& event)
{
    const uint32_t native = event.nativeVirtualKey();
    if (native >= kSwitchVt1 && native <= kSwitchVt12)
        return int(native - kSwitchVt1) + 1;
    if (native >= 0xFFBE && native <= 0xFFC9)
        return int(native - 0xFFBE) + 1;
    if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F12)
        return event.key() - Qt::Key_F1 + 1;
    return 0;
}
} // namespace

uint32_t KeysymForEvent(const QKeyEvent& event)
{
    const uint32_t native = event.nativeVirtualKey();
    // Must come before the plain native case, which would pass the console-switch keysym on:
    // 0x1008FE03 becomes 0xFFBE + 2 = 0xFFC0, F3.
    if (native >= kSwitchVt1 && native <= kSwitchVt12)
        return 0xFFBE + (native - kSwitchVt1);
    if (native != 0)
        return native;
    const int key = event.key();
    for (const KeyRow& row : kSpecialKeys)
        if (row.qtKey == key)
            return row.keysym;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xFFBE + uint32_t(key - Qt::Key_F1);
    const QString text = event.text();
    // Control characters fail this test and fall through to the letter case below. A printable
    // character without a keysym ends here with 0.
    if (text.size() == 1 && text[0].unicode() >= 0x20) {
        const uint32_t k = KeysymForCharacter(text[0].unicode());
        return k == KeyMap::kNoKeysym ? 0 : k;
    }
    // Qt's letter codes are the capitals, so without Shift 0x41 becomes 0x61.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) // with Control held the text is a control character
        return uint32_t((event.modifiers() & Qt::ShiftModifier) ? key : key + 0x20);
    // Qt codes below 0x100 are Latin-1 characters, whose keysyms have the same value.
    if (key > 0 && key < 0x100)
        return uint32_t(key);
    return 0;
}

namespace {
int CommandForFunctionKey(int f, bool control, bool alt)
{
    if (control && !alt)
        return f == 11 ? 50107 : 0;
    if (!control || !alt)
        return 0;
    // Indexed from F3: F3 gives 113, F11 gives 50101 and F12 gives 110.
    static constexpr int kCommands[] = {113, 108, 153, 1012, 50100, 50112, 50106, 112, 50101, 110};
    return f >= 3 && f <= 12 ? kCommands[f - 3] : 0;
}
} // namespace

int HotKeyCommand(const QKeyEvent& event)
{
    // Drops other modifier bits, such as the keypad's, which would spoil the exact comparison
    // below.
    const Qt::KeyboardModifiers m =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    // Control and Shift with F3 to F12 stand for Control and Alt with them: X keymaps turn those into
    // console switches that no window receives.
    if (m == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const int f = FunctionKey(event);
        return f >= 3 && f <= 12 ? CommandForFunctionKey(f, true, true) : 0;
    }
    // Any other combination with Shift or Meta is no hot key, so Control, Alt and Shift with F5
    // gives 0.
    if (m & (Qt::ShiftModifier | Qt::MetaModifier))
        return 0;
    return CommandForFunctionKey(FunctionKey(event), (m & Qt::ControlModifier) != 0,
                                 (m & Qt::AltModifier) != 0);
}

uint32_t KeyIndex(const QKeyEvent& event)
{
    if (event.nativeScanCode() != 0)
        return event.nativeScanCode();
    // Bit 16 keeps these indexes apart from X key codes, which end at 255: Key_A gives 0x10041.
    return 0x10000u | uint32_t(event.key() & 0xFFFF);
}

} // namespace remote
