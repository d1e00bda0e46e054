#pragma once

#include <mutex>

// Lock family without virtual operations. Recursive. A copy is a new, independent, unlocked lock;
// assignment changes nothing, so objects holding a Mutex stay copyable.
class ORVIX_EXPORT Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&);
    Mutex& operator=(const Mutex&);

    void Lock() const;
    void UnLock() const;
    // Non-zero when the caller now holds the lock (also when it already held it), 0 when another thread
    // holds it. Never waits.
    int TestLock() const;

private:
    friend class AutoMutex;
    mutable std::recursive_mutex m_mutex;
};

class ORVIX_EXPORT AutoMutex {
public:
    explicit AutoMutex(const Mutex& mutex);
    ~AutoMutex();
    AutoMutex(const AutoMutex&) = delete;
    AutoMutex& operator=(const AutoMutex&) = delete;

private:
    std::recursive_mutex* m_mutex;
};
