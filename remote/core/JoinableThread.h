#pragma once

#include <functional>

class omni_thread;

namespace remote {

// One joinable omnithread thread running a body that never throws out of it (exceptions are caught and
// dropped at its top). The destructor joins. omnithread deletes its thread object when it is joined, so
// this holder is the thread's only owner.
class JoinableThread {
public:
    JoinableThread() = default;
    ~JoinableThread() { Join(); }
    JoinableThread(const JoinableThread&) = delete;
    JoinableThread& operator=(const JoinableThread&) = delete;

    void Start(std::function<void()> body);
    void Join();
    bool Started() const { return m_thread != nullptr; }

private:
    omni_thread* m_thread = nullptr;
};

} // namespace remote
