/*
 * Opens its own X connection, selects XKB bell notices, runs the callback and polls until a notice
 * or the deadline comes.
 */
#include "remote/tests/BellWatch.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace remote::test {

std::optional<BellRung> WatchBell(const BellSettings& before, const std::function<void()>& ring,
                                  BellSettings& after)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return std::nullopt;
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    std::optional<BellRung> rung;
    if (XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) {
        XkbSelectEvents(d, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XKeyboardControl c{};
        c.bell_pitch = before.pitch;
        c.bell_duration = before.duration;
        XChangeKeyboardControl(d, KBBellPitch | KBBellDuration, &c);
        // Waits until the server has handled the selection and bell values, as requests ring makes
        // on another connection are not ordered after these.
        XSync(d, False);
        ring();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!rung && std::chrono::steady_clock::now() < end) {
            // Events Xlib has already queued would not wake poll, so the queue is checked first.
            if (!XPending(d)) {
                pollfd p{ConnectionNumber(d), POLLIN, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            XEvent e;
            XNextEvent(d, &e);
            const auto* xkb = reinterpret_cast<const XkbEvent*>(&e);
            // XKB events share one event code, so the subtype is needed too.
            if (e.type == event && xkb->any.xkb_type == XkbBellNotify)
                rung = BellRung{xkb->bell.pitch, xkb->bell.duration};
        }
        // Without a display or XKB this is not reached, and after keeps the caller's values.
        XKeyboardState s{};
        XGetKeyboardControl(d, &s);
        after = BellSettings{int(s.bell_pitch), int(s.bell_duration)};
    }
    XCloseDisplay(d);
    return rung;
}

} // namespace remote::test
