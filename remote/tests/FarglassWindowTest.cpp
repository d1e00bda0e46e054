// The Farglass window on Qt's offscreen platform: against the scripted RFB server the screen arrives in the
// viewer window, the toolbar offers what this version has, and a click reaches the server; against x11vnc
// a still screen shows with its first update; a refused connection is named and ends the program with 1.
// The Farglass program answers --help. The windows' pictures are written to FarglassWindow.png and
// FarglassStillScreen.png in the program folder of the build.
#include "compat/winmsg/WinMsg.h"
#include "remote/app/FrameWindow.h"
#include "remote/app/KeySyms.h"
#include "remote/app/LocalClipboard.h"
#include "remote/app/RVWviewerApp.h"
#include "remote/app/ViewerWidget.h"
#include "remote/core/ConnectionFile.h"
#include "remote/core/Encodings.h"
#include "base/ProgramFolder.h"
#include "remote/testpeer/ScriptedServer.h"
#include "remote/tests/X11Peer.h"
#include "tests/support/OffscreenQt.h"
#include "tests/support/WaitUntil.h"
#include "remote/tests/FrameWait.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <functional>
#include <cstdlib>

namespace remote::test {
namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new support::OffscreenQt<>("FarglassWindowTests"));

constexpr int kW = 200;
constexpr int kH = 120;

uint32_t Picture(int x, int y)
{
    return (x / 20 + y / 20) % 2 ? 0x2060C0 : 0xF0E040;
}

// Options that leave the encoding to the test and never reconnect; the options file of the data folder.
void UseTestOptions(RVWviewerApp& app)
{
    app.Options().QuickOption = 8;
    app.Options().autoDetect = false;
    app.Options().AutoReconnect = 0;
}

class FarglassWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_CONFIG_HOME", std::getenv("ORVIX_DATA_DIR"), 1);
        ::setenv("XDG_DATA_HOME", std::getenv("ORVIX_DATA_DIR"), 1);
    }
};

std::string Le(std::initializer_list<std::pair<uint32_t, int>> fields)
{
    std::string out;
    for (const auto& [value, bytes] : fields)
        for (int i = 0; i < bytes; ++i)
            out += char(uint8_t(value >> (8 * i)));
    return out;
}

// The bitmap format of the clipboard: device-independent bitmaps as other programs write them (a 40-byte
// header with its rows bottom-up, with colour masks after it) read as images, and the viewer's own
// 124-byte form read back by the BMP reader; the local clipboard keeps text, RTF, HTML and the bitmap.
// The frame commands of the hot keys, as X reports the keys: Control and Alt with a function key may come
// as the keymap's console-switch keysym; Control and Shift with F3 to F12 stand for Control and Alt.
TEST(HotKeys, FunctionKeysGiveTheFrameCommands)
{
    constexpr auto C = Qt::ControlModifier, A = Qt::AltModifier, S = Qt::ShiftModifier, M = Qt::MetaModifier;
    struct Case {
        int f;
        Qt::KeyboardModifiers mods;
        uint32_t keysym; // 0: the function key's own
        int command;
    };
    const Case cases[] = {
        {3, C | A, 0, 113},        {4, C | A, 0, 108},   {7, C | A, 0x1008FE07, 50100},
        {8, C | A, 0, 50112},      {12, C | A, 0, 110},  {11, C, 0, 50107},
        {3, C | S, 0, 113},        {4, C | S, 0, 108},   {5, C | S, 0, 153},
        {6, C | S, 0, 1012},       {7, C | S, 0, 50100}, {8, C | S, 0, 50112},
        {9, C | S, 0, 50106},      {10, C | S, 0, 112},  {11, C | S, 0, 50101},
        {12, C | S, 0, 110},       {1, C | S, 0, 0},     {2, C | S, 0, 0},
        {7, C | A | S, 0, 0},      {7, C | S | M, 0, 0}, {7, S, 0, 0},
        {7, Qt::NoModifier, 0, 0},
    };
    for (const Case& c : cases) {
        const uint32_t keysym = c.keysym ? c.keysym : 0xFFBDu + uint32_t(c.f);
        const QKeyEvent e(QEvent::KeyPress, Qt::Key_F1 + c.f - 1, c.mods, 0, keysym, 0);
        EXPECT_EQ(HotKeyCommand(e), c.command) << "F" << c.f << " modifiers 0x" << std::hex << c.mods.toInt();
    }
}

