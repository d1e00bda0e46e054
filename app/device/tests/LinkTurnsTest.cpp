// The turns on a device's link: a call that waits goes before the acquisition thread's next exchange,
// however quickly that thread asks again, and the end of a turn wakes only a thread waiting for the link.
#include "app/device/LinkTurns.h"
#include "compat/winmsg/WinMsg.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

void WaitServing(const std::function<bool()>& done)
{
    while (!compat::winmsg::WaitServingSends(done, std::chrono::seconds(10))) {
    }
}

} // namespace

TEST(LinkTurns, AWaitingCallGoesBeforeTheNextPoll)
{
    for (int round = 0; round < 50; ++round) {
        device::LinkTurns turns;
        turns.EnterPoll(); // this thread plays the acquisition thread, in an exchange
        std::atomic<bool> callDone{false};
        std::thread call([&] {
            turns.EnterCall(WaitServing);
            callDone = true;
            turns.Leave();
        });
        ASSERT_TRUE(support::WaitUntil([&] { return turns.WaitingCalls() == 1; }));
        turns.Leave();
        turns.EnterPoll(); // the next exchange of the poll asks at once
        EXPECT_TRUE(callDone) << "round " << round;
        turns.Leave();
        call.join();
    }
}

TEST(LinkTurns, CallsTakeTurnsOneAtATime)
{
    device::LinkTurns turns;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            for (int n = 0; n < 200; ++n) {
                turns.EnterCall(WaitServing);
                most = std::max(most.load(), ++inside);
                --inside;
                turns.Leave();
            }
        });
    for (int n = 0; n < 200; ++n) {
        turns.EnterPoll();
        most = std::max(most.load(), ++inside);
        --inside;
        turns.Leave();
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(most, 1);
    EXPECT_EQ(turns.WaitingCalls(), 0);
}

TEST(LinkTurns, TheEndOfATurnWakesOnlyAThreadThatWaitsForTheLink)
{
    // A bystander waits in the same way as a call does, for something else: every time it is woken it
    // asks its condition again, and counts.
    std::atomic<int> asked{0};
    std::atomic<bool> finished{false};
    std::atomic<std::thread::id> bystanderId{};
    std::thread bystander([&] {
        bystanderId = std::this_thread::get_id();
        WaitServing([&] {
            ++asked;
            return finished.load();
        });
    });
    ASSERT_TRUE(support::WaitUntil([&] { return asked == 1; }));

    device::LinkTurns turns;
    // Polls with nobody behind them wake nobody.
    for (int n = 0; n < 100; ++n) {
        turns.EnterPoll();
        turns.Leave();
    }
    // A call that waits behind a poll is woken when the poll's turn ends, and only it.
    turns.EnterPoll();
    std::atomic<bool> callDone{false};
    std::thread call([&] {
        turns.EnterCall(WaitServing);
        callDone = true;
        turns.Leave();
    });
    ASSERT_TRUE(support::WaitUntil([&] { return turns.WaitingCalls() == 1; }));
    turns.Leave();
    call.join();
    EXPECT_TRUE(callDone);
    turns.EnterPoll();
    turns.Leave();
    EXPECT_EQ(asked, 1) << "the bystander was woken by the turns";

    finished = true;
    compat::winmsg::WakeThread(bystanderId);
    bystander.join();
    EXPECT_EQ(asked, 2);
}

TEST(LinkTurns, ACallNestedInTheWaitOfAnotherAfterTheLinkFreedGetsItsTurn)
{
    // A window-thread waiter serves the events already queued after done() was true, before it returns:
    // one of them is a nested call on the same thread (a pane asks the controller on a connection report).
    // Each wait gives up after a bounded number of looks, so a turn held by the outer call fails here.
    device::LinkTurns turns;
    bool nestedGotTurn = false;
    bool outerGotTurn = false;
    const auto bounded = [](const std::function<bool()>& done) {
        for (int n = 0; n < 1000; ++n)
            if (done())
                return true;
        return false;
    };
    turns.EnterCall([&](const std::function<bool()>& done) {
        outerGotTurn = bounded(done);
        turns.EnterCall([&](const std::function<bool()>& nested) { nestedGotTurn = bounded(nested); });
        turns.Leave();
    });
    turns.Leave();
    EXPECT_TRUE(outerGotTurn);
    EXPECT_TRUE(nestedGotTurn) << "the nested call waited for the turn its own thread held";
    EXPECT_EQ(turns.WaitingCalls(), 0);
}
