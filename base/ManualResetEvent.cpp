/*
 * A flag guarded by a mutex, with a condition variable that wakes the waiters when the flag turns
 * true.
 */
#include "base/ManualResetEvent.h"

#include <chrono>

namespace Utility {

ManualResetEvent::ManualResetEvent(bool initiallySet) : m_set(initiallySet) {}

void ManualResetEvent::Set()
{
    {
        std::scoped_lock guard(m_lock);
        m_set = true;
    }
    // Notifying after the lock is released spares woken threads from blocking on it at once.
    m_changed.notify_all();
}

void ManualResetEvent::Reset()
{
    std::scoped_lock guard(m_lock);
    m_set = false;
}

bool ManualResetEvent::IsSet() const
{
    std::scoped_lock guard(m_lock);
    return m_set;
}

bool ManualResetEvent::Wait(int timeoutMs) const
{
    std::unique_lock guard(m_lock);
    if (timeoutMs < 0) {
        m_changed.wait(guard, [this] { return m_set; });
        return true;
    }
    // The predicate absorbs spurious wake-ups; a time-out of 0 just polls.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_set; });
}

} // namespace Utility
