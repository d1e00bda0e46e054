// Pointer and key events (RFC 6143 client messages 5 and 4), with mouse throttling, wheel notches and the
// middle button made of a left-and-right chord.
#include "remote/core/ClientConnection.h"

#include "remote/core/Exception.h"
#include "remote/core/Log.h"
#include "remote/core/PanelMessages.h"

#include <cstdlib>

namespace remote {

void ClientConnection::SendPointerEvent(int x, int y, uint8_t mask)
{
    // The position is kept as given, before the clamp below, and the mask with it:
    // ProcessMouseWheel builds its events from these three fields.
    m_lastPointerX = x;
    m_lastPointerY = y;
    m_lastMask = mask;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    {
        // The server's cursor shape follows the local pointer (servers do not echo the position).
        std::scoped_lock lock(m_cursorLock);
        m_cursor.cursorX = x;
        m_cursor.cursorY = y;
    }
    m_hostIf.CursorChanged();
    // Coordinates go out high byte first, so x = 300 is sent as 1, 44.
    const uint8_t msg[6] = {5, mask, uint8_t(x >> 8), uint8_t(x), uint8_t(y >> 8), uint8_t(y)};
    WriteExactQueueTyped(msg, 5, sizeof msg, true);
}

void ClientConnection::SendKeyEvent(uint32_t keysym, bool down)
{
    const uint8_t msg[8] = {4,
                            uint8_t(down ? 1 : 0),
                            0,
                            0,
                            uint8_t(keysym >> 24),
                            uint8_t(keysym >> 16),
                            uint8_t(keysym >> 8),
                            uint8_t(keysym)};
    WriteExactQueueTyped(msg, 4, sizeof msg, true);
}

void ClientConnection::SendPanelKey(uint32_t key, uint32_t kind)
{
    const auto m = panel::BuildPanelKey(key, kind);
    WriteExactTyped(m.data(), panel::kPanelMessage, m.size());
}

void ClientConnection::SendPanelShutdown()
{
    const auto m = panel::BuildPanelShutdown();
    WriteExactTyped(m.data(), panel::kPanelMessage, m.size());
}

bool ClientConnection::SendChangeCredentials(const std::string& user, const std::string& password)
{
    std::array<uint8_t, 16> mask{};
    if (!panel::FillRandomBytes(mask)) {
        Log(0, "No random bytes for the credentials message\n");
        return false;
    }
    const auto m = panel::BuildChangeCredentials(user, password, mask);
    WriteExactTyped(m.data(), panel::kCredentialsMessage, m.size());
    return true;
}

void ClientConnection::ProcessPointerEvent(int x, int y, unsigned flags, int wheel)
{
    uint8_t mask = 0;
    if (flags & kMouseLeft)
        mask |= 1;
    // Left is 1 either way; swapmouse exchanges the other two, so right sends 2 and middle 4
    // instead of the reverse.
    if (m_options.swapmouse) {
        if (flags & kMouseRight)
            mask |= 2;
        if (flags & kMouseMiddle)
            mask |= 4;
    } else {
        if (flags & kMouseMiddle)
            mask |= 2;
        if (flags & kMouseRight)
            mask |= 4;
    }
    if (wheel > 0)
        mask |= 8;
    else if (wheel < 0)
        mask |= 16;
    // A zero or negative scale part counts as 1, which also keeps the divisor below from being
    // zero.
    int num = m_options.scale_num > 0 ? m_options.scale_num : 1;
    int den = m_options.scale_den > 0 ? m_options.scale_den : 1;
    if (!m_options.Scaling)
        num = den = 1;
    // Turns a position in the scaled view into a server position: at num/den = 1/2, x = 100
    // becomes 200. The product is 64-bit so that it cannot overflow.
    const int sx = static_cast<int>(int64_t(x) * den / num);
    const int sy = static_cast<int>(int64_t(y) * den / num);
    SendPointerEvent(sx, sy, mask);
    if (wheel != 0)
        SendPointerEvent(sx, sy, 0);
}

void ClientConnection::ProcessMouseWheel(int delta)
{
    // INT32_MIN has no positive counterpart in an int, so std::abs could not take it.
    if (delta == 0 || delta == INT32_MIN)
        return;
    // Rounds up, so a small turn still counts: 1 and 120 give one notch, 121 gives two.
    const int notches = (std::abs(delta) - 1) / 120 + 1;
    const uint8_t bit = delta < 0 ? 16 : 8;
    for (int i = 0; i < notches; ++i) {
        // Each notch is a press and a release of the wheel bit, with held buttons kept down. The
        // first call stores the bit in m_lastMask, so the second must clear it.
        SendPointerEvent(m_lastPointerX, m_lastPointerY, uint8_t(m_lastMask | bit));
        SendPointerEvent(m_lastPointerX, m_lastPointerY, uint8_t(m_lastMask & ~bit));
    }
}

// Sends the move that OnMouseMessage held back, if there is one, and restarts the throttle
// interval from now; false means nothing was waiting.
bool ClientConnection::FlushPendingMove()
{
    if (!m_movePending)
        return false;
    m_movePending = false;
    m_hostIf.KillTimer(kThrottleTimer);
    m_lastMoveTick = TickCount();
    ProcessPointerEvent(m_pendingX, m_pendingY, m_pendingFlags);
    return true;
}

bool ClientConnection::OnMouseMessage(MouseMessage message, unsigned flags, int x, int y)
{
    if (message == MouseMessage::Move) {
        const uint32_t t = TickCount() - m_lastMoveTick;
        const bool anyDown = (flags & (kMouseLeft | kMouseRight | kMouseMiddle | kMouseX1 | kMouseX2)) != 0;
        const uint32_t limit = uint32_t(m_options.ThrottleMouse > 0 ? m_options.ThrottleMouse : 0);
        // With a button down the interval is halved, so drags are followed more closely: a limit
        // of 100 becomes 50. A newer held move overwrites the one before it.
        if (t < (anyDown ? limit / 2 : limit)) {
            m_movePending = true;
            m_pendingX = x;
            m_pendingY = y;
            m_pendingFlags = flags;
            m_hostIf.StartTimer(kThrottleTimer, limit);
            return false;
        }
        m_movePending = false;
        m_lastMoveTick = TickCount();
    } else {
        // A held move goes out ahead of the button message, so the server sees events in the order
        // they happened.
        FlushPendingMove();
    }
    if (!m_options.emulate3) {
        ProcessPointerEvent(x, y, flags);
        return true;
    }
    constexpr unsigned lr = kMouseLeft | kMouseRight;
    auto asMiddle = [](unsigned f) { return (f & ~lr) | kMouseMiddle; };
    if (m_waitingForEmulation) {
        const bool release = message == MouseMessage::LeftUp || message == MouseMessage::RightUp;
        const bool moved = std::abs(x - m_savedX) > m_options.emulate3fuzz ||
                           std::abs(y - m_savedY) > m_options.emulate3fuzz;
        // A release or a move beyond the fuzz rules out a chord, so the saved press is sent first,
        // where it happened, and then the current state. Without the first event a quick click
        // would reach the server as a release alone.
        if (release || moved) {
            ProcessPointerEvent(m_savedX, m_savedY, m_savedFlags);
            ProcessPointerEvent(x, y, flags);
            m_hostIf.KillTimer(kEmulate3Timer);
            m_waitingForEmulation = false;
            return true;
        }
        const bool chord = (message == MouseMessage::LeftDown && (m_savedFlags & kMouseRight)) ||
                           (message == MouseMessage::RightDown && (m_savedFlags & kMouseLeft));
        if (chord) {
            // Middle replaces the left and right bits. The first press was withheld until now, so
            // the chord arrives as one middle press.
            ProcessPointerEvent(x, y, asMiddle(flags));
            m_emulatingMiddle = true;
            m_hostIf.KillTimer(kEmulate3Timer);
            m_waitingForEmulation = false;
            return true;
        }
        // Still undecided: the pointer position goes out, but the saved button is left out of the
        // flags.
        ProcessPointerEvent(x, y, flags & ~(m_savedFlags & lr));
        return true;
    }
    if (m_emulatingMiddle) {
        // Middle stays down until both left and right are up, so letting go of one does not turn
        // the other into a press.
        if (flags & lr) {
            ProcessPointerEvent(x, y, asMiddle(flags));
        } else {
            m_emulatingMiddle = false;
            ProcessPointerEvent(x, y, flags);
        }
        return true;
    }
    const bool leftAlone = message == MouseMessage::LeftDown && !(flags & kMouseRight);
    const bool rightAlone = message == MouseMessage::RightDown && !(flags & kMouseLeft);
    // A lone left or right press is saved instead of sent, as the other button may follow and make
    // a chord.
    if (leftAlone || rightAlone) {
        m_hostIf.StartTimer(kEmulate3Timer,
                            unsigned(m_options.emulate3timeout > 0 ? m_options.emulate3timeout : 1));
        m_waitingForEmulation = true;
        m_savedMessage = message;
        m_savedX = x;
        m_savedY = y;
        m_savedFlags = flags;
        return true;
    }
    ProcessPointerEvent(x, y, flags);
    return true;
}

} // namespace remote
