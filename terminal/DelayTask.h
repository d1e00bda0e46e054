#pragma once

// A window that runs one piece of its own work a little later, on its own thread, after the current event
// has been handled (after a burst of size changes, say). Post stores the task and (re)starts the window's
// single-shot timer: a task still waiting is dropped, so of a burst of posts only the last runs, once,
// its delay after the last post. The timer goes with the window, so a window destroyed while waiting never
// runs its task. Everything runs on the window's thread; nothing is locked.

#include <QBasicTimer>
#include <QTimerEvent>

#include <cstdint>
#include <functional>
#include <utility>

template <class P> class DelayTaskBase : public P {
public:
    using P::P;

    void Post(std::function<void()> task, std::uint32_t delay)
    {
        m_task = std::move(task);
        m_timer.start(static_cast<int>(delay), this);
    }
    bool TaskWaiting() const { return m_timer.isActive(); }
    // What the timer runs: the stored task, when there is one (it stays stored). 0.
    int RunDelayedTask()
    {
        if (m_task)
            m_task();
        return 0;
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() != m_timer.timerId()) {
            P::timerEvent(event);
            return;
        }
        m_timer.stop();
        RunDelayedTask();
    }

private:
    std::function<void()> m_task;
    QBasicTimer m_timer;
};
