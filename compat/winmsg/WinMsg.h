#pragma once

// Window handles, posted and sent messages, timers and the one function that asks the user, for code that
// must not include Qt. The program's user interface provides the windows over Qt (compat/winmsg/qt); tests
// provide them headless (compat/winmsg/headless), answer every question and see every posted message.
//
// Threads: every window belongs to the thread that created it and is destroyed there. Its messages are
// delivered on that thread: posted ones from its event queue, sent ones from another thread when the owner
// serves them (its event loop, or ServePendingSends / JoinServingSends while it waits for something).
// A send from the owner thread itself is a direct call.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#define WINMSG_EXPORT __attribute__((visibility("default")))

namespace compat::winmsg {

using UINT = unsigned;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

// A window handle: a number that names one window for as long as it exists. Never dereferenced; a
// handle of a window that is gone is harmless (posts and sends to it fail).
struct WindowHandle;
using HWND = WindowHandle*;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Frees what a posted message carries when the message is dropped undelivered (its window went away
// first). Delivered messages pass their object to the receiver instead.
using DiscardFunction = void (*)(WPARAM wParam, LPARAM lParam);

struct PostedMessage {
    MSG msg;
    DiscardFunction discard = nullptr;
};

// What the two sides implement for each window. The registry calls Enqueue from any thread (under its own
// lock: it must only queue, never call back into this layer) and Deliver on the owner thread.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    // Queues a posted message for delivery on the owner thread. False when it cannot be queued (the
    // message is then not the target's).
    virtual bool Enqueue(PostedMessage message) = 0;
    // Handles a message now, on the owner thread.
    virtual LRESULT Deliver(const MSG& msg) = 0;
    // Timers: WM_TIMER with wParam = id every elapse milliseconds until killed. Called on the owner thread.
    virtual bool StartTimer(UINT_PTR id, UINT elapse) = 0;
    virtual bool StopTimer(UINT_PTR id) = 0;
};

// Registers a target for the calling thread and returns its new handle (never null, never reused while
// the process runs). The target must outlive its registration.
WINMSG_EXPORT HWND RegisterWindow(MessageTarget* target);
// Ends a registration (on the owner thread). Sends still waiting for this window complete with 0; new
// posts and sends fail. Unknown handles are ignored.
WINMSG_EXPORT void UnregisterWindow(HWND hwnd);
// True while hwnd names a registered window.
WINMSG_EXPORT bool IsWindow(HWND hwnd);

// Queues a message for the window and returns at once; false when the window does not exist (or cannot
// queue). An object carried in wParam belongs to the receiver once the post succeeded; on false it is
// still the caller's. Callable from any thread.
WINMSG_EXPORT bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                               DiscardFunction discard = nullptr);

// Posts an object the receiver takes over (TakePosted). When the post fails, or the message is dropped
// because the window went first, the object is deleted here; nothing leaks either way.
template <class T> bool PostOwned(HWND hwnd, UINT message, std::unique_ptr<T> object, LPARAM lParam = 0)
{
    auto discard = [](WPARAM w, LPARAM) { delete reinterpret_cast<T*>(w); };
    if (!PostMessage(hwnd, message, reinterpret_cast<WPARAM>(object.get()), lParam, discard))
        return false;
    object.release(); // now the receiver's
    return true;
}
// The receiver's side of PostOwned.
template <class T> std::unique_ptr<T> TakePosted(WPARAM wParam)
{
    return std::unique_ptr<T>(reinterpret_cast<T*>(wParam));
}

// Delivers a message and waits for its result. From the owner thread: a direct call. From another thread:
// queued for the owner, which runs it when it serves sends; the caller waits. 0 when the window does not
// exist or goes away before it handled the message. While it waits, the caller runs the sends that other
// threads make to its own windows (so two threads sending to each other's windows both complete). Never
// send while holding a lock the owner may take.
WINMSG_EXPORT LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// As SendMessage, but gives up after timeout when the owner has not started on the message yet (the
// message is then withdrawn, so nothing it points to is used afterwards). A message the owner has
// started is always waited for. False on time-out or when the window does not exist.
WINMSG_EXPORT bool SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                      std::chrono::milliseconds timeout, LRESULT* result = nullptr);

