/*
 * Exercises a Qt-backed window and message layer through posts, sends, timers, message boxes and
 * file questions. The thread that runs a test body acts as the user-interface thread: when a
 * worker calls in, it either runs a QEventLoop or waits in JoinServingSends until that call has
 * been served. Handlers write into locals captured by reference, which the test reads once the
 * loop has ended and the worker is joined. Boxes and dialogs block their caller, so a QTimer
 * ticking every 10 ms finds the open one and answers it. Tests that could wait forever start with
 * a Watchdog.
 */
#include "compat/winmsg/Messages.h"
#include "compat/winmsg/qt/QtWindow.h"
#include "tests/support/Watchdog.h"

#include "tests/support/OffscreenQt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

using namespace compat::winmsg;
using namespace std::chrono_literals;

namespace {

// Registered during static initialisation, so the environment is in place before gtest runs the
// first test. The pointer is kept just to give the call a place; gtest owns the object and deletes
// it.
const auto* const kEnvironment =
    testing::AddGlobalTestEnvironment(new support::OffscreenQt<QtMessageLayer>("WinMsgQtTests"));

// Travels through WPARAM as an owned object: PostOwned takes it from a unique_ptr, and the handler
// must name the same type when it calls TakePosted.
struct Status {
    std::wstring text;
};

} // namespace

TEST(QtWindow, WorkerPostArrivesOnTheUserInterfaceThread)
{
    // Without a time limit, loop.exec() would wait forever if the post got lost. Being declared
    // first, the watchdog is destroyed last and so also covers the teardown of the window.
    Watchdog watchdog(30s, "posted message");
    QEventLoop loop;
    std::thread::id handledOn;
    std::wstring received;
    // The locals the handler writes to are declared before the window, so they outlive it and the
    // captured references stay valid.
    QtWindow window([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_STATUS_TEXT) {
            handledOn = std::this_thread::get_id();
            received = TakePosted<Status>(wParam)->text;
            loop.quit();
        }
        return 0;
    });
    // The handle is read here and copied into the lambda, so the worker never touches the QtWindow
    // object itself.
    std::thread worker([hwnd = window.hwnd()] {
        EXPECT_TRUE(PostOwned(hwnd, WM_STATUS_TEXT, std::make_unique<Status>(Status{L"设备连接已断开!"})));
    });
    // The handler ends this loop. A post made before exec() starts waits in the queue, so it does
    // not matter which thread gets there first.
    loop.exec();
    worker.join();
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    EXPECT_EQ(received, L"设备连接已断开!");
}

