#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace device {

// Takes turns on one device's link, one exchange at a time. The acquisition thread asks for a turn before
// each exchange of a poll and waits while any call waits, so a call (a controller's, from any thread)
// waits at most for the exchange in flight. Calls among themselves go in no set order.
//
// The end of a turn wakes only who waits for the link: the threads of the waiting calls, or else the
// acquisition thread when it waits; an exchange nobody waits behind wakes no thread.
class LinkTurns {
public:
    // Waits for a turn given to nobody else, with no call waiting. Acquisition thread.
    void EnterPoll();
    // Waits for the next free turn through waiter, on the calling thread: waiter(done) must return once
    // done() is true (the link is free; the turn is taken after the waiter returns), and ask done() again
    // whenever compat::winmsg::WakeThread() is called for this thread (Leave calls it) or
    // compat::winmsg::WakeWaiters().
    void EnterCall(const std::function<void(const std::function<bool()>& done)>& waiter);
    // Ends the turn of whoever holds it.
    void Leave();

    // How many calls wait for a turn now (for tests and diagnosis).
    int WaitingCalls() const;

private:
    bool TryTakeForCall(std::thread::id caller);
    bool LinkFree() const;

    mutable std::mutex m_lock;
    std::condition_variable m_pollWake;
    bool m_busy = false;
    bool m_pollWaits = false;
    // The thread of each waiting call (a thread twice when a call nests inside its wait).
    std::vector<std::thread::id> m_waitingCalls;
};

} // namespace device
