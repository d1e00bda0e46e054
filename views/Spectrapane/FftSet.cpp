/*
 * Passes requests to the worker through a single slot, m_pending, guarded by m_lock: Start
 * overwrites it, and run empties it before each exchange.
 */
#include "views/Spectrapane/FftSet.h"

#include "app/device/IDevController.h"

namespace spectrapane {

// m_worker is declared last, so it starts after the lock and the slot exist and is joined before
// they go.
FFT_Set::FFT_Set() : m_worker([this](std::stop_token stop) { run(stop); }) {}

FFT_Set::~FFT_Set()
{
    m_worker.request_stop();
    m_wake.notify_all();
}

void FFT_Set::Start(device::IDevController* controller, int points)
{
    if (!controller)
        return;
    {
        std::scoped_lock lock(m_lock);
        m_pending = Request{controller, points};
    }
    m_wake.notify_all();
}

std::uint32_t FFT_Set::Sent() const
{
    std::scoped_lock lock(m_lock);
    return m_sent;
}

void FFT_Set::run(std::stop_token stop)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        // False only when stopping with the slot empty; a waiting request is still sent.
        if (!m_wake.wait(lock, stop, [this] { return m_pending.has_value(); }))
            return;
        const Request request = *m_pending;
        m_pending.reset();
        // The exchange runs without the lock, so that the window can ask for the next count meanwhile.
        lock.unlock();
        request.controller->SetDisplayFftPoint(request.points);
        lock.lock();
        ++m_sent;
    }
}

} // namespace spectrapane
