#include "compat/winmsg/Messages.h"
#include "compat/winmsg/headless/HeadlessWindow.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

using namespace compat::winmsg;
using namespace std::chrono_literals;

namespace {

// Counts live instances, so a test sees that a carried object was freed exactly once.
struct Carried {
    static inline std::atomic<int> alive{0};
    std::wstring text;
    explicit Carried(std::wstring t) : text(std::move(t)) { ++alive; }
    ~Carried() { --alive; }
};

} // namespace

TEST(HeadlessWindow, WorkerPostIsSeenWithItsObjectAndTheReceiverOwnsIt)
{
    HeadlessWindow window;
    std::thread worker([hwnd = window.hwnd()] {
        EXPECT_TRUE(PostOwned(hwnd, WM_STATUS_TEXT, std::make_unique<Carried>(L"连接设备")));
    });
    worker.join();
    auto msg = window.WaitPosted(10s);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->message, WM_STATUS_TEXT);
    auto text = TakePosted<Carried>(msg->wParam);
    EXPECT_EQ(text->text, L"连接设备");
    text.reset();
    EXPECT_EQ(Carried::alive, 0);
}

TEST(HeadlessWindow, ObjectsOfFailedOrDroppedPostsAreFreed)
{
    HWND gone;
    {
        HeadlessWindow window;
        gone = window.hwnd();
        // Queued but never taken: the window's end discards it.
        EXPECT_TRUE(PostOwned(gone, WM_STATUS_TEXT, std::make_unique<Carried>(L"a")));
        EXPECT_EQ(Carried::alive, 1);
    }
    EXPECT_EQ(Carried::alive, 0);
    EXPECT_FALSE(IsWindow(gone));
    // A post to a window that is gone fails, and the object does not leak.
    EXPECT_FALSE(PostOwned(gone, WM_STATUS_TEXT, std::make_unique<Carried>(L"b")));
    EXPECT_EQ(Carried::alive, 0);
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(gone, WM_USER, 0, 0), 0);
}

TEST(HeadlessWindow, SendFromTheOwnerThreadIsADirectCall)
{
    HeadlessWindow window([](const MSG& m) -> LRESULT { return static_cast<LRESULT>(m.wParam) * 2; });
    EXPECT_EQ(SendMessage(window.hwnd(), WM_USER + 1, 21, 0), 42);
    ASSERT_EQ(window.Delivered().size(), 1u);
}

