#pragma once

// The module's background worker: a thread that runs jobs that must not block the user-interface thread
// or the device's threads (the instrument-frequency job at every connect), one at a time, newest first. A
// poster only appends under a short lock: the lock is never held while a job runs.

#include "base/ManualResetEvent.h"
#include "base/Thread.h"
#include "views/Overtonelist/TaskQueue.h"

#include <atomic>

namespace overtonelist {

class Worker final : public Utility::Thread {
public:
    Worker();
    ~Worker() override;

    // Any thread.
    void Post(Task job);
    // The job that ends the thread once the drain it runs in is done.
    Task Stop();

    void run() override;

private:
    NewestFirstDrain m_jobs;
    Utility::ManualResetEvent m_wake;
    std::atomic<bool> m_running{false};
};

} // namespace overtonelist
