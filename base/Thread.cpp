#include "base/Thread.h"

#include "base/Random15.h"
#include "base/SmartPtr.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>

namespace Utility {

class NativeThread {
public:
    explicit NativeThread(pthread_t thread) : m_thread(thread) {}
    ~NativeThread()
    {
        if (!m_reaped)
            ::pthread_detach(m_thread);
    }
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;

    void join()
    {
        std::scoped_lock guard(m_lock);
        if (m_reaped)
            return;
        // A thread joining itself gets EDEADLK and stays joinable by others.
        if (::pthread_join(m_thread, nullptr) == 0)
            m_reaped = true;
    }

private:
    std::mutex m_lock;
    pthread_t m_thread;
    bool m_reaped = false;
};

namespace {

uint32_t currentThreadId()
{
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

uint32_t tickCountMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

// Threads are created running; this gate holds the new thread before run() until start() has set its
// priority and flags, which is what creating it suspended and resuming it achieves elsewhere.
struct StartGate {
    enum class Decision { Pending, Run, Abandon };
    std::mutex lock;
    std::condition_variable changed;
    uint32_t id = 0;
    bool idKnown = false;
    Decision decision = Decision::Pending;
    Thread* object = nullptr;
};

struct GateArg {
    std::shared_ptr<StartGate> gate;
    void (*entry)(Thread*);
};

void* gateMain(void* raw)
{
    std::unique_ptr<GateArg> arg(static_cast<GateArg*>(raw));
    StartGate& gate = *arg->gate;
    Thread* object = nullptr;
    {
        std::unique_lock guard(gate.lock);
        gate.id = currentThreadId();
        gate.idKnown = true;
        gate.changed.notify_all();
        gate.changed.wait(guard, [&] { return gate.decision != StartGate::Decision::Pending; });
        if (gate.decision == StartGate::Decision::Abandon)
            return nullptr; // never ran; start() dropped the reference meant for us
        object = gate.object;
    }
    auto entry = arg->entry;
    arg.reset();
    entry(object);
    return nullptr;
}

// Nice value offsets for the platform's thread priority levels; nullopt-like false for other values.
bool niceOffsetFor(int priority, int* offset)
{
    switch (priority) {
    case -15:
        *offset = 19;
        return true;
    case -2:
        *offset = 10;
        return true;
    case -1:
        *offset = 5;
        return true;
    case 0:
        *offset = 0;
        return true;
    case 1:
        *offset = -5;
        return true;
    case 2:
        *offset = -10;
        return true;
    case 15:
        *offset = -20;
        return true;
    default:
        return false;
    }
}

bool applyPriority(uint32_t tid, int priority)
{
    int offset = 0;
    if (!niceOffsetFor(priority, &offset))
        return false;
    // Levels are relative to the process (its main thread's nice value), not to the thread that starts the
    // new one, whose nice value the new thread has inherited.
    errno = 0;
    int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    if (base == -1 && errno != 0)
        base = 0;
    int nice = std::clamp(base + offset, -20, 19);
    errno = 0;
    int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (current == -1 && errno != 0)
        current = base;
    if (current == nice)
        return true;
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0)
        return true;
    // Raising a thread's priority needs a privilege that a desktop user lacks; the thread then keeps the
    // priority it started with, which is what it would get from a system that ignores the request.
    return nice < current && (errno == EPERM || errno == EACCES);
}

} // namespace

ThreadControl::ThreadControl() : m_id(currentThreadId()) {}
ThreadControl::ThreadControl(ThreadHandle handle, uint32_t id) : m_handle(std::move(handle)), m_id(id) {}

void ThreadControl::join()
{
    if (!m_handle)
        return;
    m_handle->join();
    m_handle.reset();
}

void ThreadControl::detach()
{
    m_handle.reset();
}

void ThreadControl::sleep(unsigned milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ThreadControl::yield()
{
    std::this_thread::yield();
}

Thread::Thread() = default;
Thread::Thread(const std::string& name) : m_name(name) {}
Thread::~Thread() = default;

ThreadControl Thread::start(unsigned stackSize)
{
    return start(stackSize, 0);
}

ThreadControl Thread::start(unsigned stackSize, int priority)
{
    SmartPtr<Thread> self(this);
    std::scoped_lock guard(m_lock);
    if (m_started)
        return ThreadControl(m_handle, m_id);

    AddRef(); // owned by the new thread from here on
    auto gate = std::make_shared<StartGate>();
    gate->object = this;

    pthread_attr_t attr;
    ::pthread_attr_init(&attr);
    if (stackSize != 0) {
        long page = ::sysconf(_SC_PAGESIZE);
        size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
        size = (size + static_cast<size_t>(page) - 1) / static_cast<size_t>(page) * static_cast<size_t>(page);
        ::pthread_attr_setstacksize(&attr, size);
    }
    auto* arg = new GateArg{gate, &Thread::threadMain};
    pthread_t native{};
    int rc = ::pthread_create(&native, &attr, &gateMain, arg);
    ::pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete arg;
        Release();
        throw std::runtime_error("create thread fail");
    }
    auto handle = std::make_shared<NativeThread>(native);
    uint32_t id;
    {
        std::unique_lock wait(gate->lock);
        gate->changed.wait(wait, [&] { return gate->idKnown; });
        id = gate->id;
    }

    auto decide = [&](StartGate::Decision decision) {
        std::scoped_lock g(gate->lock);
        gate->decision = decision;
        gate->changed.notify_all();
    };
    if (!applyPriority(id, priority)) {
        // The thread never runs: it leaves the gate and ends; nobody will join it.
        decide(StartGate::Decision::Abandon);
        Release();
        throw std::runtime_error("SetThreadPriority fail");
    }
    m_handle = handle;
    m_id = id;
    m_started = true;
    m_alive = true;
    decide(StartGate::Decision::Run);
    return ThreadControl(m_handle, m_id);
}

void Thread::threadMain(Thread* object)
{
    SmartPtr<Thread> holder(object);
    SeedRand15(currentThreadId() ^ tickCountMs());
    object->Release(); // the reference start() took for this thread
    try {
        object->run();
    } catch (...) {
        if (!object->m_name.empty()) {
            std::fputs(" thread terminal ", stdout);
            std::fflush(stdout);
            std::fprintf(stderr, "%s terminating\n", object->m_name.c_str());
        }
    }
    object->_done();
}

ThreadControl Thread::getThreadControl() const
{
    std::scoped_lock guard(m_lock);
    if (!m_started)
        throw std::runtime_error("thread have not started");
    return ThreadControl(m_handle, m_id);
}

bool Thread::isAlive() const
{
    std::scoped_lock guard(m_lock);
    return m_alive;
}

void Thread::_done()
{
    std::scoped_lock guard(m_lock);
    m_alive = false;
    m_started = false;
}

} // namespace Utility
