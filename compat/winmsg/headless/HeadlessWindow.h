#pragma once

#include "compat/winmsg/WinMsg.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace compat::winmsg {

// A window without a screen, for tests: posted messages wait in its queue until the test takes or
// dispatches them, every delivered message is logged, and timers fire when the test says so. Created and
// destroyed on the thread that owns it (the test's thread).
class HeadlessWindow final : public MessageTarget {
public:
    using Handler = std::function<LRESULT(const MSG&)>;

    explicit HeadlessWindow(Handler handler = {});
    // Unregisters first; posted messages still queued are dropped (their objects discarded).
    ~HeadlessWindow() override;
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    HWND hwnd() const { return m_hwnd; }

    // Takes the oldest posted message, waiting up to timeout for one; what it carries is the caller's
    // now (TakePosted). Any thread.
    std::optional<MSG> WaitPosted(std::chrono::milliseconds timeout);
    // Delivers every queued posted message to the handler on the calling thread; how many.
    int DispatchPosted();
    // Every message delivered so far (sends and dispatched posts), in order.
    std::vector<MSG> Delivered() const;

    bool HasTimer(UINT_PTR id) const;
    // Delivers WM_TIMER for a running timer; false when it is not running.
    bool FireTimer(UINT_PTR id);

    // MessageTarget
    bool Enqueue(PostedMessage message) override;
    LRESULT Deliver(const MSG& msg) override;
    bool StartTimer(UINT_PTR id, UINT elapse) override;
    bool StopTimer(UINT_PTR id) override;

private:
    Handler m_handler;
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<PostedMessage> m_queue;
    std::vector<MSG> m_delivered;
    std::set<UINT_PTR> m_timers;
    HWND m_hwnd = nullptr;
};

// The user of a test: installed as the asker while it lives, it records every question and answers from
// the answers the test queued (or its answering function); a question nobody answers gets 0. Any thread
// may ask.
class HeadlessUser {
public:
    HeadlessUser();
    ~HeadlessUser();
    HeadlessUser(const HeadlessUser&) = delete;
    HeadlessUser& operator=(const HeadlessUser&) = delete;

    // The answer to the next question without a queued answer before it.
    void Answer(int answer);
    // Answers every question that finds no queued answer.
    void AnswerWith(std::function<int(const Question&)> answerer);

    std::vector<Question> Questions() const;
    int Unanswered() const;
    // Waits until at least count questions were asked.
    bool WaitQuestions(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    int Ask(const Question& question);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_asked;
    std::deque<int> m_answers;
    std::function<int(const Question&)> m_answerer;
    std::vector<Question> m_questions;
    int m_unanswered = 0;
    Asker m_previous;
};

} // namespace compat::winmsg