TEST_F(FarglassWindow, ClipboardBitmapsAreDeviceIndependentBitmaps)
{
    // 2 x 2, 24 bits, bottom row first (blue, green), then the top row (red, white); rows padded to 8.
    const std::string rgb =
        Le({{40, 4}, {2, 4}, {2, 4}, {1, 2}, {24, 2}, {0, 4}, {16, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}}) +
        std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8) +
        std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8);
    // 2 x 1, 32 bits with masks (red in the low byte), top-down (negative height).
    const std::string masked = Le({{40, 4},
                                   {2, 4},
                                   {uint32_t(-1), 4},
                                   {1, 2},
                                   {32, 2},
                                   {3, 4},
                                   {8, 4},
                                   {0, 4},
                                   {0, 4},
                                   {0, 4},
                                   {0, 4},
                                   {0xFF, 4},
                                   {0xFF00, 4},
                                   {0xFF0000, 4},
                                   {0x336699, 4},
                                   {0x00FF00, 4}});
    struct Case {
        const char* name;
        std::string dib;
        std::vector<QRgb> pixels; // row by row from the top
    };
    const Case cases[] = {
        {"24 bits", rgb, {0xFFFF0000, 0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00}},
        {"masks", masked, {0xFF996633, 0xFF00FF00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ImageFromDib(c.dib).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        std::vector<QRgb> got;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                got.push_back(image.pixel(x, y));
        EXPECT_EQ(got, c.pixels);
    }
    EXPECT_TRUE(ImageFromDib("short").isNull());

    QImage picture(3, 2, QImage::Format_ARGB32);
    for (int i = 0; i < 6; ++i)
        picture.setPixel(i % 3, i / 3, 0xFF000000u | uint32_t(i * 0x2A1B0C));
    const std::string own = DibFromImage(picture);
    ASSERT_EQ(own.size(), 124u + 3 * 2 * 4);
    EXPECT_EQ(own.substr(0, 4), Le({{124, 4}}));
    EXPECT_EQ(ImageFromDib(own).convertToFormat(QImage::Format_ARGB32), picture);

    ClipboardContents out{"text \xE4\xBD\xA0", "{\\rtf1 x}", "<b>x</b>", own};
    WriteLocalClipboard(out);
    ClipboardContents in;
    ASSERT_TRUE(ReadLocalClipboard(in));
    EXPECT_EQ(in.text, out.text);
    EXPECT_EQ(in.rtf, out.rtf);
    EXPECT_EQ(in.html, out.html);
    EXPECT_EQ(ImageFromDib(in.dib).convertToFormat(QImage::Format_ARGB32), picture);
}

TEST_F(FarglassWindow, ShowsTheScreenAndSendsAClick)
{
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
    UseTestOptions(app);
    app.Options().showtoolbar = true;
    ASSERT_TRUE(app.NewConnection("127.0.0.1", server.Port()));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    ViewerWidget* viewer = frame->Viewer();

    auto showsPicture = [&] {
        const QImage p = viewer->grab().toImage();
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
    EXPECT_TRUE(action("50013")->isEnabled()); // full screen
    EXPECT_TRUE(action("50014")->isEnabled()); // connection options
    EXPECT_FALSE(action("157")->isEnabled());  // the status window comes later
    EXPECT_TRUE(action("50015")->isEnabled());
    EXPECT_EQ(action("50012"), nullptr);

    EXPECT_EQ(frame->Toolbar()->iconSize(), QSize(12, 12)); // a 200-pixel frame gets the small buttons
    frame->grab().save("FarglassWindow.png");

    frame->SetScale(1, 2); // the panel's scale message: half size
    EXPECT_EQ(frame->ViewExtents(), QSize(kW / 2, kH / 2));
    // The half-size window shows each 20-pixel square as 10 pixels; their middles keep the square's colour.
    const QImage half = viewer->grab().toImage();
    ASSERT_EQ(half.size(), QSize(kW / 2, kH / 2));
    for (int y = 5; y < kH / 2; y += 10)
        for (int x = 5; x < kW / 2; x += 10)
            EXPECT_EQ(half.pixel(x, y) & 0xFFFFFF, Picture(2 * x, 2 * y)) << "at " << x << ", " << y;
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

// The Python RFB peer with a script, on the port it reports.
struct ScriptedPeer {
    explicit ScriptedPeer(const std::string& script)
        : child({"/usr/bin/python3", RFB_PEER, "--script", script}, {}, true)
    {
        port = ReadPeerPort(child);
    }
    bool Said(const std::string& want)
    {
        std::string line;
        while (child.ReadLine(line, 10000))
            if (line == want)
                return true;
        return false;
    }
    ChildProcess child;
    int port = 0;
};

// The open prompt of that id and the frame that owns it.
QDialog* OpenPrompt(const char* id, FrameWindow** owner)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == id) {
            *owner = qobject_cast<FrameWindow*>(d->parentWidget());
            return d;
        }
    return nullptr;
}

// The last session of an earlier test ended the application (QApplication::exit), which makes every later
// modal loop return at once until the application's own loop has run: run it once, so that prompts stay.
void ClearEndedApplication()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// The prompts are modal: the test acts on them from a timer that runs inside their event loop.
template <class F> void WhenPromptOpens(QObject* owner, const char* id, F act)
{
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, id, act] {
        FrameWindow* frame = nullptr;
        QDialog* d = OpenPrompt(id, &frame);
        if (!d || !frame)
            return;
        timer->stop();
        act(frame, d);
    });
    timer->start(20);
}

