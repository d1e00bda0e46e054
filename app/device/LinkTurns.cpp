#include "app/device/LinkTurns.h"

#include "compat/winmsg/WinMsg.h"

namespace device {

void LinkTurns::EnterPoll()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_busy && m_waitingCalls == 0; });
    m_busy = true;
}

void LinkTurns::EnterCall(const std::function<void(const std::function<bool()>& done)>& waiter)
{
    {
        std::scoped_lock lock(m_lock);
        ++m_waitingCalls;
    }
    waiter([this] { return TryTakeForCall(); });
}

bool LinkTurns::TryTakeForCall()
{
    std::scoped_lock lock(m_lock);
    if (m_busy)
        return false;
    m_busy = true;
    --m_waitingCalls;
    return true;
}

void LinkTurns::Leave()
{
    {
        std::scoped_lock lock(m_lock);
        m_busy = false;
    }
    m_changed.notify_all();
    // A call waiting on the user-interface thread looks again when the waiters are woken.
    compat::winmsg::WakeWaiters();
}

int LinkTurns::WaitingCalls() const
{
    std::scoped_lock lock(m_lock);
    return m_waitingCalls;
}

} // namespace device
