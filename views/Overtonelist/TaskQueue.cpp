/*
 * Carries work from any thread to the user-interface thread and runs it there. Post stores the
 * task and then queues a call to RunPending on m_target, whose thread's event loop makes the call;
 * the other posting methods only wrap their work in a task for Post. NewestFirstDrain does the
 * ordering and the locking.
 */
#include "views/Overtonelist/TaskQueue.h"

#include "compat/winmsg/WinMsg.h"
#include "views/Overtonelist/GraphMgr.h"
#include "views/Overtonelist/HarmContainerView.h"
#include "views/Overtonelist/HarmonicModule.h"

#include <QObject>

#include <vector>

namespace overtonelist {

void NewestFirstDrain::Append(Task task)
{
    std::scoped_lock lock(m_lock);
    m_tasks.push_back(std::move(task));
}

bool NewestFirstDrain::Empty() const
{
    std::scoped_lock lock(m_lock);
    return m_tasks.empty();
}

bool NewestFirstDrain::Drain()
{
    // The local stack holds what was taken out, newest at the back; whatever arrives meanwhile is newer
    // than all of it and goes on top before the next task runs.
    std::vector<Task> stack;
    bool ran = false;
    for (;;) {
        {
            std::scoped_lock lock(m_lock);
            // Tasks go on in arrival order, so the newest ends at the back. With A and B pending,
            // B runs first; if B posts C, C runs before A.
            for (Task& task : m_tasks)
                stack.push_back(std::move(task));
            m_tasks.clear();
        }
        if (stack.empty())
            return ran;
        Task task = std::move(stack.back());
        stack.pop_back();
        ran = true;
        if (task)
            task();
    }
}

ViewTaskQueue::ViewTaskQueue(CHarmContainerView& view, std::shared_ptr<GraphMgr> graphs)
    : m_view(view), m_graphs(std::move(graphs)), m_target(std::make_unique<QObject>())
{
}

ViewTaskQueue::~ViewTaskQueue() = default;

void ViewTaskQueue::Post(Task task)
{
    // The task is stored before the drain is requested, so the queued call finds it unless an
    // earlier drain already took it.
    m_tasks.Append(std::move(task));
    QMetaObject::invokeMethod(
        m_target.get(), [this] { RunPending(); }, Qt::QueuedConnection);
}

void ViewTaskQueue::RunPending()
{
    m_tasks.Drain();
}

void ViewTaskQueue::PostRefresh(bool relayout, bool repopulate)
{
    Post([this, relayout, repopulate] { m_view.Module().Refresh(relayout, repopulate); });
}

void ViewTaskQueue::PostMessageBox(const std::wstring& text)
{
    Post([text] { ShowInfoMessage(L"提示", text, 1); });
}

void ViewTaskQueue::PostRefreshAll()
{
    // The task holds its own reference to the graph manager, which keeps it alive until the task
    // has run.
    Post([graphs = m_graphs] { graphs->RefreshAll(); });
}

void ShowInfoMessage(const std::wstring& caption, const std::wstring& text, int)
{
    compat::winmsg::MessageBox(compat::winmsg::GetMainWindow(), text, caption,
                               compat::winmsg::MB_OK | compat::winmsg::MB_ICONINFORMATION);
}

} // namespace overtonelist
