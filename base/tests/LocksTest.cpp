/*
 * Covers the two lock families and their scope guards: release on leaving a scope, repeated
 * locking by one thread, exclusion between threads, and copying. TestLock takes the lock when it
 * succeeds, so each success is paired with an UnLock.
 */
#include "base/Lockable.h"
#include "base/Mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct CountingLock : Lockable {
    int locks = 0;
    int unlocks = 0;
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
};

TEST(Locks, AutoLockLocksOnceAndUnlocksOnEveryWayOut)
{
    CountingLock lock;
    try {
        AutoLock guard(&lock);
        // Unwinding destroys the guard before the handler runs, so the counts below already
        // include the unlock.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(lock.locks, 1);
    EXPECT_EQ(lock.unlocks, 1);
    AutoLock none(nullptr); // neither locks nor unlocks
}

TEST(Locks, BothFamiliesAreRecursive)
{
    LocalMutex local;
    local.Lock();
    local.Lock();
    local.Unlock();
    local.Unlock();

    Mutex m;
    AutoMutex outer(m);
    AutoMutex inner(m);
    EXPECT_NE(m.TestLock(), 0);
    m.UnLock();
}

TEST(Locks, TestLockIsZeroWhileAnotherThreadHolds)
{
    Mutex m;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        AutoMutex guard(m);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    // Waiting for held ensures that the other thread owns the mutex before this try.
    EXPECT_EQ(m.TestLock(), 0);
    release = true;
    holder.join();
    ASSERT_NE(m.TestLock(), 0);
    m.UnLock();
}

TEST(Locks, CopiedMutexIsIndependentAndUnlocked)
{
    Mutex a;
    AutoMutex guard(a);
    Mutex b(a);
    // A second thread is needed because the mutex is recursive: its owner could lock it again, and
    // the try on a would succeed.
    std::thread other([&] {
        EXPECT_NE(b.TestLock(), 0);
        b.UnLock();
        EXPECT_EQ(a.TestLock(), 0);
    });
    other.join();
}

} // namespace
