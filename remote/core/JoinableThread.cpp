/*
 * Runs a given function on an omnithread thread: Start first waits for an earlier thread to end,
 * and Join blocks until the current one has.
 */
#include "remote/core/JoinableThread.h"

#include <omnithread.h>

namespace remote {

namespace {
class Worker : public omni_thread {
public:
    explicit Worker(std::function<void()> body) : m_body(std::move(body)) {}
    void start() { start_undetached(); }

private:
    void* run_undetached(void*) override
    {
        try {
            m_body();
        } catch (...) {
        }
        return nullptr;
    }
    std::function<void()> m_body;
};
} // namespace

void JoinableThread::Start(std::function<void()> body)
{
    Join();
    auto* worker = new Worker(std::move(body));
    worker->start();
    m_thread = worker;
}

void JoinableThread::Join()
{
    if (!m_thread)
        return;
    omni_thread* t = m_thread;
    // Cleared before the join, as the object is gone when that returns and a second Join must find
    // nothing.
    m_thread = nullptr;
    t->join(nullptr); // omnithread deletes the thread object here
}

} // namespace remote