TEST_F(FarglassWindow, LogonPromptAnswersTheServer)
{
    ScriptedPeer peer(R"({"layers": [{"offer": [113], "user": "operator", "password": "bench pass"}]})");
    ASSERT_NE(peer.port, 0);
    ClearEndedApplication();
    RVWviewerApp app;
    UseTestOptions(app);
    QObject owner;
    QString title;
    WhenPromptOpens(&owner, "138", [&](FrameWindow*, QDialog* prompt) {
        title = prompt->windowTitle();
        prompt->findChild<QLineEdit*>("604")->setText("operator");
        prompt->findChild<QLineEdit*>("1009")->setText("bench pass");
        QTest::mouseClick(prompt->findChild<QPushButton*>("1"), Qt::LeftButton);
    });
    ASSERT_TRUE(app.NewConnection("127.0.0.1", peer.port));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->Connection().Running(); }, 20000));
    EXPECT_EQ(title, "RVWviewer Authentication");
    EXPECT_TRUE(peer.Said("credentials logon2 ok"));
    frame->close();
    EXPECT_TRUE(ProcessEventsUntil([&] { return app.Connections() == 0; }));
}

TEST_F(FarglassWindow, ClosingDuringAPromptEndsTheSessionWithinASecond)
{
    ScriptedPeer peer(R"({"layers": [{"offer": [113]}]})");
    ASSERT_NE(peer.port, 0);
    ClearEndedApplication();
    RVWviewerApp app;
    UseTestOptions(app);
    QObject owner;
    QElapsedTimer sinceClose;
    WhenPromptOpens(&owner, "138", [&](FrameWindow* frame, QDialog*) {
        sinceClose.start();
        frame->close();
    });
    ASSERT_TRUE(app.NewConnection("127.0.0.1", peer.port));
    ASSERT_TRUE(ProcessEventsUntil([&] { return sinceClose.isValid(); }, 20000));
    // The window was closed inside the prompt's event loop; its deletion waits for a plain loop.
    EXPECT_TRUE(WaitForNoConnections(app));
    EXPECT_LT(sinceClose.elapsed(), 1000);
}

// Pixels of an image that differ from a screenshot of the same size (-1: another size).
int Differences(const QImage& image, const std::vector<uint32_t>& shot)
{
    const int w = image.width(), h = image.height();
    if (std::size_t(w) * std::size_t(h) != shot.size())
        return -1;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += (image.pixel(x, y) & 0xFFFFFF) != shot[std::size_t(y) * w + x];
    return wrong;
}

