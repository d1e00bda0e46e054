#include "app/device/LinkTurns.h"

#include "compat/winmsg/WinMsg.h"

#include <algorithm>

namespace device {

void LinkTurns::EnterPoll()
{
    std::unique_lock lock(m_lock);
    if (!m_busy && m_waitingCalls.empty()) {
        m_busy = true;
        return;
    }
    m_pollWaits = true;
    m_pollWake.wait(lock, [this] { return !m_busy && m_waitingCalls.empty(); });
    m_pollWaits = false;
    m_busy = true;
}

void LinkTurns::EnterCall(const std::function<void(const std::function<bool()>& done)>& waiter)
{
    const std::thread::id caller = std::this_thread::get_id();
    {
        std::scoped_lock lock(m_lock);
        m_waitingCalls.push_back(caller);
    }
    // The waiter only watches for a free link; the turn is taken once it has returned. A waiter on the
    // window thread serves that thread's events while it waits, and goes on serving those already queued
    // after done() was true: a turn taken inside it would be held by a nested call among them (a pane's
    // own controller call on a connection report), which then waits for that very turn for ever. The
    // poll stays behind this call until it is taken; another call may get there first, and then the
    // waiter runs again.
    do
        waiter([this] { return LinkFree(); });
    while (!TryTakeForCall(caller));
}

bool LinkTurns::LinkFree() const
{
    std::scoped_lock lock(m_lock);
    return !m_busy;
}

bool LinkTurns::TryTakeForCall(std::thread::id caller)
{
    std::scoped_lock lock(m_lock);
    if (m_busy)
        return false;
    m_busy = true;
    const auto own = std::find(m_waitingCalls.begin(), m_waitingCalls.end(), caller);
    if (own != m_waitingCalls.end())
        m_waitingCalls.erase(own);
    return true;
}

void LinkTurns::Leave()
{
    // Copied under the lock and woken outside it. Calls are rare: the copy is almost always empty and
    // then allocates nothing.
    std::vector<std::thread::id> callers;
    bool wakePoll = false;
    {
        std::scoped_lock lock(m_lock);
        m_busy = false;
        if (!m_waitingCalls.empty())
            callers = m_waitingCalls; // the poll waits behind them anyway
        else
            wakePoll = m_pollWaits;
    }
    if (wakePoll)
        m_pollWake.notify_one();
    for (const std::thread::id caller : callers)
        compat::winmsg::WakeThread(caller);
}

int LinkTurns::WaitingCalls() const
{
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_waitingCalls.size());
}

} // namespace device
