#pragma once

#include <mutex>

// Lock family with a virtual interface. Locks are recursive, as the critical sections they stand in for:
// the owning thread may lock again and must unlock as often.
class ORVIX_EXPORT Lockable {
public:
    virtual ~Lockable();
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

class ORVIX_EXPORT LocalMutex : public Lockable {
public:
    LocalMutex();
    ~LocalMutex() override;
    LocalMutex(const LocalMutex&) = delete;
    LocalMutex& operator=(const LocalMutex&) = delete;

    void Lock() override;
    void Unlock() override;

private:
    std::recursive_mutex m_mutex;
};

// Scope guard over a Lockable that may be null (then it neither locks nor unlocks).
class ORVIX_EXPORT AutoLock {
public:
    explicit AutoLock(Lockable* lock);
    virtual ~AutoLock();
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    Lockable* m_lock;
};
