#pragma once

#include "app/shell/services/ServicesExport.h"
#include "compat/winmsg/WinMsg.h"

// The two small senders by which devices and components reach the main window synchronously. Both send
// nothing when there is no window; a caller on another thread waits for the user-interface thread, so
// neither may be called while holding a lock that thread may take.

// Asks window (normally the main window) to show text as a popup notification. text stays the caller's
// and need only live until the call returns.
ORVIX_SERVICES_EXPORT void ShowPopupMessage(compat::winmsg::HWND window, const wchar_t* text);

// Tells the main window whether it may close now (1) or not (0, while a device connects). Without a main
// window it writes "NotifyCanClose NULL" to standard error and sends nothing.
ORVIX_SERVICES_EXPORT void NotifyCanClose(int allowed);