// The session's framebuffer as 0xFFRRGGBB (a null image while there is none).
QImage FramebufferImage(ClientConnection& conn)
{
    QImage image;
    conn.WithFramebuffer([&](const Framebuffer* fb) {
        if (!fb)
            return;
        image = QImage(fb->Width(), fb->Height(), QImage::Format_RGB32);
        for (int y = 0; y < fb->Height(); ++y)
            for (int x = 0; x < fb->Width(); ++x)
                image.setPixel(x, y, 0xFF000000u | fb->Rgb(x, y));
    });
    return image;
}

// x11vnc answers the first (full) update request with the whole screen and then sends nothing while its
// screen stays as it is: whenever the window paints from then on, it has to show that picture.
TEST_F(FarglassWindow, ShowsAStillScreenWithItsFirstUpdate)
{
    X11vncPeer peer(320, 240);
    ASSERT_TRUE(peer.Ok()) << peer.error;
    const std::string dir = std::getenv("ORVIX_DATA_DIR");
    peer.ShowKnownPicture(dir);
    const std::vector<uint32_t> shot = peer.Screenshot(dir);
    ASSERT_EQ(shot.size(), std::size_t(320 * 240));
    ASSERT_EQ(shot[50 * 320 + 50], 0x10c020u) << "the known picture is not on the display";

    RVWviewerApp app;
    UseTestOptions(app);
    app.Options().preferred_encoding = int(enc::Hextile);
    ASSERT_TRUE(app.NewConnection("127.0.0.1", peer.Port()));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    ViewerWidget* viewer = frame->Viewer();

    // The window thread connects the session and sends the first update request (the update thread asks
    // for it as it starts, before the session counts as running) ...
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->Connection().Running(); }, 20000));
    QCoreApplication::processEvents();
    // ... and the first update arrives in the framebuffer while the window thread does nothing else.
    ASSERT_TRUE(support::WaitUntil([&] {
        return Differences(FramebufferImage(frame->Connection()), shot) == 0;
    })) << "the first update did not arrive";
    EXPECT_EQ(viewer->size(), QSize(320, 240));
    EXPECT_EQ(Differences(viewer->grab().toImage(), shot), 0)
        << "window pixels that differ from the framebuffer the window holds";

    // Nothing more comes from the still screen; the window keeps showing it.
    QCoreApplication::processEvents();
    EXPECT_EQ(Differences(viewer->grab().toImage(), shot), 0) << "window pixels that differ from the screen";
    frame->grab().save("FarglassStillScreen.png");

    frame->close();
    EXPECT_TRUE(ProcessEventsUntil([&] { return app.Connections() == 0; }));
}

// Started as a user starts it, without a display: the usage on stdout, exit code 0.
TEST_F(FarglassWindow, HelpPrintsTheUsageOnStdout)
{
    for (const char* option : {"--help", "-h"}) {
        ChildProcess farglass({Utility::JoinPath(Utility::GetProgramFolder(), "Farglass"), option},
                              {"DISPLAY=", "QT_QPA_PLATFORM=xcb"}, true);
        std::string out, line;
        while (farglass.ReadLine(line, 10000))
            out += line + "\n";
        EXPECT_EQ(farglass.Wait(10000), 0) << option;
        EXPECT_EQ(out.rfind("Usage: Farglass <address[:display | ::port]> <user> <password>\n", 0), 0u)
            << option << " printed:\n"
            << out;
        EXPECT_NE(out.find("password"), std::string::npos) << out;
    }
}

