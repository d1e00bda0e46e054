#pragma once

#include <condition_variable>
#include <mutex>

namespace Utility {

// An event that stays signalled until reset, as the Windows manual-reset event the threads of the suite
// were written against: Set wakes every waiter, and waits return at once while it is set.
class ORVIX_EXPORT ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false);
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // True when the event was (or became) set within timeoutMs; a negative time-out waits without limit.
    bool Wait(int timeoutMs = -1) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_set;
};

} // namespace Utility
