#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace device {

// Takes turns on one device's link, one exchange at a time. The acquisition thread asks for a turn before
// each exchange of a poll and waits while any call waits, so a call (a controller's, from any thread)
// waits at most for the exchange in flight. Calls among themselves go in no set order.
class LinkTurns {
public:
    // Waits for a turn given to nobody else, with no call waiting. Acquisition thread.
    void EnterPoll();
    // Waits for the next free turn through waiter: waiter(done) must return once done() is true, and ask
    // done() again whenever compat::winmsg::WakeWaiters() is called (Leave calls it).
    void EnterCall(const std::function<void(const std::function<bool()>& done)>& waiter);
    // Ends the turn of whoever holds it.
    void Leave();

    // How many calls wait for a turn now (for tests and diagnosis).
    int WaitingCalls() const;

private:
    bool TryTakeForCall();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_busy = false;
    int m_waitingCalls = 0;
};

} // namespace device
