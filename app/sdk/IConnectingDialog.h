#pragma once

#include "compat/winmsg/WinMsg.h"

#include <functional>

// The small modal progress window a device shows while its connect worker runs: this computer, the
// instrument and a running bar between them. Each device owns one and runs it once per connection attempt.
// The user interface builds the window; tests answer with a double. Used on the user-interface thread.
class IConnectingDialog {
public:
    virtual ~IConnectingDialog() = default;

    // Shows the dialog and returns when it has closed. Once its window exists it calls start once with the
    // window's handle (start launches the connect worker, which posts WM_CONNECT_DONE, wParam 0, lParam 0,
    // to that handle when it is done); on WM_CONNECT_DONE the dialog closes. A WM_CONNECT_DONE that arrives
    // while start has not been given still closes it. While it runs, the calling thread serves the sends of
    // other threads to its windows (a popup the worker sends is shown, never dead-locked).
    virtual void RunModal(const std::function<void(compat::winmsg::HWND window)>& start) = 0;
};
