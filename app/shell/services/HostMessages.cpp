/*
 * Turns two calls into synchronous window messages, one carrying a text to a given window, the
 * other a flag to the main window, which is looked up at each call.
 */
#include "app/shell/services/HostMessages.h"

#include "compat/winmsg/Messages.h"

#include <cstdio>

using namespace compat::winmsg;

void ShowPopupMessage(HWND window, const wchar_t* text)
{
    if (!window || !text)
        return;
    // Only the pointer travels; SendMessage returns after the receiver has handled it, so the
    // caller's text is still alive when read.
    SendMessage(window, WM_POPUP_TEXT, reinterpret_cast<WPARAM>(text), kPopupIcon);
}

void NotifyCanClose(int allowed)
{
    if (HWND main = GetMainWindow()) {
        SendMessage(main, WM_CAN_CLOSE, static_cast<WPARAM>(allowed), kCanCloseMark);
        return;
    }
    // The debugger output of this platform is standard error.
    std::fputs("NotifyCanClose NULL\n", stderr);
}