TEST(QtWindow, QueuedPostsOfADestroyedWindowAreDiscarded)
{
    // The sanitizer's leak check fails the test if the carried string is not freed.
    auto window = std::make_unique<QtWindow>([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // No event loop runs between this post and the reset, so the message is still queued when its
    // window goes. The handler does not take the payload, which leaves the discard to free the
    // string.
    EXPECT_TRUE(PostOwned(window->hwnd(), WM_STATUS_TEXT, std::make_unique<std::wstring>(L"lost")));
    // Copied now because window is null after the reset.
    const HWND gone = window->hwnd();
    window.reset();
    EXPECT_FALSE(IsWindow(gone));
    // Gives a post that had survived its window the chance to be dispatched, which would show up
    // here.
    QCoreApplication::processEvents();
}

TEST(QtWindow, WorkerSendIsServedByTheEventLoop)
{
    Watchdog watchdog(30s, "send through the event loop");
    QEventLoop loop;
    // The reply depends on both arguments: wParam 1 with the right mark gives 1 + 100 = 101,
    // anything else gives 0. The final check therefore proves that wParam, lParam and the result
    // all made the trip.
    QtWindow window([](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return message == WM_CAN_CLOSE && lParam == kCanCloseMark ? static_cast<LRESULT>(wParam) + 100 : 0;
    });
    LRESULT result = 0;
    std::thread worker([&, hwnd = window.hwnd()] {
        result = SendMessage(hwnd, WM_CAN_CLOSE, 1, kCanCloseMark);
        // Queued, so quit() runs on the loop's own thread, and only after the reply has been
        // stored in result.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(result, 101);
}

TEST(QtWindow, WorkerSendWhileTheUserInterfaceThreadJoinsItCompletes)
{
    Watchdog watchdog(30s, "send while joining");
    std::thread::id handledOn;
    // Answers 9 to whatever message comes, which differs from the initial 0 of result, so an
    // unserved send cannot pass the test.
    QtWindow window([&](UINT, WPARAM, LPARAM) -> LRESULT {
        handledOn = std::this_thread::get_id();
        return 9;
    });
    LRESULT result = 0;
    std::thread worker(
        [&, hwnd = window.hwnd()] { result = SendMessage(hwnd, WM_POPUP_TEXT, 0, kPopupIcon); });
    // A bare worker.join() would deadlock here: the worker waits in SendMessage for this thread,
    // and this thread would wait for the worker. The join is passed in as a callable so that sends
    // are answered in the meantime.
    JoinServingSends([&] { worker.join(); });
    EXPECT_EQ(result, 9);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST(QtWindow, TimerDeliversWmTimerUntilKilled)
{
    Watchdog watchdog(30s, "timer");
    QEventLoop loop;
    int ticks = 0;
    // Filled in after the window is built, since the handler needs the handle to kill its timer.
    // No timer runs before that, so the handler does not use the null value.
    HWND hwnd = nullptr;
    QtWindow window([&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // The increment stands last in the condition, so only WM_TIMER messages of timer 17 are
        // counted.
        if (message == WM_TIMER && wParam == 17 && ++ticks == 3) {
            EXPECT_TRUE(KillTimer(hwnd, 17));
            loop.quit();
        }
        return 0;
    });
    hwnd = window.hwnd();
    // An ASSERT, because without a running timer nothing would end the loop below.
    ASSERT_EQ(SetTimer(hwnd, 17, 5), 17u);
    loop.exec();
    EXPECT_EQ(ticks, 3);
    // The handler already killed the timer on the third tick, so a second kill finds nothing and
    // reports false.
    EXPECT_FALSE(KillTimer(hwnd, 17));
}

// A handler that throws must not unwind through Qt's event dispatch: the timer keeps ticking.
TEST(QtWindow, TimerHandlerThatThrowsLeavesTheEventLoopRunning)
{
    Watchdog watchdog(30s, "throwing timer handler");
    QEventLoop loop;
    int ticks = 0;
    HWND hwnd = nullptr;
    QtWindow window([&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_TIMER)
            return 0;
        // The first tick throws below; this second one can arrive only if the exception left both
        // the loop and the timer working.
        if (++ticks == 2) {
            KillTimer(hwnd, 5);
            loop.quit();
            return 0;
        }
        throw std::runtime_error("handler failed");
    });
    hwnd = window.hwnd();
    ASSERT_EQ(SetTimer(hwnd, 5, 5), 5u);
    loop.exec();
    EXPECT_EQ(ticks, 2);
}

// A worker asks the user while the user-interface thread joins it: the box shows on the user-interface
// thread and the answer reaches the worker.
TEST(QtMessageLayer, WorkerQuestionIsShownOnTheUserInterfaceThread)
{
    Watchdog watchdog(30s, "message box");
    QString shownTitle;
    QString shownText;
    QTimer clicker;
    clicker.setInterval(10);
    // Runs on the user-interface thread while the box is open. Until a visible message box is the
    // active modal widget, the tick does nothing and the next one tries again.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Title and text are read before the click, because the click ends the box.
        shownTitle = box->windowTitle();
        shownText = box->text();
        box->grab().save(QStringLiteral("WinMsgQtTests_messagebox.png"));
        // Cancel gives IDCANCEL, which differs from both the initial 0 and the IDOK of the other
        // button.
        box->button(QMessageBox::Cancel)->click();
    });
    clicker.start();
    int answer = 0;
    std::thread worker(
        [&] { answer = MessageBox(nullptr, L"QW760 正在运行，确定关闭?", L"提示", MB_OKCANCEL); });
    JoinServingSends([&] { worker.join(); });
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(shownTitle, QStringLiteral("提示"));
    EXPECT_EQ(shownText, QStringLiteral("QW760 正在运行，确定关闭?"));
}

// Every kind of box names its buttons in the suite's language, and each button gives its own answer.
TEST(QtMessageLayer, BoxButtonsReadInChineseAndAnswerAsTheirKind)
{
    Watchdog watchdog(30s, "message box buttons");
    struct Case {
        UINT type;
        QStringList texts; // of OK, Yes, No and Cancel, those the box has
        int answer;        // of the first button, which the test presses
    };
    // The answers follow the order in which the clicker looks for buttons: MB_YESNOCANCEL has no
    // OK, so Yes comes first and gives IDYES.
    const Case cases[] = {
        {MB_OK, {QStringLiteral("确定")}, IDOK},
        {MB_OKCANCEL, {QStringLiteral("确定"), QStringLiteral("取消")}, IDOK},
        {MB_YESNO, {QStringLiteral("是"), QStringLiteral("否")}, IDYES},
        {MB_YESNOCANCEL, {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")}, IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        QStringList shown;
        QTimer clicker;
        clicker.setInterval(10);
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before the click, so a further tick on the same box cannot append its texts
            // a second time.
            clicker.stop();
            QList<QAbstractButton*> buttons;
            // button() gives null for a kind the box lacks. Asking in a fixed order makes the list
            // independent of how the platform style arranges the buttons.
            for (const auto kind : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                if (QAbstractButton* button = box->button(kind))
                    buttons << button;
            for (QAbstractButton* button : buttons)
                shown << button->text();
            if (!buttons.isEmpty())
                buttons.front()->click();
        });
        clicker.start();
        // Called on the user-interface thread without a worker: the box runs its own event loop,
        // and that loop keeps the clicker ticking.
        const int answer = MessageBox(nullptr, L"是否下载终端数据?", L"提示", c.type);
        EXPECT_EQ(shown, c.texts);
        EXPECT_EQ(answer, c.answer);
    }
}

// A worker asks for a file to save while the user-interface thread joins it: the file dialog shows there,
// and the name typed without an extension comes back with the default one.
TEST(QtMessageLayer, WorkerFileQuestionIsAnsweredByAFileDialog)
{
    Watchdog watchdog(30s, "file dialog");
    const QString folder = QDir::tempPath() + QStringLiteral("/WinMsgQtTests-files");
    QDir().mkpath(folder);
    // A file left from an earlier run could bring up an overwrite question, which this clicker
    // does not answer.
    QFile::remove(folder + QStringLiteral("/saved.rvw"));
    QString shownTitle;
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The object name must match q.name below; if the name did not reach the dialog, it would
        // stay unanswered.
        if (!dialog || !dialog->isVisible() || dialog->objectName() != QStringLiteral("SaveConnection"))
            return;
        shownTitle = dialog->windowTitle();
        dialog->grab().save(QStringLiteral("WinMsgQtTests_savefile.png"));
        dialog->selectFile(folder + QStringLiteral("/saved"));
        // Invoked by name because accept() is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    clicker.start();
    FileQuestion q;
    q.kind = FileQuestionKind::SaveFile;
    q.caption = L"Save Connection";
    q.start = folder.toStdWString();
    q.filter = L"RVW files (*.rvw);;All files (*.*)";
    q.defaultSuffix = L"rvw";
    q.name = L"SaveConnection";
    std::vector<std::wstring> files;
    std::thread worker([&] { files = AskFiles(q); });
    JoinServingSends([&] { worker.join(); });
    EXPECT_EQ(shownTitle, QStringLiteral("Save Connection"));
    EXPECT_EQ(files, std::vector<std::wstring>{(folder + QStringLiteral("/saved.rvw")).toStdWString()});
}

// Saving under the name of an existing file: the dialog asks first unless the question says it must not;
// either way the chosen name comes back (the test answers the dialog's question with Yes).
TEST(QtMessageLayer, SavingOverAnExistingFileAsksOnlyWhenTheQuestionSaysSo)
{
    Watchdog watchdog(30s, "overwrite question");
    const QString folder = QString::fromLocal8Bit(qgetenv("ORVIX_DATA_DIR")) + QStringLiteral("/overwrite");
    QDir().mkpath(folder);
    const QString existing = folder + QStringLiteral("/shot.bmp");
    {
        // The inner scope closes the empty file before any dialog looks at it.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const bool confirm : {false, true}) {
        int asked = 0;
        QTimer clicker;
        clicker.setInterval(10);
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            // The overwrite question is looked for first, since the file dialog is still open
            // behind it. Returning after the click keeps this tick from accepting the dialog
            // again.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    ++asked;
                    box->button(QMessageBox::Yes)->click();
                    return;
                }
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            dialog->selectFile(existing);
            // Queued so that this timeout handler returns first: accept() may stay inside the
            // overwrite question, and the same timer must tick again to answer it.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        clicker.start();
        FileQuestion q;
        q.kind = FileQuestionKind::SaveFile;
        q.start = folder.toStdWString();
        q.filter = L"BitMap (*bmp);;All Files (*.*)";
        q.confirmOverwrite = confirm;
        EXPECT_EQ(AskFiles(q), std::vector<std::wstring>{existing.toStdWString()}) << confirm;
        EXPECT_EQ(asked, confirm ? 1 : 0) << confirm;
    }
}

// Opening: several existing files come back; a cancel gives none.
TEST(QtMessageLayer, OpenFilesAndCancel)
{
    Watchdog watchdog(30s, "open dialog");
    const QString folder = QDir::tempPath() + QStringLiteral("/WinMsgQtTests-open");
    QDir().mkpath(folder);
    for (const char* n : {"one.rvw", "two.rvw"}) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Captured by reference, so one clicker serves both calls: it picks the files in the first and
    // rejects the dialog in the second.
    bool cancel = false;
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (cancel) {
            dialog->reject();
            return;
        }
        // Two quoted names in one string select two files, taken relative to the folder the
        // question starts in.
        dialog->selectFile(QStringLiteral("\"one.rvw\" \"two.rvw\""));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    clicker.start();
    FileQuestion q;
    q.caption = L"Open Connection";
    q.start = folder.toStdWString();
    q.filter = L"RVW files (*.rvw)";
    std::vector<std::wstring> files = AskFiles(q);
    // Sorted because the test does not depend on the order in which the dialog lists the files.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{(folder + QStringLiteral("/one.rvw")).toStdWString(),
                                                (folder + QStringLiteral("/two.rvw")).toStdWString()}));
    cancel = true;
    EXPECT_TRUE(AskFiles(q).empty());
}
