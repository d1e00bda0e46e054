#pragma once

#include "base/RefCounter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Utility {

// The native thread behind a started Thread. Shared by every ThreadControl that names the thread, so that
// any of them may join it (the first join reaps the thread, later ones return at once); when the last one
// goes without a join, the thread is detached.
class NativeThread;
using ThreadHandle = std::shared_ptr<NativeThread>;

// Names a started thread and lets a caller wait for it. A plain, copyable value.
class ORVIX_EXPORT ThreadControl {
public:
    // Names the calling thread (no handle).
    ThreadControl();
    ThreadControl(ThreadHandle handle, uint32_t id);

    // Controls compare by thread id only.
    bool operator==(const ThreadControl& other) const { return m_id == other.m_id; }
    bool operator!=(const ThreadControl& other) const { return m_id != other.m_id; }

    // Waits without time limit for the thread to end, then lets go of the handle. A null handle returns
    // at once.
    void join();
    // Lets go of the handle without waiting.
    void detach();
    uint32_t id() const { return m_id; }

    static void sleep(unsigned milliseconds);
    static void yield();

private:
    ThreadHandle m_handle;
    uint32_t m_id;
};

// A reference-counted thread object: derive, fill in run(), start. Starting creates one native thread that
// holds its own reference until run() has returned, so the creator may drop its holder at any time.
// Start failures throw std::exception (a std::runtime_error) with the texts "create thread fail",
// "SetThreadPriority fail" and "ResumeThread fail"; an exception escaping run() is caught at the top of the
// thread and ends it.
class ORVIX_EXPORT Thread : public virtual RefCounter {
public:
    Thread();
    explicit Thread(const std::string& name);
    ~Thread() override;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread unless it is running already (then the running thread's control is returned).
    // stackSize 0 is the default stack. priority is a platform thread priority: -15 idle, -2 lowest,
    // -1 below normal, 0 normal, 1 above normal, 2 highest, 15 time critical; any other value fails with
    // "SetThreadPriority fail" and run() is never called. Levels below normal raise the thread's nice value;
    // levels above normal lower it where the system allows that and otherwise leave the thread at normal.
    ThreadControl start(unsigned stackSize);
    ThreadControl start(unsigned stackSize, int priority);

    // Throws std::exception "thread have not started" when not started or finished.
    ThreadControl getThreadControl() const;
    bool isAlive() const;
    // Marks the thread finished (clears alive and started), as the end of every thread does.
    void _done();
    std::string name() const { return m_name; }

    bool operator==(const Thread& other) const { return this == &other; }
    bool operator!=(const Thread& other) const { return this != &other; }
    bool operator<(const Thread& other) const { return this < &other; }

    // The thread's work; runs on the new thread, without the object's lock.
    virtual void run() = 0;

private:
    static void threadMain(Thread* self);

    std::string m_name;
    mutable std::recursive_mutex m_lock;
    bool m_started = false;
    bool m_alive = false;
    ThreadHandle m_handle;
    uint32_t m_id = 0;
};

} // namespace Utility
