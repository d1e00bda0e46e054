#include "views/kit/progress/ProgressRun.h"

#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const auto* const kEnvironment = testing::AddGlobalTestEnvironment(
    new support::OffscreenQt<compat::winmsg::QtMessageLayer>("ProgressRunTests"));

// Waits for a condition another thread makes true, at most 20 s (the test then fails on what it finds).
template <class Done> bool WaitFor(std::mutex& lock, std::condition_variable& changed, Done done)
{
    std::unique_lock hold(lock);
    return changed.wait_for(hold, 20s, done);
}

TEST(ProgressRun, WorkersCallsAndEndArriveOnTheWindowThreadInOrderBeforeTheDialogCloses)
{
    QDialog dialog;
    views::ProgressRun run(dialog);
    const std::thread::id window = std::this_thread::get_id();
    constexpr int kCalls = 200;
    std::vector<int> seen;
    bool allOnWindowThread = true;
    int seenAtEnd = -1;
    bool visibleAtEnd = false;
    std::thread::id workerThread;
    const views::ProgressOutcome outcome = run.Exec(
        [&](const views::ProgressWorker& worker) {
            workerThread = std::this_thread::get_id();
            for (int k = 0; k < kCalls; ++k)
                worker.Post([&, k]() {
                    seen.push_back(k);
                    allOnWindowThread = allOnWindowThread && std::this_thread::get_id() == window;
                });
            // The last report a send: it returns once the call has run, behind the posted ones.
            int seenBySend = -1;
            EXPECT_TRUE(worker.Send([&]() { seenBySend = static_cast<int>(seen.size()); }));
            EXPECT_EQ(seenBySend, kCalls);
            return true;
        },
        [&](const views::ProgressOutcome& end) {
            EXPECT_EQ(std::this_thread::get_id(), window);
            EXPECT_EQ(end.end, views::ProgressEnd::Finished);
            seenAtEnd = static_cast<int>(seen.size());
            visibleAtEnd = dialog.isVisible();
            dialog.accept();
        });
    EXPECT_NE(workerThread, window);
    EXPECT_TRUE(allOnWindowThread);
    // The end came behind every call, while the dialog was still up, and closed it.
    EXPECT_EQ(seenAtEnd, kCalls);
    EXPECT_TRUE(visibleAtEnd);
    ASSERT_EQ(static_cast<int>(seen.size()), kCalls);
    for (int k = 0; k < kCalls; ++k)
        ASSERT_EQ(seen[static_cast<size_t>(k)], k);
    EXPECT_EQ(outcome.end, views::ProgressEnd::Finished);
    EXPECT_EQ(outcome.dialogResult, QDialog::Accepted);
    EXPECT_FALSE(outcome.dialogGone);
}

TEST(ProgressRun, WorkersLastCallIsDeliveredWhenTheDialogClosedBeforeIt)
{
    // A dialog that closes on a report of the worker's (its last step) while the worker still hands data
    // over: what it handed over arrives before the run returns.
    QDialog dialog;
    views::ProgressRun run(dialog);
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    int handedOver = 0;
    run.Exec(
        [&](const views::ProgressWorker& worker) {
            worker.Post([&]() {
                dialog.accept();
                std::scoped_lock hold(lock);
                closed = true;
                changed.notify_all();
            });
            // The dialog's loop has ended (it left at the close) before the hand-over is posted.
            EXPECT_TRUE(WaitFor(lock, changed, [&] { return closed; }));
            worker.Post([&]() { handedOver = 42; });
            return true;
        },
        {});
    EXPECT_EQ(handedOver, 42);
}

