#include "compat/winmsg/WinMsg.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace compat::winmsg {
namespace {

struct SendRequest {
    enum class State { queued, running, done, withdrawn };
    MSG msg;
    LRESULT result = 0;
    State state = State::queued;
};
using SendRequestPtr = std::shared_ptr<SendRequest>;

struct Inbox {
    std::deque<SendRequestPtr> queue;
    std::function<void()> waker;
};

struct Entry {
    MessageTarget* target;
    std::thread::id owner;
};

// A thread inside WaitServingSends sleeps on a condition of its own, so that what concerns it alone (a
// send queued for its windows, WakeThread for it) wakes nobody else. Nested waits of one thread share it.
struct Sleeper {
    std::condition_variable wake;
    std::uint64_t wakes = 0; // WakeThread calls for this thread while it waits
    int depth = 0;
};

// All windows of the process, the sends waiting for each thread and the asker. One lock guards it all;
// it is never held while a message runs.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed; // a send queued or completed, or WakeWaiters
    std::unordered_map<HWND, Entry> windows;
    std::unordered_map<std::thread::id, Inbox> inboxes;
    std::unordered_map<std::thread::id, Sleeper> sleepers; // nodes: references stay valid
    std::uintptr_t lastHandle = 0;
    std::uint64_t wakeCount = 0;
    HWND mainWindow = nullptr;
    Asker asker;
    FileAsker fileAsker;
    DocumentOpener opener;
};

// Never destroyed: windows of static objects may unregister after the end of main.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

LRESULT DeliverSafely(MessageTarget* target, const MSG& msg)
{
    try {
        return target->Deliver(msg);
    } catch (...) {
        // A handler's exception must not cross into the sending thread or the event loop.
        return 0;
    }
}

void Complete(Registry& r, const SendRequestPtr& request, LRESULT result)
{
    request->result = result;
    request->state = SendRequest::State::done;
    r.changed.notify_all();
}

bool HasWork(Registry& r, std::thread::id thread)
{
    auto it = r.inboxes.find(thread);
    return it != r.inboxes.end() && !it->second.queue.empty();
}

void WakeSleeper(Registry& r, std::thread::id thread)
{
    auto it = r.sleepers.find(thread);
    if (it != r.sleepers.end())
        it->second.wake.notify_all();
}

} // namespace

HWND RegisterWindow(MessageTarget* target)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    r.lastHandle += 16; // never 0, never reused
    auto hwnd = reinterpret_cast<HWND>(r.lastHandle);
    r.windows[hwnd] = Entry{target, std::this_thread::get_id()};
    return hwnd;
}

void UnregisterWindow(HWND hwnd)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end())
        return;
    auto inbox = r.inboxes.find(it->second.owner);
    r.windows.erase(it);
    if (r.mainWindow == hwnd)
        r.mainWindow = nullptr;
    if (inbox == r.inboxes.end())
        return;
    // Senders waiting for this window are released now, not when its thread next serves.
    auto& queue = inbox->second.queue;
    for (auto q = queue.begin(); q != queue.end();) {
        if ((*q)->msg.hwnd == hwnd) {
            Complete(r, *q, 0);
            q = queue.erase(q);
        } else {
            ++q;
        }
    }
}

bool IsWindow(HWND hwnd)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    return r.windows.count(hwnd) != 0;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DiscardFunction discard)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end())
        return false;
    // Under the lock, so the target cannot be unregistered and destroyed meanwhile.
    return it->second.target->Enqueue(PostedMessage{MSG{hwnd, message, wParam, lParam}, discard});
}

