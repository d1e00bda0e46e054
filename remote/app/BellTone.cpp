#include "remote/app/BellTone.h"

#include "remote/core/BellSound.h"
#include "remote/core/Log.h"

#include <QApplication>
#include <QGuiApplication>
#include <qguiapplication_platform.h>

// Xlib last: its macros (None, Bool, Status) clash with Qt's names.
#include <X11/Xlib.h>

namespace remote {

namespace {

constexpr int kToneHz = 440;
constexpr int kToneMs = 125;

// The display's bell at the tone's pitch and length; the pitch and length the user set are restored
// right after, so only this bell sounds different.
bool RingX11Tone()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    XKeyboardState saved{};
    XGetKeyboardControl(display, &saved);
    XKeyboardControl control{};
    control.bell_pitch = kToneHz;
    control.bell_duration = kToneMs;
    XChangeKeyboardControl(display, KBBellPitch | KBBellDuration, &control);
    XBell(display, 0);
    control.bell_pitch = int(saved.bell_pitch);
    control.bell_duration = int(saved.bell_duration);
    XChangeKeyboardControl(display, KBBellPitch | KBBellDuration, &control);
    XFlush(display);
    return true;
}

} // namespace

void RingBell()
{
    // The registered sound would play here; without sound output it cannot, and the tone stands in.
    Log(6, "Bell! (sound %s unavailable)\n", BellSoundFile().c_str());
    if (!RingX11Tone())
        QApplication::beep();
}

} // namespace remote
