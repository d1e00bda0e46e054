/*
 * Exercises Thread, ThreadControl and the per-thread random sequence with real threads. FnThread
 * runs a lambda as the thread body; a test starts it, lets it work or holds it on a
 * ManualResetEvent, and joins it through the control that start returns. Results travel back
 * through variables captured by reference, so each test joins before it reads them and before they
 * go out of scope.
 */
#include "base/ManualResetEvent.h"
#include "base/Random15.h"
#include "base/SmartPtr.h"
#include "base/Thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

class FnThread : public Utility::Thread {
public:
    explicit FnThread(std::function<void()> body, std::string name = {}, bool* destroyed = nullptr)
        : Thread(name), m_body(std::move(body)), m_destroyed(destroyed)
    {
    }
    ~FnThread() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    void run() override
    {
        // Counted before the body runs, so a body that throws is counted as well.
        ++runs;
        m_body();
    }
    std::atomic<int> runs{0};

private:
    std::function<void()> m_body;
    bool* m_destroyed;
};

// Gives the message of the exception that start throws, or an empty string if the thread started.
std::string startFailure(Utility::Thread& t, int priority)
{
    try {
        t.start(0, priority);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

TEST(Thread, SecondStartWhileRunningReturnsTheSameThread)
{
    Utility::ManualResetEvent release;
    // The body waits until released, so the second start is sure to find the thread still running.
    Utility::SmartPtr<FnThread> t(new FnThread([&] { release.Wait(); }));
    Utility::ThreadControl first = t->start(0);
    Utility::ThreadControl second = t->start(0);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, Utility::ThreadControl());
    EXPECT_TRUE(t->isAlive());
    EXPECT_EQ(t->getThreadControl().id(), first.id());
    release.Set();
    first.join();
    second.join(); // already reaped through the first copy: returns at once
    EXPECT_EQ(t->runs, 1);
    EXPECT_FALSE(t->isAlive());
}

TEST(Thread, ControlOnlyWhileStarted)
{
    Utility::SmartPtr<FnThread> t(new FnThread([] {}));
    EXPECT_EQ(
        [&] {
            try {
                t->getThreadControl();
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
            return std::string();
        }(),
        "thread have not started");
    t->start(0).join();
    // The control goes away when the thread ends, so asking for it throws again, as before the
    // first start.
    EXPECT_THROW(t->getThreadControl(), std::exception);
    // A finished object can be started again.
    t->start(64 * 1024).join();
    EXPECT_EQ(t->runs, 2);
}

TEST(Thread, ExceptionFromRunEndsTheThreadQuietlyWithoutName)
{
    // The thrown values are a string and an int, neither derived from std::exception, so the
    // thread has to stop exceptions of any type. Only the named thread reports its end.
    Utility::SmartPtr<FnThread> quiet(new FnThread([] { throw std::string("boom"); }));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    quiet->start(0).join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(quiet->isAlive());

    Utility::SmartPtr<FnThread> named(new FnThread([] { throw 5; }, "Store"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    named->start(0).join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " thread terminal ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Store terminating\n");
}

TEST(Thread, RunningThreadKeepsItsObjectAlive)
{
    bool destroyed = false;
    Utility::ManualResetEvent release;
    Utility::ThreadControl control;
    {
        Utility::SmartPtr<FnThread> t(new FnThread([&] { release.Wait(); }, {}, &destroyed));
        control = t->start(0);
    }
    // The SmartPtr is gone, so the running thread itself must hold a reference. The object is
    // destroyed before join returns, which the check after the join relies on.
    EXPECT_FALSE(destroyed);
    release.Set();
    control.join();
    EXPECT_TRUE(destroyed);
}

TEST(Thread, ControlBasics)
{
    Utility::ThreadControl none;
    none.join(); // null handle: returns at once
    none.detach();
    // A control without a thread takes the id of the calling thread.
    EXPECT_EQ(Utility::ThreadControl(), Utility::ThreadControl(nullptr, none.id()));
    EXPECT_EQ(none.id(), static_cast<uint32_t>(::syscall(SYS_gettid)));
}

TEST(Thread, PriorityLevels)
{
    Utility::SmartPtr<FnThread> bad(new FnThread([] {}));
    // 7 is not a valid level. The failed start must leave the body unrun and give back any
    // reference taken for the thread, so only the count of the SmartPtr here remains.
    EXPECT_EQ(startFailure(*bad, 7), "SetThreadPriority fail");
    EXPECT_EQ(bad->runs, 0);
    EXPECT_FALSE(bad->isAlive());
    EXPECT_EQ(bad->GetRefCnt(), 1);

    int base = ::getpriority(PRIO_PROCESS, 0);
    // -100 lies outside the range of nice values, so a body that never ran cannot pass for a
    // result.
    int seen = -100;
    Utility::SmartPtr<FnThread> low(
        new FnThread([&] { seen = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); }));
    low->start(0, -1).join();
    // Level -1 adds 5 to the process's nice value, capped at 19: a base of 0 gives 5, a base of 16
    // gives 19.
    EXPECT_EQ(seen, std::min(base + 5, 19));
    // Above normal is granted where allowed, never a failure.
    Utility::SmartPtr<FnThread> high(new FnThread([] {}));
    for (int level : {-15, -2, 1, 2, 15}) {
        Utility::ThreadControl control;
        EXPECT_NO_THROW(control = high->start(0, level)) << level;
        control.join();
    }
}

TEST(Thread, PriorityIsRelativeToTheProcessNotToTheStarter)
{
    // Threads inherit the nice value of the thread that creates them; a level names the same priority
    // whichever thread starts it.
    auto niceOfThisThread = [] {
        // On Linux a thread id passed here gives the nice value of that thread alone.
        return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    };
    int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    int inner = -100, innerNormal = -100;
    Utility::SmartPtr<FnThread> outer(new FnThread([&] {
        Utility::SmartPtr<FnThread> low(new FnThread([&] { inner = niceOfThisThread(); }));
        low->start(0, -1).join();
        Utility::SmartPtr<FnThread> normal(new FnThread([&] { innerNormal = niceOfThisThread(); }));
        normal->start(0, 0).join();
    }));
    outer->start(0, -1).join();
    // The starter already runs at base + 5. Counting from the starter would give base + 10, so
    // this value shows that the process is the reference.
    EXPECT_EQ(inner, std::min(base + 5, 19));
    // Back to normal needs the right to raise a priority; without it the thread keeps the starter's.
    if (::geteuid() == 0) {
        EXPECT_EQ(innerNormal, base);
    }
}

TEST(Thread, EachThreadSeedsItsOwnRandomSequence)
{
    // Seed 1 is what C's rand() starts from when nobody seeds it. A new thread that began in that
    // state would draw these same three numbers.
    Utility::SeedRand15(1);
    int unseeded[3] = {Utility::Rand15(), Utility::Rand15(), Utility::Rand15()};
    int drawn[3] = {};
    Utility::SmartPtr<FnThread> t(new FnThread([&] {
        for (int& v : drawn)
            v = Utility::Rand15();
    }));
    t->start(0).join();
    // One equal number may be chance, so the test fails only when all three agree.
    EXPECT_FALSE(drawn[0] == unseeded[0] && drawn[1] == unseeded[1] && drawn[2] == unseeded[2]);
}

} // namespace