// Runs, on the calling thread, every message that other threads sent to its windows and that waits;
// returns how many ran.
WINMSG_EXPORT int ServePendingSends();
// How many sends to this thread's windows wait to be served.
WINMSG_EXPORT int PendingSendCount();
// Waits until done() is true, running sends to this thread's windows meanwhile. done is asked again after
// each served send, whenever WakeWaiters() is called and whenever WakeThread() is called for this thread;
// false when timeout passed first.
WINMSG_EXPORT bool WaitServingSends(const std::function<bool()>& done, std::chrono::milliseconds timeout);
// Makes every thread waiting in WaitServingSends ask its done() again.
WINMSG_EXPORT void WakeWaiters();
// Makes only `thread` ask its done() again, when it waits in WaitServingSends; nothing otherwise (a
// thread about to wait asks done() first).
WINMSG_EXPORT void WakeThread(std::thread::id thread);
// Runs join (for example a worker's std::thread::join) on a helper thread and serves sends on the calling
// thread until it has returned, so that a worker may send to this thread's windows while being joined.
WINMSG_EXPORT void JoinServingSends(const std::function<void()>& join);

// Called (from any thread, under the registry lock: it must only schedule) when a send for a window of
// the calling thread is queued, so that an event loop can serve it. One waker per thread; an empty
// function removes it.
WINMSG_EXPORT void SetThreadWaker(std::function<void()> waker);

// Timers of a window; only on its owner thread. SetTimer returns id (non-zero) or 0.
WINMSG_EXPORT UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse);
WINMSG_EXPORT bool KillTimer(HWND hwnd, UINT_PTR id);

// The program's main window (null until the user interface sets it).
WINMSG_EXPORT void SetMainWindow(HWND hwnd);
WINMSG_EXPORT HWND GetMainWindow();

// Message box types and answers, with the platform's numbers.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct Question {
    HWND owner = nullptr;
    std::wstring text;
    std::wstring caption;
    UINT type = MB_OK;
};

// Who answers MessageBox: the user interface (a dialog) or a test. Called on the thread that asks.
using Asker = std::function<int(const Question&)>;
// Installs the asker and returns the previous one.
WINMSG_EXPORT Asker SetAsker(Asker asker);
// Asks the user; the answer (IDOK, IDCANCEL, IDYES, IDNO), or 0 when nobody can answer.
WINMSG_EXPORT int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

// A file question: which existing files to open, under which name to save one, or which folder (file-system
// folders only) to use.
enum class FileQuestionKind { OpenFiles, SaveFile, Folder };
struct FileQuestion {
    HWND owner = nullptr;
    FileQuestionKind kind = FileQuestionKind::OpenFiles;
    std::wstring caption;
    // Where the question starts: a folder, or a suggested file name or path.
    std::wstring start;
    // The file types offered, each "Name (*.ext)", separated by ";;"; empty offers every file.
    std::wstring filter;
    // Added (after a dot) to a saved name typed without an extension; empty adds nothing.
    std::wstring defaultSuffix;
    // Whether saving under the name of an existing file asks first (SaveFile only).
    bool confirmOverwrite = true;
    // The dialog's object name, by which tests and demos find it.
    std::wstring name;
};
// Who answers AskFiles: the user interface (a file dialog) or a test. Called on the thread that asks.
using FileAsker = std::function<std::vector<std::wstring>(const FileQuestion&)>;
// Installs the file asker and returns the previous one.
WINMSG_EXPORT FileAsker SetFileAsker(FileAsker asker);
// Asks the user for files: the chosen paths (at most one for SaveFile and Folder), none when the user
// cancelled or nobody can answer.
WINMSG_EXPORT std::vector<std::wstring> AskFiles(const FileQuestion& question);

// Opening a finished document (a report file) with the desktop's application for its type, as the
// shell's "open" verb does. Who opens it: the user interface (the desktop) or a test or demo, which notes
// the path. Called on the thread that asks.
using DocumentOpener = std::function<bool(const std::wstring& path)>;
// Installs the opener and returns the previous one.
WINMSG_EXPORT DocumentOpener SetDocumentOpener(DocumentOpener opener);
// Hands the path to the opener; false when there is none or it could not open the file.
WINMSG_EXPORT bool OpenDocument(const std::wstring& path);

} // namespace compat::winmsg
