#include "app/shell/connect/ConnectDialogs.h"
#include "app/shell/connect/ConnectingDlg.h"

#include "compat/winmsg/Messages.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>

#include <thread>

namespace {

using namespace shell::connect;
namespace winmsg = compat::winmsg;

// The worker the start action launches posts WM_CONNECT_DONE from its thread; the dialog closes. The
// handle is that run's only: a post to it afterwards finds no window.
TEST(ConnectingDlg, RunsTheStartActionAndClosesOnTheWorkersMessage)
{
    CConnectingDlg dialog;
    std::thread worker;
    winmsg::HWND given = nullptr;
    bool runningBar = false;
    dialog.RunModal([&](winmsg::HWND window) {
        given = window;
        auto* bar = dialog.findChild<QProgressBar*>("1033");
        runningBar = bar && bar->maximum() == 0 && dialog.isVisible();
        dialog.grab().save(QStringLiteral(SCREENSHOT_DIR "/ConnectingDlg.png"));
        worker = std::thread([window] { winmsg::PostMessage(window, winmsg::WM_CONNECT_DONE, 0, 0); });
    });
    worker.join();
    EXPECT_NE(given, nullptr);
    EXPECT_TRUE(runningBar);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(winmsg::PostMessage(given, winmsg::WM_CONNECT_DONE, 0, 0));
    // Both places show the staged skin's pictures: this computer and the instrument.
    for (const char* name : {"1032", "1031"}) {
        auto* picture = dialog.findChild<QLabel*>(name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_FALSE(picture->pixmap().isNull()) << name;
    }
}

// Without a start action the dialog still closes on the message; Escape does not end the run. The device
// host's factory gives the same dialog.
TEST(ConnectingDlg, ClosesOnTheMessageWithoutAStartActionAndIgnoresEscape)
{
    std::unique_ptr<IConnectingDialog> made = CreateConnectingDialog();
    auto* dialog = dynamic_cast<CConnectingDlg*>(made.get());
    ASSERT_NE(dialog, nullptr);
    bool stillOpenAfterEscape = false;
    QTimer::singleShot(0, dialog, [&] {
        dialog->reject();
        stillOpenAfterEscape = dialog->isVisible();
        winmsg::PostMessage(dialog->Window(), winmsg::WM_CONNECT_DONE, 0, 0);
    });
    made->RunModal({});
    EXPECT_TRUE(stillOpenAfterEscape);
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
