/*
 * Each lock forwards to a std::recursive_mutex, and the two guards lock in their constructor and
 * unlock in their destructor, AutoLock through the virtual interface and AutoMutex directly on the
 * inner mutex.
 */
#include "base/Lockable.h"
#include "base/Mutex.h"

Lockable::~Lockable() = default;

LocalMutex::LocalMutex() = default;
LocalMutex::~LocalMutex() = default;
void LocalMutex::Lock()
{
    m_mutex.lock();
}
void LocalMutex::Unlock()
{
    m_mutex.unlock();
}

AutoLock::AutoLock(Lockable* lock) : m_lock(lock)
{
    if (m_lock)
        m_lock->Lock();
}

AutoLock::~AutoLock()
{
    if (m_lock)
        m_lock->Unlock();
}

Mutex::Mutex() = default;
Mutex::~Mutex() = default;
Mutex::Mutex(const Mutex&) {}
Mutex& Mutex::operator=(const Mutex&)
{
    return *this;
}
void Mutex::Lock() const
{
    m_mutex.lock();
}
void Mutex::UnLock() const
{
    m_mutex.unlock();
}

int Mutex::TestLock() const
{
    // A recursive try_lock succeeds for the owner too; the caller unlocks as often as it locked.
    return m_mutex.try_lock() ? 1 : 0;
}

// Only a pointer is kept, so the Mutex must outlive the guard.
AutoMutex::AutoMutex(const Mutex& mutex) : m_mutex(&mutex.m_mutex)
{
    m_mutex->lock();
}
AutoMutex::~AutoMutex()
{
    m_mutex->unlock();
}
