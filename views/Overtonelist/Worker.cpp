/*
 * Runs posted jobs on its own thread, sleeping on an event between drains.
 */
#include "views/Overtonelist/Worker.h"

namespace overtonelist {

Worker::Worker() : Utility::Thread("Overtonelist worker"), m_wake(false) {}

Worker::~Worker() = default;

void Worker::Post(Task job)
{
    m_jobs.Append(std::move(job));
    m_wake.Set();
}

Task Worker::Stop()
{
    return [this] { m_running = false; };
}

void Worker::run()
{
    m_running = true;
    while (m_running) {
        m_wake.Wait();
        // Resetting before the drain keeps the wake-up of a job posted during it.
        m_wake.Reset();
        m_jobs.Drain();
    }
}

} // namespace overtonelist
