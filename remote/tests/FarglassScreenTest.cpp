// Farglass on a real X display (Xvfb), against the Python RFB peer: the options dialog, the about box, the
// session dialog and full screen on the screen that selectedscreen names, with the title bar down, written
// as farglass_options.png, farglass_about.png, farglass_session.png and farglass_fullscreen.png into the
// build's screenshots
// folder; the pointer resting at the left edge of the full-screen view scrolls it and sends nothing.
// The test runs itself a second time as the child that has the display (QT_QPA_PLATFORM=xcb).
#include "remote/app/BellTone.h"
#include "remote/app/FrameWindow.h"
#include "remote/app/OptionsDialog.h"
#include "remote/app/RVWviewerApp.h"
#include "remote/app/SessionDialog.h"
#include "remote/app/TitleBar.h"
#include "base/ProgramFolder.h"
#include "remote/tests/BellWatch.h"
#include "remote/tests/X11Peer.h"
#include "remote/tests/FrameWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace remote::test {
namespace {

TEST(FarglassScreens, TwoScreensChild)
{
    if (!std::getenv("FARGLASS_SCREEN_CHILD"))
        GTEST_SKIP() << "run by FarglassScreens.OptionsAboutAndFullScreen";
    int argc = 1;
    char name[] = "FarglassScreenTests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_GE(screens.size(), 1);
    const QRect second = screens.back()->geometry();

    ChildProcess peer(
        {"/usr/bin/python3", RFB_PEER, "--script",
         R"({"width": 1024, "height": 640, "name": "Bench analyser", "layers": [{"offer": [1]}]})"},
        {}, true);
    int port = 0;
    std::string line;
    while (port == 0 && peer.ReadLine(line, 10000))
        if (line.rfind("port ", 0) == 0)
            port = std::stoi(line.substr(5));
    ASSERT_NE(port, 0);

    RVWviewerApp viewer;
    viewer.Options().QuickOption = 8;
    viewer.Options().autoDetect = false;
    viewer.Options().AutoReconnect = 0;
    viewer.Options().preferred_encoding = 0;
    viewer.Options().selectedscreen = int(screens.size());
    ASSERT_TRUE(viewer.NewConnection("127.0.0.1", port));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->Connection().Running(); }, 20000));
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->Connection().RectanglesDecoded(0) > 0; }, 20000));

    // The bell's tone: the display's bell at 440 Hz for 125 ms, the user's bell settings left as they were.
    {
        BellSettings after;
        const std::optional<BellRung> rung = WatchBell(
            {700, 40}, [] { RingBell(); }, after);
        ASSERT_TRUE(rung.has_value()) << "the display reported no bell";
        EXPECT_EQ(rung->pitch, 440);
        EXPECT_EQ(rung->duration, 125);
        EXPECT_EQ(after.pitch, 700);
        EXPECT_EQ(after.duration, 40);
    }

    const std::string folder = ShotFolder();
    {
        RVWOptions copy = frame->Connection().Options();
        OptionsDialog options(frame, copy, true);
        options.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(options.grab().save(QString::fromStdString(folder + "/farglass_options.png")));
        options.reject();
    }
    {
        // The session dialog over this session: its server, the program folder's plug-ins, the monitors.
        SessionDialog session(frame, frame->Connection());
        session.show();
        session.raise();
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return session.isVisible() && session.windowHandle()->isExposed(); }));
        ProcessEventsUntil([] { return false; }, 200);
        const std::string png = folder + "/farglass_session.png";
        RunAndCapture({"import", "-window", "root", "-crop",
                       QString("%1x%2+%3+%4")
                           .arg(session.frameGeometry().width())
                           .arg(session.frameGeometry().height())
                           .arg(session.frameGeometry().x())
                           .arg(session.frameGeometry().y())
                           .toStdString(),
                       png},
                      {});
        EXPECT_TRUE(std::filesystem::exists(png));
        session.reject();
    }
    QTimer::singleShot(300, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == "109") {
                d->grab().save(QString::fromStdString(folder + "/farglass_about.png"));
                d->accept();
            }
    });
    frame->SysCommand(109);
    EXPECT_TRUE(std::filesystem::exists(folder + "/farglass_about.png"));

    frame->SysCommand(110);
    TitleBar* bar = frame->TitleBarWidget();
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return frame->isFullScreen() && frame->geometry() == second && bar->isVisible() &&
               bar->y() == second.top();
    }));
    QCoreApplication::processEvents();
    const std::string shot = folder + "/farglass_fullscreen.png";
    RunAndCapture({"import", "-window", "root", shot}, {});
    EXPECT_TRUE(std::filesystem::exists(shot));

    // Edge scrolling: from the right end of the view, the pointer resting at the left edge scrolls back
    // to the start, and the server hears of no pointer position meanwhile.
    QScrollBar* h = frame->ScrollArea()->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 0) << "the desktop is wider than the second screen";
    h->setValue(h->maximum());
    QCursor::setPos(second.center());
    ASSERT_TRUE(ProcessEventsUntil([&] {
        std::string l;
        return peer.ReadLine(l, 10) && l.rfind("pointer", 0) == 0;
    }));
    while (peer.ReadLine(line, 300)) {
    }
    QCursor::setPos(second.left() + 2, second.center().y());
    EXPECT_TRUE(ProcessEventsUntil([&] { return h->value() == 0; }, 20000)) << "the view did not scroll back";
    ProcessEventsUntil([] { return false; }, 300);
    std::vector<std::string> sent;
    while (peer.ReadLine(line, 300))
        if (line.rfind("pointer", 0) == 0)
            sent.push_back(line);
    EXPECT_TRUE(sent.empty()) << sent.front();

    frame->close();
    EXPECT_TRUE(WaitForNoConnections(viewer));
}

TEST(FarglassScreens, OptionsAboutAndFullScreen)
{
    if (std::getenv("FARGLASS_SCREEN_CHILD"))
        GTEST_SKIP();
    // Debian's Xvfb puts the heads of +xinerama on top of each other and cannot add RandR monitors, from
    // which alone Qt's xcb platform makes its screens: the display has one screen, and the session goes
    // full screen on the last one that Qt reports (selectedscreen = its number).
    const std::string self = Utility::JoinPath(Utility::GetProgramFolder(), "FarglassScreenTests");
    std::string out;
    ASSERT_TRUE(RunOnOwnDisplay(self, "FarglassScreens.TwoScreensChild", {"FARGLASS_SCREEN_CHILD=1"},
                                "800x600x24", out))
        << "Xvfb did not start";
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    for (const char* png :
         {"farglass_options.png", "farglass_about.png", "farglass_session.png", "farglass_fullscreen.png"})
        EXPECT_TRUE(std::filesystem::exists(ShotFolder() + "/" + png)) << png;
}

} // namespace
} // namespace remote::test