// The user-interface thread joins a worker that sends to one of its windows before it ends: the join
// serves the send, so both finish.
TEST(HeadlessWindow, SendFromAWorkerWhileTheOwnerJoinsItCompletes)
{
    Watchdog watchdog(30s, "send while joining");
    std::thread::id handledOn;
    HeadlessWindow window([&](const MSG& m) -> LRESULT {
        handledOn = std::this_thread::get_id();
        return m.message == WM_POPUP_TEXT && m.lParam == kPopupIcon ? 1 : 0;
    });
    LRESULT result = -1;
    std::thread worker([&, hwnd = window.hwnd()] {
        const wchar_t* text = L"设备连接已断开!";
        result = SendMessage(hwnd, WM_POPUP_TEXT, reinterpret_cast<WPARAM>(text), kPopupIcon);
    });
    JoinServingSends([&] { worker.join(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

// Two threads send to each other's windows at the same moment: each serves the other's send while it
// waits for its own, as the platform does, so neither dead-locks.
TEST(HeadlessWindow, CrossedSendsBetweenTwoThreadsBothComplete)
{
    Watchdog watchdog(30s, "crossed sends");
    HeadlessWindow mine([](const MSG&) -> LRESULT { return 1; });
    std::atomic<HWND> theirs{nullptr};
    std::atomic<bool> go{false};
    LRESULT fromWorker = 0;
    std::thread worker([&, hwnd = mine.hwnd()] {
        HeadlessWindow own([](const MSG&) -> LRESULT { return 2; });
        theirs = own.hwnd();
        while (!go)
            std::this_thread::yield();
        fromWorker = SendMessage(hwnd, WM_USER, 0, 0);
        // Stay until the other side's send to this window has been answered.
        WaitServingSends([&] { return own.Delivered().size() == 1; }, 20s);
    });
    while (!theirs)
        std::this_thread::yield();
    go = true;
    const LRESULT fromMain = SendMessage(theirs, WM_USER, 0, 0);
    JoinServingSends([&] { worker.join(); });
    EXPECT_EQ(fromMain, 2);
    EXPECT_EQ(fromWorker, 1);
}

TEST(HeadlessWindow, TimedOutSendIsWithdrawnAndNeverRuns)
{
    HeadlessWindow window([](const MSG&) -> LRESULT { return 7; });
    bool ok = true;
    std::thread worker([&, hwnd = window.hwnd()] { ok = SendMessageTimeout(hwnd, WM_USER, 0, 0, 50ms); });
    worker.join(); // nobody served: the send timed out
    EXPECT_FALSE(ok);
    EXPECT_EQ(ServePendingSends(), 0);
    EXPECT_TRUE(window.Delivered().empty());

    LRESULT result = 0;
    std::thread second(
        [&, hwnd = window.hwnd()] { ok = SendMessageTimeout(hwnd, WM_USER, 0, 0, 20s, &result); });
    JoinServingSends([&] { second.join(); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(result, 7);
}

TEST(HeadlessWindow, AWaitingSenderIsReleasedWhenTheWindowGoes)
{
    Watchdog watchdog(30s, "sender of a vanished window");
    auto window = std::make_unique<HeadlessWindow>([](const MSG&) -> LRESULT { return 5; });
    LRESULT result = -1;
    std::thread worker([&, hwnd = window->hwnd()] { result = SendMessage(hwnd, WM_USER, 0, 0); });
    while (PendingSendCount() == 0)
        std::this_thread::yield();
    window.reset(); // never served
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(PendingSendCount(), 0);
}

TEST(HeadlessWindow, TimersFireOnlyWhileSet)
{
    HeadlessWindow window;
    EXPECT_EQ(SetTimer(window.hwnd(), 0, 100), 0u);
    EXPECT_EQ(SetTimer(window.hwnd(), 3, 100), 3u);
    EXPECT_TRUE(window.FireTimer(3));
    EXPECT_TRUE(KillTimer(window.hwnd(), 3));
    EXPECT_FALSE(window.FireTimer(3));
    EXPECT_FALSE(KillTimer(window.hwnd(), 3));
    auto delivered = window.Delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].message, WM_TIMER);
    EXPECT_EQ(delivered[0].wParam, 3u);
    // Timers belong to the owner thread.
    UINT_PTR fromWorker = 1;
    std::thread([&, hwnd = window.hwnd()] { fromWorker = SetTimer(hwnd, 4, 10); }).join();
    EXPECT_EQ(fromWorker, 0u);
}

TEST(HeadlessUser, AnswersEveryQuestionFromAnyThread)
{
    EXPECT_EQ(MessageBox(nullptr, L"x", L"y", MB_OK), 0); // nobody to ask
    HeadlessUser user;
    user.Answer(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, L"QW760 正在运行，确定关闭?", L"提示", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, L"again", L"提示", MB_OKCANCEL), 0);
    EXPECT_EQ(user.Unanswered(), 1);

    user.AnswerWith([](const Question& q) { return (q.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK; });
    int fromWorker = 0;
    std::thread([&] { fromWorker = MessageBox(nullptr, L"w", L"c", MB_YESNO | MB_ICONQUESTION); }).join();
    EXPECT_EQ(fromWorker, IDYES);
    auto questions = user.Questions();
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[0].text, L"QW760 正在运行，确定关闭?");
    EXPECT_EQ(questions[0].caption, L"提示");
    EXPECT_EQ(questions[2].type, MB_YESNO | MB_ICONQUESTION);
}

TEST(HeadlessWindow, MainWindowIsForgottenWithItsWindow)
{
    {
        HeadlessWindow window;
        SetMainWindow(window.hwnd());
        EXPECT_EQ(GetMainWindow(), window.hwnd());
    }
    EXPECT_EQ(GetMainWindow(), nullptr);
}

// A wake for one waiting thread leaves the others asleep; a wake for all reaches every one.
TEST(WaitServingSends, WakeThreadWakesOnlyTheThreadItNames)
{
    Watchdog watchdog(30s, "waking waiters");
    struct Waiter {
        std::atomic<int> asked{0};
        std::atomic<bool> finished{false};
        std::atomic<std::thread::id> id{};
        std::thread thread;
    };
    Waiter first, second;
    for (Waiter* w : {&first, &second})
        w->thread = std::thread([w] {
            w->id = std::this_thread::get_id();
            WaitServingSends(
                [w] {
                    ++w->asked;
                    return w->finished.load();
                },
                20s);
        });
    ASSERT_TRUE(support::WaitUntil([&] { return first.asked == 1 && second.asked == 1; }));
    WakeThread(first.id);
    ASSERT_TRUE(support::WaitUntil([&] { return first.asked == 2; }));
    EXPECT_EQ(second.asked, 1);
    WakeThread(std::this_thread::get_id()); // a thread that does not wait: nothing happens
    WakeWaiters();
    ASSERT_TRUE(support::WaitUntil([&] { return first.asked == 3 && second.asked == 2; }));
    for (Waiter* w : {&first, &second}) {
        w->finished = true;
        WakeThread(w->id);
        w->thread.join();
    }
}

// The file question goes to whoever answers it, on the asking thread; a save names at most one file and
// an answer that throws is a cancel.
TEST(FileQuestion, ReachesTheFileAsker)
{
    FileQuestion q;
    q.kind = FileQuestionKind::SaveFile;
    q.caption = L"Save Connection";
    EXPECT_TRUE(AskFiles(q).empty()); // nobody to ask
    std::vector<FileQuestion> asked;
    std::vector<std::wstring> answer{L"/tmp/a.rvw", L"/tmp/b.rvw"};
    FileAsker previous = SetFileAsker([&](const FileQuestion& question) {
        asked.push_back(question);
        return answer;
    });
    std::vector<std::wstring> fromWorker;
    std::thread([&] { fromWorker = AskFiles(q); }).join();
    EXPECT_EQ(fromWorker, std::vector<std::wstring>{L"/tmp/a.rvw"});
    q.kind = FileQuestionKind::OpenFiles;
    EXPECT_EQ(AskFiles(q), answer);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].caption, L"Save Connection");
    EXPECT_EQ(asked[0].kind, FileQuestionKind::SaveFile);
    SetFileAsker([](const FileQuestion&) -> std::vector<std::wstring> { throw std::runtime_error("gone"); });
    EXPECT_TRUE(AskFiles(q).empty());
    SetFileAsker(std::move(previous));
}
