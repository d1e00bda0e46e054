#pragma once

// The view's task queue: how every thread hands work to the user-interface thread. A poster appends under
// a short lock and asks for a drain with a queued call; the drain runs the tasks newest first, a task posted
// while the drain runs (by a running task or by another thread) being the next to run. No lock is held
// while a task runs, so a poster never waits behind a task (a modal message box among them) and a nested
// event loop that drains again finds only what is newer.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QObject;

namespace overtonelist {

class CHarmContainerView;
class GraphMgr;

using Task = std::function<void()>;

// Takes the pending tasks of a deque out under its lock and runs them outside it, newest first, taking up
// what was posted meanwhile before anything older. Shared by the task queue and the worker.
class NewestFirstDrain {
public:
    void Append(Task task);
    // Runs until nothing is pending; false when there was nothing to run.
    bool Drain();
    bool Empty() const;

private:
    mutable std::mutex m_lock;
    std::deque<Task> m_tasks;
};

class ViewTaskQueue {
public:
    // Made on the user-interface thread, whose event loop runs the drains.
    ViewTaskQueue(CHarmContainerView& view, std::shared_ptr<GraphMgr> graphs);
    ~ViewTaskQueue();
    ViewTaskQueue(const ViewTaskQueue&) = delete;
    ViewTaskQueue& operator=(const ViewTaskQueue&) = delete;

    // Any thread.
    void Post(Task task);
    void PostRefresh(bool relayout, bool repopulate);
    void PostMessageBox(const std::wstring& text);
    void PostRefreshAll();

    // The drain (user-interface thread); a drain request that finds nothing does nothing.
    void RunPending();

private:
    CHarmContainerView& m_view;
    std::shared_ptr<GraphMgr> m_graphs;
    NewestFirstDrain m_tasks;
    // The receiver of the drain requests: queued calls to it are dropped with it.
    std::unique_ptr<QObject> m_target;
};

// Shows a message box with the caption and the text and the OK button only (user-interface thread).
void ShowInfoMessage(const std::wstring& caption, const std::wstring& text, int level);

} // namespace overtonelist