namespace {

// Queues a send for the owner thread; null when the message ran directly (result in *direct) or the
// window does not exist (*direct = 0).
SendRequestPtr QueueSend(std::unique_lock<std::mutex>& lock, const MSG& msg, LRESULT* direct)
{
    Registry& r = registry();
    *direct = 0;
    auto it = r.windows.find(msg.hwnd);
    if (it == r.windows.end())
        return nullptr;
    if (it->second.owner == std::this_thread::get_id()) {
        MessageTarget* target = it->second.target;
        lock.unlock();
        *direct = DeliverSafely(target, msg);
        lock.lock();
        return nullptr;
    }
    auto request = std::make_shared<SendRequest>();
    request->msg = msg;
    Inbox& inbox = r.inboxes[it->second.owner];
    inbox.queue.push_back(request);
    if (inbox.waker)
        inbox.waker();
    r.changed.notify_all();
    WakeSleeper(r, it->second.owner);
    return request;
}

// Waits until the request has left the queued state (pred) or the deadline passed, running meanwhile the
// sends that other threads make to the caller's own windows, as the platform does: two threads that send
// to each other's windows at once both complete. False on time-out.
template <class Predicate>
bool WaitServing(std::unique_lock<std::mutex>& lock, Predicate pred,
                 std::optional<std::chrono::steady_clock::time_point> deadline)
{
    Registry& r = registry();
    const auto self = std::this_thread::get_id();
    for (;;) {
        if (pred())
            return true;
        if (HasWork(r, self)) {
            lock.unlock();
            ServePendingSends();
            lock.lock();
            continue;
        }
        auto ready = [&] { return pred() || HasWork(r, self); };
        if (!deadline)
            r.changed.wait(lock, ready);
        else if (!r.changed.wait_until(lock, *deadline, ready))
            return pred();
    }
}

} // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    LRESULT direct = 0;
    SendRequestPtr request = QueueSend(lock, MSG{hwnd, message, wParam, lParam}, &direct);
    if (!request)
        return direct;
    WaitServing(
        lock, [&] { return request->state == SendRequest::State::done; }, std::nullopt);
    return request->result;
}

bool SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                        std::chrono::milliseconds timeout, LRESULT* result)
{
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    if (r.windows.count(hwnd) == 0)
        return false;
    LRESULT direct = 0;
    SendRequestPtr request = QueueSend(lock, MSG{hwnd, message, wParam, lParam}, &direct);
    if (!request) {
        if (result)
            *result = direct;
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    using State = SendRequest::State;
    if (!WaitServing(
            lock, [&] { return request->state != State::queued; }, deadline)) {
        // Not started: withdraw it, so the receiver never touches what it points to.
        request->state = State::withdrawn;
        for (auto& [thread, inbox] : r.inboxes)
            std::erase(inbox.queue, request);
        return false;
    }
    WaitServing(
        lock, [&] { return request->state == State::done; }, std::nullopt);
    if (result)
        *result = request->result;
    return true;
}

int ServePendingSends()
{
    Registry& r = registry();
    const auto self = std::this_thread::get_id();
    int served = 0;
    std::unique_lock lock(r.mutex);
    for (;;) {
        auto inbox = r.inboxes.find(self);
        if (inbox == r.inboxes.end())
            return served;
        if (inbox->second.queue.empty()) {
            if (!inbox->second.waker)
                r.inboxes.erase(inbox);
            return served;
        }
        SendRequestPtr request = inbox->second.queue.front();
        inbox->second.queue.pop_front();
        request->state = SendRequest::State::running;
        r.changed.notify_all();
        auto window = r.windows.find(request->msg.hwnd);
        MessageTarget* target =
            window != r.windows.end() && window->second.owner == self ? window->second.target : nullptr;
        lock.unlock();
        LRESULT result = target ? DeliverSafely(target, request->msg) : 0;
        lock.lock();
        Complete(r, request, result);
        ++served;
    }
}

int PendingSendCount()
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    auto inbox = r.inboxes.find(std::this_thread::get_id());
    return inbox == r.inboxes.end() ? 0 : static_cast<int>(inbox->second.queue.size());
}

void WakeWaiters()
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    ++r.wakeCount;
    r.changed.notify_all();
    for (auto& [thread, sleeper] : r.sleepers)
        sleeper.wake.notify_all();
}

void WakeThread(std::thread::id thread)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    auto it = r.sleepers.find(thread);
    if (it == r.sleepers.end())
        return; // not waiting: it asks done() before it next sleeps
    ++it->second.wakes;
    it->second.wake.notify_all();
}

