// A window's delayed task: of a burst of posts only the last runs, once; a window that goes while its task
// waits never runs it.
#include "terminal/DelayTask.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("DelayTaskTests"));

using DelayedWindow = DelayTaskBase<QWidget>;

TEST(DelayTask, OfThreePostsOnlyTheLastRunsOnceItsDelayAfterThatPost)
{
    DelayedWindow window;
    std::vector<int> ran;
    QEventLoop loop;
    QElapsedTimer sinceLast;
    qint64 waited = -1;
    int posted = 0;
    // Three posts of a 100 ms task, 30 ms apart, each post made by a timer of its own.
    QTimer poster;
    QObject::connect(&poster, &QTimer::timeout, &window, [&] {
        const int n = ++posted;
        window.Post(
            [&, n] {
                ran.push_back(n);
                waited = sinceLast.elapsed();
                loop.quit();
            },
            100);
        sinceLast.start();
        if (n == 3)
            poster.stop();
    });
    poster.start(30);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(ran, std::vector<int>{3});
    EXPECT_GE(waited, 95);
    EXPECT_FALSE(window.TaskWaiting()) << "nothing else waits to run";
    EXPECT_EQ(window.RunDelayedTask(), 0);
    EXPECT_EQ(ran.size(), 2u) << "the task stays stored after it ran";
}

TEST(DelayTask, NoTaskRunsNothingAndAWindowGoneWhileWaitingNeverRunsIt)
{
    DelayedWindow idle;
    EXPECT_EQ(idle.RunDelayedTask(), 0);
    bool ran = false;
    auto window = std::make_unique<DelayedWindow>();
    window->Post([&ran] { ran = true; }, 10);
    window.reset();
    // A later timer of the same delay fires after the one the window had.
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(ran);
}

} // namespace
