/*
 * Stands in for a real window and a real user by keeping messages, timers and questions in plain
 * containers, with one mutex per object. Posts go through Enqueue into a queue, which WaitPosted
 * takes from without logging, while DispatchPosted passes them to Deliver, which logs and then
 * calls the handler. FireTimer takes the same Deliver path. Questions reach Ask through the
 * installed asker and are recorded before an answer is chosen.
 */
#include "compat/winmsg/headless/HeadlessWindow.h"

#include "compat/winmsg/Messages.h"

namespace compat::winmsg {

HeadlessWindow::HeadlessWindow(Handler handler) : m_handler(std::move(handler))
{
    m_hwnd = RegisterWindow(this);
}

HeadlessWindow::~HeadlessWindow()
{
    // The loop below walks the queue without the lock, so the handle must be unregistered before
    // it starts.
    UnregisterWindow(m_hwnd);
    for (auto& posted : m_queue) {
        if (posted.discard)
            posted.discard(posted.msg.wParam, posted.msg.lParam);
    }
}

std::optional<MSG> HeadlessWindow::WaitPosted(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked before sleeping, so a message already queued returns at once, and a
    // spurious wake does not end the wait.
    if (!m_posted.wait_for(lock, timeout, [&] { return !m_queue.empty(); }))
        return std::nullopt;
    MSG msg = m_queue.front().msg;
    m_queue.pop_front();
    return msg;
}

int HeadlessWindow::DispatchPosted()
{
    int count = 0;
    for (;;) {
        MSG msg;
        {
            std::scoped_lock lock(m_mutex);
            if (m_queue.empty())
                return count;
            msg = m_queue.front().msg;
            m_queue.pop_front();
        }
        // Runs unlocked because Deliver takes the same non-recursive mutex and the handler may
        // post again. Such a post is dispatched in this call too: one queued message whose handler
        // posts one more gives 2.
        Deliver(msg);
        ++count;
    }
}

std::vector<MSG> HeadlessWindow::Delivered() const
{
    std::scoped_lock lock(m_mutex);
    return m_delivered;
}

bool HeadlessWindow::HasTimer(UINT_PTR id) const
{
    std::scoped_lock lock(m_mutex);
    return m_timers.count(id) != 0;
}

bool HeadlessWindow::FireTimer(UINT_PTR id)
{
    if (!HasTimer(id))
        return false;
    Deliver(MSG{m_hwnd, WM_TIMER, id, 0});
    return true;
}

bool HeadlessWindow::Enqueue(PostedMessage message)
{
    {
        std::scoped_lock lock(m_mutex);
        m_queue.push_back(message);
    }
    m_posted.notify_all();
    return true;
}

LRESULT HeadlessWindow::Deliver(const MSG& msg)
{
    {
        std::scoped_lock lock(m_mutex);
        m_delivered.push_back(msg);
    }
    return m_handler ? m_handler(msg) : 0;
}

bool HeadlessWindow::StartTimer(UINT_PTR id, UINT)
{
    std::scoped_lock lock(m_mutex);
    // The interval is ignored, and starting a running id again leaves a single entry.
    m_timers.insert(id);
    return true;
}

bool HeadlessWindow::StopTimer(UINT_PTR id)
{
    std::scoped_lock lock(m_mutex);
    return m_timers.erase(id) != 0;
}

HeadlessUser::HeadlessUser()
{
    m_previous = SetAsker([this](const Question& q) { return Ask(q); });
}

HeadlessUser::~HeadlessUser()
{
    SetAsker(std::move(m_previous));
}

void HeadlessUser::Answer(int answer)
{
    std::scoped_lock lock(m_mutex);
    m_answers.push_back(answer);
}

void HeadlessUser::AnswerWith(std::function<int(const Question&)> answerer)
{
    std::scoped_lock lock(m_mutex);
    m_answerer = std::move(answerer);
}

std::vector<Question> HeadlessUser::Questions() const
{
    std::scoped_lock lock(m_mutex);
    return m_questions;
}

int HeadlessUser::Unanswered() const
{
    std::scoped_lock lock(m_mutex);
    return m_unanswered;
}

bool HeadlessUser::WaitQuestions(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_asked.wait_for(lock, timeout, [&] { return m_questions.size() >= count; });
}

int HeadlessUser::Ask(const Question& question)
{
    std::function<int(const Question&)> answerer;
    int answer = 0;
    {
        std::scoped_lock lock(m_mutex);
        m_questions.push_back(question);
        m_asked.notify_all();
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        // Copied under the lock but called after its release, so the function may itself call
        // Answer or Questions without deadlocking.
        answerer = m_answerer;
        if (!answerer) {
            ++m_unanswered;
            return 0;
        }
    }
    return answerer(question);
}

} // namespace compat::winmsg