bool WaitServingSends(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    Registry& r = registry();
    const auto self = std::this_thread::get_id();
    const bool forever = timeout >= std::chrono::hours(24 * 365);
    const auto deadline =
        std::chrono::steady_clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);
    std::unique_lock lock(r.mutex);
    // Registered before done() is first asked, so that a wake meant for this wait is never missed.
    Sleeper& sleeper = r.sleepers[self];
    ++sleeper.depth;
    struct Unregister {
        Registry& r;
        std::unique_lock<std::mutex>& lock;
        std::thread::id self;
        ~Unregister()
        {
            if (!lock.owns_lock())
                lock.lock();
            auto it = r.sleepers.find(self);
            if (--it->second.depth == 0)
                r.sleepers.erase(it);
        }
    } unregister{r, lock, self};
    for (;;) {
        // Read before done(), so a wake between the two is not missed.
        const std::uint64_t seen = r.wakeCount;
        const std::uint64_t seenOwn = sleeper.wakes;
        lock.unlock();
        ServePendingSends();
        if (done())
            return true;
        lock.lock();
        auto ready = [&] { return r.wakeCount != seen || sleeper.wakes != seenOwn || HasWork(r, self); };
        if (forever) {
            sleeper.wake.wait(lock, ready);
        } else if (!sleeper.wake.wait_until(lock, deadline, ready)) {
            lock.unlock();
            ServePendingSends();
            return done();
        }
    }
}

void JoinServingSends(const std::function<void()>& join)
{
    std::atomic<bool> finished{false};
    const auto joiner = std::this_thread::get_id();
    std::thread helper([&] {
        try {
            join();
        } catch (...) {
            // The joined thread is gone either way; what failed is the joiner's to report.
        }
        finished = true;
        WakeThread(joiner);
    });
    WaitServingSends([&] { return finished.load(); }, std::chrono::milliseconds::max());
    helper.join();
}

void SetThreadWaker(std::function<void()> waker)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    const auto self = std::this_thread::get_id();
    if (waker) {
        r.inboxes[self].waker = std::move(waker);
        return;
    }
    auto inbox = r.inboxes.find(self);
    if (inbox != r.inboxes.end())
        inbox->second.waker = nullptr;
}

namespace {

MessageTarget* OwnTarget(HWND hwnd)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    auto it = r.windows.find(hwnd);
    if (it == r.windows.end() || it->second.owner != std::this_thread::get_id())
        return nullptr;
    return it->second.target;
}

} // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse)
{
    MessageTarget* target = OwnTarget(hwnd);
    if (!target || id == 0)
        return 0;
    return target->StartTimer(id, elapse) ? id : 0;
}

bool KillTimer(HWND hwnd, UINT_PTR id)
{
    MessageTarget* target = OwnTarget(hwnd);
    return target && target->StopTimer(id);
}

void SetMainWindow(HWND hwnd)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    r.mainWindow = hwnd;
}

HWND GetMainWindow()
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    return r.mainWindow;
}

Asker SetAsker(Asker asker)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    std::swap(r.asker, asker);
    return asker;
}

int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)
{
    Asker asker;
    {
        Registry& r = registry();
        std::scoped_lock lock(r.mutex);
        asker = r.asker;
    }
    if (!asker)
        return 0;
    try {
        return asker(Question{owner, text, caption, type});
    } catch (...) {
        return 0;
    }
}

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    std::swap(r.opener, opener);
    return opener;
}

bool OpenDocument(const std::wstring& path)
{
    DocumentOpener opener;
    {
        Registry& r = registry();
        std::scoped_lock lock(r.mutex);
        opener = r.opener;
    }
    if (!opener)
        return false;
    try {
        return opener(path);
    } catch (...) {
        return false;
    }
}

FileAsker SetFileAsker(FileAsker asker)
{
    Registry& r = registry();
    std::scoped_lock lock(r.mutex);
    std::swap(r.fileAsker, asker);
    return asker;
}

std::vector<std::wstring> AskFiles(const FileQuestion& question)
{
    FileAsker asker;
    {
        Registry& r = registry();
        std::scoped_lock lock(r.mutex);
        asker = r.fileAsker;
    }
    if (!asker)
        return {};
    try {
        std::vector<std::wstring> files = asker(question);
        // A save names one file: whatever else an answer holds is not the caller's to write.
        if (question.kind == FileQuestionKind::SaveFile && files.size() > 1)
            files.resize(1);
        return files;
    } catch (...) {
        return {};
    }
}

} // namespace compat::winmsg
