// The Farglass window against the scripted RFB server, on Qt's offscreen platform: the screen arrives in
// the viewer window, the toolbar offers what this version has, and a click reaches the server. The
// window's picture is written to FarglassWindow.png in the program folder of the build.
#include "remote/app/FrameWindow.h"
#include "remote/app/RVWviewerApp.h"
#include "remote/app/ViewerWidget.h"
#include "remote/core/Encodings.h"
#include "remote/testpeer/ScriptedServer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolBar>

#include <cstdlib>

namespace remote::test {
namespace {

constexpr int kW = 200;
constexpr int kH = 120;

uint32_t Picture(int x, int y)
{
    return (x / 20 + y / 20) % 2 ? 0x2060C0 : 0xF0E040;
}

template <class F> bool ProcessEventsUntil(F done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

FrameWindow* OnlyFrame()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<FrameWindow*>(w))
            return f;
    return nullptr;
}

TEST(FarglassWindow, ShowsTheScreenAndSendsAClick)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_CONFIG_HOME", std::getenv("ORVIX_DATA_DIR"), 1);
    int argc = 1;
    char name[] = "FarglassWindowTests";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);

    ServerScript s;
    s.width = kW;
    s.height = kH;
    s.name = "Scripted instrument";
    Bytes m = UpdateHeader(1);
    m.rect(0, 0, kW, kH, enc::Raw);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            m.px(Picture(x, y));
    s.messages.push_back(m.b);
    ScriptedServer server(s);

    RVWviewerApp app;
    app.Options().QuickOption = 8;
    app.Options().autoDetect = false;
    app.Options().showtoolbar = true;
    app.Options().AutoReconnect = 0;
    ASSERT_TRUE(app.NewConnection("127.0.0.1", server.Port()));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    ViewerWidget* viewer = frame->Viewer();

    auto showsPicture = [&] {
        const QImage p = viewer->Picture();
        if (p.width() != kW || p.height() != kH)
            return false;
        for (int y = 0; y < kH; y += 7)
            for (int x = 0; x < kW; x += 5)
                if ((p.pixel(x, y) & 0xFFFFFF) != Picture(x, y))
                    return false;
        return true;
    };
    ASSERT_TRUE(ProcessEventsUntil(showsPicture)) << "the screen did not arrive in the viewer window";
    EXPECT_EQ(viewer->size(), QSize(kW, kH));
    EXPECT_EQ(frame->windowTitle(), "Scripted instrument - RVWviewer");

    // A server without the family's extensions gets the first nine buttons; later features are disabled.
    int buttons = 0;
    for (QAction* a : frame->Toolbar()->actions())
        buttons += a->property("button").toBool();
    EXPECT_EQ(buttons, 9);
    auto action = [&](const char* id) { return frame->Toolbar()->findChild<QAction*>(id); };
    ASSERT_NE(action("50013"), nullptr);
    EXPECT_FALSE(action("50013")->isEnabled());
    EXPECT_FALSE(action("50014")->isEnabled());
    EXPECT_TRUE(action("50015")->isEnabled());
    EXPECT_EQ(action("50012"), nullptr);

    EXPECT_EQ(frame->Toolbar()->iconSize(), QSize(12, 12)); // a 200-pixel frame gets the small buttons
    frame->grab().save("FarglassWindow.png");

    frame->SetScale(1, 2); // the panel's scale message: half size
    EXPECT_EQ(frame->ViewExtents(), QSize(kW / 2, kH / 2));
    frame->SetScale(1, 1);
    EXPECT_EQ(frame->ViewExtents(), QSize(kW, kH));

    QTest::mouseClick(viewer, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    ASSERT_TRUE(ProcessEventsUntil([&] { return server.ClientMessages(5).size() >= 2; }));
    const auto pointer = server.ClientMessages(5);
    EXPECT_EQ(pointer[0], (std::vector<uint8_t>{5, 1, 0, 30, 0, 40})); // press, after the chord wait
    EXPECT_EQ(pointer[1], (std::vector<uint8_t>{5, 0, 0, 30, 0, 40})); // release

    frame->close();
    EXPECT_TRUE(ProcessEventsUntil([&] { return app.Connections() == 0; }));
}

} // namespace
} // namespace remote::test