TEST(ProgressRun, CancelStopsTheWorkAndTheDialogClosesOnItsEnd)
{
    QDialog dialog;
    views::ProgressRun run(dialog);
    bool polledCancel = false;
    const views::ProgressOutcome outcome = run.Exec(
        [&](const views::ProgressWorker& worker) {
            // The user cancels once the work has begun (the dialog's cancel button calls Cancel).
            worker.Post([&run]() { run.Cancel(); });
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (!worker.Cancelled() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            polledCancel = worker.Cancelled();
            return !worker.Cancelled();
        },
        [&](const views::ProgressOutcome& end) {
            EXPECT_EQ(end.end, views::ProgressEnd::Stopped);
            dialog.reject();
        });
    EXPECT_TRUE(polledCancel);
    EXPECT_TRUE(run.Cancelled());
    EXPECT_EQ(outcome.end, views::ProgressEnd::Stopped);
    EXPECT_EQ(outcome.dialogResult, QDialog::Rejected);
}

TEST(ProgressRun, WorkerThatThrowsEndsAsFailedWithItsText)
{
    QDialog dialog;
    views::ProgressRun run(dialog);
    std::string endError;
    bool stepped = false;
    const views::ProgressOutcome outcome = run.Exec(
        [&](const views::ProgressWorker& worker) -> bool {
            worker.Post([&]() { stepped = true; });
            throw std::runtime_error("record file unreadable");
        },
        [&](const views::ProgressOutcome& end) {
            endError = end.error;
            EXPECT_TRUE(stepped);
            dialog.reject();
        });
    EXPECT_EQ(outcome.end, views::ProgressEnd::Failed);
    EXPECT_EQ(outcome.error, "record file unreadable");
    EXPECT_EQ(endError, "record file unreadable");
}

TEST(ProgressRun, DialogDestroyedWithItsOwnerStopsTheWorkAndGetsNothingMore)
{
    auto* owner = new QWidget;
    auto* dialog = new QDialog(owner);
    views::ProgressRun run(*dialog);
    std::mutex lock;
    std::condition_variable changed;
    bool ownerGone = false;
    bool sawCancel = false;
    bool lateCallRan = false;
    bool endRan = false;
    const views::ProgressOutcome outcome = run.Exec(
        [&](const views::ProgressWorker& worker) {
            // The owner closes (and takes the dialog with it) while the work runs.
            worker.Post([&]() {
                delete owner;
                std::scoped_lock hold(lock);
                ownerGone = true;
                changed.notify_all();
            });
            EXPECT_TRUE(WaitFor(lock, changed, [&] { return ownerGone; }));
            // Nobody watches the work any more: the run asks it to stop.
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (!worker.Cancelled() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            sawCancel = worker.Cancelled();
            // A report after the dialog has gone reaches nothing, and a send does not wait for it.
            worker.Post([&]() { lateCallRan = true; });
            EXPECT_FALSE(worker.Send([&]() { lateCallRan = true; }));
            return false;
        },
        [&](const views::ProgressOutcome&) { endRan = true; });
    EXPECT_TRUE(outcome.dialogGone);
    EXPECT_EQ(outcome.dialogResult, 0);
    EXPECT_EQ(outcome.end, views::ProgressEnd::Stopped);
    EXPECT_TRUE(sawCancel);
    EXPECT_FALSE(lateCallRan);
    EXPECT_FALSE(endRan);
}

// A dialog whose members the work uses: it joins the work from its destructor.
class OwningDialog final : public QDialog {
public:
    explicit OwningDialog(QWidget* owner) : QDialog(owner) {}
    ~OwningDialog() override
    {
        if (run)
            run->Join();
    }
    views::ProgressRun* run = nullptr;
    std::atomic<int> frames{0};
};

TEST(ProgressRun, DialogThatOwnsTheWorksDataJoinsItBeforeItsMembersGo)
{
    auto* owner = new QWidget;
    auto* dialog = new OwningDialog(owner);
    std::atomic<bool> stoppedByJoin{false};
    const int result = views::ProgressRun::ExecDialog(
        *dialog, dialog->run,
        [&, d = dialog](const views::ProgressWorker& worker) {
            worker.Post([owner]() { delete owner; });
            // The work reads the dialog's members until it is told to stop; the dialog waits for that.
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (!worker.Cancelled() && std::chrono::steady_clock::now() < until)
                d->frames.fetch_add(1);
            stoppedByJoin = worker.Cancelled();
            return false;
        },
        {}, [d = dialog]() { return d->QDialog::exec(); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(stoppedByJoin);
}

TEST(ProgressRun, BeginRunsTheWorkWhileTheWindowGoesOnAndItsEndComesBackBehindItsCalls)
{
    QObject window;
    views::ProgressRun run(window);
    const std::thread::id windowThread = std::this_thread::get_id();
    std::mutex lock;
    std::condition_variable changed;
    bool windowRanMeanwhile = false;
    std::vector<int> seen;
    int seenAtEnd = -1;
    bool endOnWindowThread = false;
    bool ended = false;
    run.Begin(
        [&](const views::ProgressWorker& worker) {
            // Begin has returned and the window's own events run while the work goes on.
            EXPECT_TRUE(WaitFor(lock, changed, [&] { return windowRanMeanwhile; }));
            for (int k = 0; k < 50; ++k)
                worker.Post([&, k]() { seen.push_back(k); });
            return true;
        },
        [&](const views::ProgressOutcome& end) {
            EXPECT_EQ(end.end, views::ProgressEnd::Finished);
            seenAtEnd = static_cast<int>(seen.size());
            endOnWindowThread = std::this_thread::get_id() == windowThread;
            ended = true;
        });
    QTimer::singleShot(0, &window, [&]() {
        std::scoped_lock hold(lock);
        windowRanMeanwhile = true;
        changed.notify_all();
    });
    ASSERT_TRUE(support::PumpUntil([&] { return ended; }));
    EXPECT_EQ(seenAtEnd, 50);
    EXPECT_TRUE(endOnWindowThread);
}

TEST(ProgressRun, BegunWorkIsCancelledAndJoinedByTheRunsEndAndAGoneReceiverGetsNoEnd)
{
    // The run goes while its work polls the flag: its destructor cancels and waits.
    std::atomic<bool> sawCancel{false};
    {
        QObject window;
        views::ProgressRun run(window);
        run.Begin(
            [&](const views::ProgressWorker& worker) {
                const auto until = std::chrono::steady_clock::now() + 20s;
                while (!worker.Cancelled() && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(1ms);
                sawCancel = worker.Cancelled();
                return false;
            },
            {});
    }
    EXPECT_TRUE(sawCancel);

    // The receiver goes while the work runs: neither a later call nor the end reaches it.
    auto* window = new QObject;
    views::ProgressRun run(*window);
    std::mutex lock;
    std::condition_variable changed;
    bool gone = false;
    bool lateCallRan = false;
    bool endRan = false;
    std::atomic<bool> finished{false};
    run.Begin(
        [&](const views::ProgressWorker& worker) {
            EXPECT_TRUE(WaitFor(lock, changed, [&] { return gone; }));
            worker.Post([&]() { lateCallRan = true; });
            finished = true;
            return true;
        },
        [&](const views::ProgressOutcome&) { endRan = true; });
    delete window;
    {
        std::scoped_lock hold(lock);
        gone = true;
        changed.notify_all();
    }
    ASSERT_TRUE(support::PumpUntil([&] { return finished.load(); }));
    run.Join();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(lateCallRan);
    EXPECT_FALSE(endRan);
}

} // namespace