// Save Connection asks the message layer's file question (here answered by the test) for the name, then
// whether the password goes in: No writes the connection without it. The file type is registered then.
TEST_F(FarglassWindow, SaveConnectionAsksTheFileQuestion)
{
    ServerScript s;
    s.width = 40;
    s.height = 30;
    ScriptedServer server(s);
    RVWviewerApp app;
    UseTestOptions(app);
    ASSERT_TRUE(app.NewConnection("127.0.0.1", server.Port()));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    const std::string path = std::string(std::getenv("ORVIX_DATA_DIR")) + "/saved-connection.rvw";
    std::remove(path.c_str());
    std::vector<compat::winmsg::FileQuestion> asked;
    compat::winmsg::FileAsker previous =
        compat::winmsg::SetFileAsker([&](const compat::winmsg::FileQuestion& q) {
            asked.push_back(q);
            return std::vector<std::wstring>{QString::fromStdString(path).toStdWString()};
        });
    QString warning;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->windowTitle();
            box->button(QMessageBox::No)->click();
        }
    });
    // The repeater's address goes into the file with the server's (its use is an option).
    frame->Connection().SetProxy("repeater.example", 5500, false);
    answer.start(10);
    frame->SysCommand(153);
    answer.stop();
    compat::winmsg::SetFileAsker(std::move(previous));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, compat::winmsg::FileQuestionKind::SaveFile);
    EXPECT_EQ(asked[0].caption, L"Save Connection");
    EXPECT_EQ(asked[0].name, L"SaveConnection");
    EXPECT_EQ(asked[0].defaultSuffix, L"rvw");
    EXPECT_EQ(asked[0].start, L"127.0.0.1-" + std::to_wstring(server.Port()) + L".rvw");
    EXPECT_EQ(warning, "Security warning");
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << path;
    const QString text = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(text.contains("host=127.0.0.1")) << text.toStdString();
    EXPECT_TRUE(text.contains("port=" + QString::number(server.Port()))) << text.toStdString();
    EXPECT_TRUE(text.contains("proxyhost=repeater.example")) << text.toStdString();
    EXPECT_TRUE(text.contains("proxyport=5500")) << text.toStdString();
    // Saving registers connection files with the desktop.
    EXPECT_TRUE(QFile::exists(QString(std::getenv("ORVIX_DATA_DIR")) + "/applications/farglass-rvw.desktop"));
}

// Options changed in a session reach the server: levels and encodings with the next update request, a new
// server scale as its SetScale message.
TEST_F(FarglassWindow, OptionsChangedInASessionReachTheServer)
{
    ServerScript s;
    s.width = 40;
    s.height = 30;
    s.messages.push_back(UpdateHeader(0).b);
    s.repeatLast = true;
    ScriptedServer server(s);
    RVWviewerApp app;
    UseTestOptions(app);
    ASSERT_TRUE(app.NewConnection("127.0.0.1", server.Port()));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame->Connection().Running() && server.Requests() > 1; }));
    const auto change = [&](const std::function<void(QDialog*)>& edit) {
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "151")
                return;
            answer.stop();
            edit(dialog);
            dialog->findChild<QPushButton*>("1")->click();
        });
        answer.start(10);
        frame->SysCommand(1012);
    };
    // RFC 6143's pseudo-encodings: XCursor -240, RichCursor -239, JPEG quality q -32 + q.
    const auto has = [](const std::vector<uint32_t>& list, uint32_t e) {
        return std::find(list.begin(), list.end(), e) != list.end();
    };
    const std::vector<uint32_t> first = server.Encodings();
    EXPECT_TRUE(has(first, 0xFFFFFF10u) && has(first, 0xFFFFFF11u) && has(first, 0xFFFFFFE6u));
    const std::size_t before = server.ClientMessages(2).size();
    change([](QDialog* d) {
        d->findChild<QAbstractButton*>("1034")->setChecked(true); // no cursor shapes
        d->findChild<QAbstractButton*>("1102")->setChecked(false);
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return server.ClientMessages(2).size() > before; }));
    const std::vector<uint32_t> after = server.Encodings();
    EXPECT_FALSE(has(after, 0xFFFFFF10u) || has(after, 0xFFFFFF11u) || has(after, 0xFFFFFFE6u));
    change([](QDialog* d) { d->findChild<QLineEdit*>("1040")->setText("2"); });
    ASSERT_TRUE(ProcessEventsUntil([&] { return !server.ClientMessages(8).empty(); }));
    EXPECT_EQ(server.ClientMessages(8).front()[1], 2);
    frame->close();
    EXPECT_TRUE(WaitForNoConnections(app));
}

// A reconnect reloads the data-stream plug-in on the window thread: a plug-in that no longer starts shows
// its box there (answered here), and the session reconnects without it instead of the window waiting for
// itself.
TEST_F(FarglassWindow, APluginThatNoLongerStartsAtAReconnectShowsItsBoxAndReconnects)
{
    ServerScript s;
    s.width = 40;
    s.height = 30;
    s.messages.push_back(UpdateHeader(0).b);
    s.closeAfterMessages = true;
    s.connections = 2;
    ScriptedServer server(s);
    ::setenv("XOR_PLUGIN_STARTS", "1", 1);
    RVWviewerApp app;
    UseTestOptions(app);
    RVWOptions& o = app.Options();
    o.UseQSXPlugin = true;
    o.QSXPlugin = "XorPlugin.qsx";
    o.AutoAcceptNoQSX = true; // the scripted server speaks in clear
    o.AutoReconnect = 1;
    o.Reconnect = 1;
    QStringList boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + ": " + box->text();
            box->accept();
        }
    });
    answer.start(10);
    ASSERT_TRUE(app.NewConnection("127.0.0.1", server.Port()));
    EXPECT_TRUE(ProcessEventsUntil([&] { return server.Served() == 2 && !boxes.isEmpty(); }, 20000));
    EXPECT_EQ(boxes,
              QStringList{"Plugin Loading: The Plugin cannot be loaded.\n\rPlease check its integrity."});
    answer.stop();
    ::unsetenv("XOR_PLUGIN_STARTS");
    if (FrameWindow* frame = OnlyFrame())
        frame->close();
    EXPECT_TRUE(WaitForNoConnections(app));
}

// A saved connection file opens a session to the server it names, with its options; one without a port
// is refused with a box.
TEST_F(FarglassWindow, OpensAConnectionFile)
{
    ServerScript s;
    s.width = 40;
    s.height = 30;
    s.name = "From a file";
    ScriptedServer server(s);
    RVWviewerApp app;
    UseTestOptions(app);
    const std::string portless = std::string(std::getenv("ORVIX_DATA_DIR")) + "/portless.rvw";
    {
        QFile f(QString::fromStdString(portless));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[connection]\nhost=127.0.0.1\n");
    }
    QString warning;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->accept();
        }
    });
    answer.start(10);
    EXPECT_FALSE(app.OpenConnectionFile(portless));
    EXPECT_TRUE(warning.contains("names no server")) << warning.toStdString();
    answer.stop();

    const std::string path = std::string(std::getenv("ORVIX_DATA_DIR")) + "/open-me.rvw";
    ConnectionFileData data;
    data.host = "127.0.0.1";
    data.port = server.Port();
    RVWOptions options = app.Options();
    options.viewonly = true;
    ASSERT_TRUE(WriteConnectionFile(path, data, false, options));
    ASSERT_TRUE(app.OpenConnectionFile(path));
    FrameWindow* frame = OnlyFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->Connection().Options().viewonly);
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame->Connection().Running(); }));
    EXPECT_EQ(frame->Connection().DesktopName(), "From a file");
    frame->close();
    ProcessEventsUntil([&] { return OnlyFrame() == nullptr; });
}

// Nothing listens at the address: the warning names it, and the program ends with a code that says the
// session never ran.
TEST_F(FarglassWindow, ARefusedConnectionNamesTheAddressAndEndsTheProgramWithOne)
{
    RVWviewerApp app;
    UseTestOptions(app);
    QString warning;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->accept();
        }
    });
    answer.start(10);
    QTimer::singleShot(20000, [] { QCoreApplication::exit(99); }); // a bound, never reached when it works
    ASSERT_TRUE(app.NewConnection("127.0.1.48", 5900));
    const int code = QApplication::exec();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(warning.startsWith("Failed to connect to server !")) << warning.toStdString();
    EXPECT_TRUE(warning.contains("127.0.1.48 port 5900")) << warning.toStdString();
    EXPECT_EQ(app.Connections(), 0u);
}

// The boxes of a session, answered by their first button as a user answers them: the box's caption, text
// and button texts, in order.
class BoxAnswers {
public:
    BoxAnswers()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QStringList buttons;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            seen << box->windowTitle() + ": " + box->text() + " [" + buttons.join(",") + "]";
            box->buttons().front()->click();
        });
        m_timer.start(10);
    }
    QStringList seen;

private:
    QTimer m_timer;
};

// Runs the program's event loop until it ends, for at most 60 s (-1 then): its exit code.
int RunProgram()
{
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    bound.start(60000);
    return QApplication::exec();
}

// A session whose link goes for good is no silent end: the box says that the link to the server was lost
// and why, with the reconnections tried, and the program ends with 1. Against x11vnc that dies, that
// drops the link while it runs on, and that is gone for both reconnections.
TEST_F(FarglassWindow, ALostLinkIsToldAndEndsTheProgramWithOne)
{
    struct Case {
        const char* name;
        bool serverDies;
        int reconnects;
        const char* after; // what the box says after the reason
    } cases[] = {
        {"the server dies", true, 0, ". [确定]"},
        {"the server drops the link", false, 0, ". [确定]"},
        {"the server dies, two reconnections fail", true, 2,
         ".\n\nAll 2 reconnections failed, the last: Connection refused. [确定]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = std::make_unique<X11vncPeer>(160, 120);
        ASSERT_TRUE(peer->Ok()) << peer->error;
        const int port = peer->Port();
        RVWviewerApp app;
        UseTestOptions(app);
        app.Options().AutoReconnect = c.reconnects > 0 ? 1 : 0;
        app.Options().Reconnect = c.reconnects;
        ASSERT_TRUE(app.NewConnection("127.0.0.1", port));
        FrameWindow* frame = OnlyFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(ProcessEventsUntil([&] { return frame->Connection().Running(); }, 20000));
        if (c.serverDies)
            peer.reset();
        else
            RunAndCapture({"timeout", "10", "x11vnc", "-display", ":" + std::to_string(peer->Display()),
                           "-remote", "disconnect:all"},
                          {});
        BoxAnswers boxes;
        EXPECT_EQ(RunProgram(), 1);
        // A server that goes may close its end or reset it (when it had not read all the viewer sent).
        const std::string told = boxes.seen.join("\n").toStdString();
        bool known = false;
        for (const char* reason : {"the server closed the connection", "Connection reset by peer"})
            known = known || told == QString("RVWviewer: The connection to 127.0.0.1 port %1 was lost: %2%3")
                                         .arg(port)
                                         .arg(reason)
                                         .arg(QString::fromUtf8(c.after))
                                         .toStdString();
        EXPECT_TRUE(known) << told;
        EXPECT_EQ(app.Connections(), 0u);
    }
}

// x11vnc -passwd asks for the VNC password: a log-on without a user name answers it and the session runs;
// with a user name the instrument's answer goes, and the server's refusal shows in a box of the suite's
// language, naming the server.
TEST_F(FarglassWindow, TheVncPasswordGoesWithoutAUserName)
{
    X11vncPeer peer(160, 120, X11vncSwitches{{"-passwd", "secret12"}});
    ASSERT_TRUE(peer.Ok()) << peer.error;
    {
        RVWviewerApp app;
        UseTestOptions(app);
        BoxAnswers boxes;
        ASSERT_TRUE(app.NewConnection("127.0.0.1", peer.Port(), "", "secret12"));
        FrameWindow* frame = OnlyFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return frame->Connection().Running() || !boxes.seen.isEmpty();
        })) << boxes.seen.join("\n").toStdString();
        EXPECT_EQ(frame->Connection().SecurityType(), 2u);
        EXPECT_TRUE(boxes.seen.isEmpty()) << boxes.seen.join("\n").toStdString();
        frame->close();
        EXPECT_TRUE(WaitForNoConnections(app));
    }
    RVWviewerApp app;
    UseTestOptions(app);
    BoxAnswers boxes;
    ASSERT_TRUE(app.NewConnection("127.0.0.1", peer.Port(), "admin", "secret12"));
    EXPECT_EQ(RunProgram(), 1);
    EXPECT_EQ(boxes.seen.join("\n").toStdString(),
              QString("RVWviewer: password check failed!\n\n127.0.0.1 port %1 [确定]")
                  .arg(peer.Port())
                  .toStdString());
}

} // namespace
} // namespace remote::test
