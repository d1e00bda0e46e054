// Farglass as a user starts it, on an X display of the test's own (1280 x 1024, 1600 x 1000 for full screen),
// driven with xdotool: the logon window lists the command line's instrument and the simulator that answers
// discovery, logs on to the Python peer through the connecting box, and the front panel shows the peer's
// picture in its view; keys, LEDs, the credentials dialog, a macro and the shut-down button work against the
// peer. Against x11vnc the panel shows that display scaled into its view, and the hot keys' second form and
// the frame's full screen work there (farglass_hotkey_fullscreen.png). Against Xvnc the viewer's keys (on a
// German layout) and the clipboard reach a window on the served desktop; against the peer the clipboard's
// plain and extended forms meet the display's clipboard (xclip). Screenshots farglass_logon.png,
// farglass_connecting.png, farglass_panel.png, farglass_modify.png and farglass_keys_clipboard.png go to the
// build's screenshots folder.
#include "base/ProgramFolder.h"
#include "remote/tests/X11Peer.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <cstdio>

namespace remote::test {
namespace {

// The panel of the large-screen layout file (drawn at 0.8 of make_panel.py's coordinates).
constexpr double kScale = 0.8;
QPoint At(double x, double y)
{
    return QPoint(int(std::lround(x * kScale)), int(std::lround(y * kScale)));
}
// The centres of the keys, in frame coordinates: key faces are 72 x 40 before scaling.
QPoint Key(double left, double top)
{
    return At(left + 36, top + 20);
}
const QPoint kCh1 = Key(730, 60), kMeas = Key(820, 60), kLeft = Key(850, 250);
const QPoint kPower = Key(60, 560), kUser = Key(260, 560), kMacro = Key(360, 560), kFull = Key(460, 560);
const QRect kView(At(40, 40), QSize(512, 320));

class Display {
public:
    explicit Display(const std::string& screen = "1280x1024x24")
        : m_xvfb({"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {},
                 true)
    {
        std::string n;
        if (m_xvfb.ReadLine(n, 15000))
            env = "DISPLAY=:" + n;
    }
    std::string Xdo(const std::vector<std::string>& args) const
    {
        std::vector<std::string> argv = {"timeout", "20", "xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunAndCapture(argv, {env});
    }
    // The geometry of the first window whose name matches, waiting for it to appear.
    QRect Window(const std::string& name) const
    {
        const std::string out =
            Xdo({"search", "--sync", "--onlyvisible", "--name", name, "getwindowgeometry"});
        const auto at = out.find("Position: "), size = out.find("Geometry: ");
        int x = 0, y = 0, w = 0, h = 0;
        if (at == std::string::npos || size == std::string::npos ||
            std::sscanf(out.c_str() + at, "Position: %d,%d", &x, &y) != 2 ||
            std::sscanf(out.c_str() + size, "Geometry: %dx%d", &w, &h) != 2)
            return {};
        return QRect(x, y, w, h);
    }
    void Click(const QPoint& p, int repeat = 1) const
    {
        Xdo({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
        Xdo({"click", "--repeat", std::to_string(repeat), "--delay", "60", "1"});
    }
    QImage Shot(const std::string& file) const
    {
        RunAndCapture({"import", "-window", "root", file}, {env});
        return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    }
    std::string env;

private:
    ChildProcess m_xvfb;
};

bool WaitForLine(ChildProcess& peer, const std::string& want, std::vector<std::string>* seen = nullptr)
{
    std::string line;
    while (peer.ReadLine(line, 20000)) {
        if (seen)
            seen->push_back(line);
        if (line == want)
            return true;
    }
    return false;
}

// The program's leak check leaves out the system libraries' leaks, as every test program's does.
const std::string kLeakOptions = "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0";

// A data folder with the options file whose discovery targets are the test's simulator only.
// options: lines for the file's [options] section.
std::string ConfigFolder(const std::string& name, const std::string& options = {})
{
    const std::filesystem::path folder = std::filesystem::path(std::getenv("ORVIX_DATA_DIR")) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Skyvane");
    std::ofstream(folder / "Skyvane" / "options.rvw") << "[discovery]\nTargets=127.0.3.6\n"
                                                      << (options.empty() ? "" : "[options]\n" + options);
    return folder.string();
}

// The viewer started on the test's display with argument, a configuration folder of its own and the
// leak check's suppressions.
std::unique_ptr<ChildProcess> StartFarglass(const Display& display, const std::vector<std::string>& arguments,
                                            const std::string& config)
{
    std::vector<std::string> argv{Utility::JoinPath(Utility::GetProgramFolder(), "Farglass")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return std::make_unique<ChildProcess>(argv,
                                          std::vector<std::string>{display.env, "QT_QPA_PLATFORM=xcb",
                                                                   "XDG_CONFIG_HOME=" + config,
                                                                   XChildAsanOptions(), kLeakOptions},
                                          false);
}

bool Near(QRgb c, int r, int g, int b, int tolerance = 24)
{
    return std::abs(qRed(c) - r) <= tolerance && std::abs(qGreen(c) - g) <= tolerance &&
           std::abs(qBlue(c) - b) <= tolerance;
}

bool Yellowish(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 150 && qBlue(c) < 100;
}

// Takes screenshots until the condition holds of one, for at most 20 s: on a loaded machine a server
// that encodes with JPEG can take several seconds for its first full update.
template <class F> bool ShotUntil(const Display& d, const std::string& file, F holds)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        if (holds(d.Shot(file)))
            return true;
    } while (std::chrono::steady_clock::now() < limit);
    return false;
}

// The screenshot shows, in the view of the viewer's frame, the known picture's green block, which lies at
// (20, 30) to (120, 90) of the desktop.
bool ShowsKnownPicture(const QImage& shot, const QRect& frame)
{
    return Near(shot.pixel(frame.topLeft() + kView.topLeft() + QPoint(70, 60) * kScale), 0x10, 0xC0, 0x20);
}

bool ShotUntilKnownPicture(const Display& d, const QRect& frame, const std::string& file)
{
    return ShotUntil(d, file, [&](const QImage& s) { return ShowsKnownPicture(s, frame); });
}

TEST(FarglassPanel, LogsOnAndWorksAsTheInstrumentsFrontPanel)
{
    Display display;
    ASSERT_FALSE(display.env.empty()) << "Xvfb did not start";
    support::SimProcess sim({"--address", "127.0.3.6", "--model", "QW760", "--discovery-port", "4567"});
    ASSERT_TRUE(sim.started());
    ChildProcess peer({"/usr/bin/python3", RFB_PEER, "--script",
                       R"({"width": 640, "height": 400, "still": true, "wait_for_input": true,
                           "name": "QW760 front", "layers": [{"offer": [2], "user": "admin", "password": "secret"}]})"},
                      {}, true, true);
    const int port = ReadPeerPort(peer);
    ASSERT_NE(port, 0);
    const std::string config = ConfigFolder("panel-config");
    const std::string folder = ShotFolder();
    const auto farglass =
        StartFarglass(display, {"QW_IP:127.0.0.1::" + std::to_string(port), "QW_TYPE:1"}, config);

    // The logon window: shaped (its corner shows the black root window), listing both instruments.
    const QRect logon = display.Window("^Log on$");
    ASSERT_TRUE(logon.isValid());
    display.Click(logon.topLeft() + QPoint(140 + 120, 136 + 17));
    display.Xdo({"type", "admin"});
    display.Xdo({"key", "Tab"});
    display.Xdo({"type", "secret"});
    // The drop-down button opens the list (a click is told 300 ms after the press): it covers the
    // window's dark gap under the address box.
    display.Click(logon.topLeft() + QPoint(140 + 240 - 17, 86 + 17));
    const QPoint gap = logon.topLeft() + QPoint(240, 128); // the list's first entry when open
    ASSERT_TRUE(ShotUntil(display, folder + "/farglass_logon.png",
                          [&](const QImage& shot) { return qGray(shot.pixel(gap)) > 100; }));
    const QImage logonShot(QString::fromStdString(folder + "/farglass_logon.png"));
    EXPECT_EQ(logonShot.pixel(logon.topLeft()) & 0xFFFFFF, 0u) << "outside the shape: the root window";
    display.Xdo({"key", "Escape"}); // closes the list only
    ASSERT_TRUE(ShotUntil(display, folder + "/farglass_list_closed.png",
                          [&](const QImage& shot) { return qGray(shot.pixel(gap)) < 90; }));
    display.Xdo({"key", "Return"});

    // The connecting box waits while the peer holds the handshake back.
    const QRect waiting = display.Window("^Please wait$");
    ASSERT_TRUE(waiting.isValid());
    EXPECT_EQ(waiting.size(), QSize(300, 80));
    display.Shot(folder + "/farglass_connecting.png");
    ASSERT_TRUE(peer.WriteLine("go"));
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitForLine(peer, "credentials password ok", &seen));
    ASSERT_TRUE(WaitForLine(peer, "update", &seen));

    // The panel with the peer's picture in its view, the second panel docked at its right edge.
    const QRect frame = display.Window("RVWviewer$");
    ASSERT_TRUE(frame.isValid());
    const QPoint view = frame.topLeft() + kView.topLeft();
    // The peer's pixel (x, y) is red 0x80, green y * 5, blue x * 4 (both wrapping at 256).
    const auto showsPicture = [&](const QImage& shot) {
        for (const QPoint fb : {QPoint(20, 10), QPoint(300, 30), QPoint(600, 40), QPoint(40, 380)})
            if (!Near(shot.pixel(view + fb * kScale), 0x80, (fb.y() * 5) & 255, (fb.x() * 4) & 255))
                return false;
        return true;
    };
    ASSERT_TRUE(ShotUntil(display, folder + "/farglass_panel.png", showsPicture));
    const QImage panelShot(QString::fromStdString(folder + "/farglass_panel.png"));
    EXPECT_EQ(panelShot.pixel(frame.topLeft()) & 0xFFFFFF, 0u) << "the rounded corner shows the root window";
    EXPECT_EQ(panelShot.pixel(frame.center().x(), frame.bottom()) & 0xFFFFFF, 0u) << "the notch";
    const QRect side = display.Window("^CCtrlPanelDialog$");
    EXPECT_EQ(side.topLeft(), QPoint(frame.x() + frame.width(), frame.y()));

    // Keys: a click, a double click with its own code, a 2 s hold.
    display.Click(frame.topLeft() + kCh1);
    EXPECT_TRUE(WaitForLine(peer, "PanelKey 11 1"));
    display.Click(frame.topLeft() + kMeas, 2);
    EXPECT_TRUE(WaitForLine(peer, "PanelKey 112 3"));
    display.Xdo({"mousemove", std::to_string(frame.x() + kCh1.x()), std::to_string(frame.y() + kCh1.y())});
    display.Xdo({"mousedown", "1"});
    EXPECT_TRUE(WaitForLine(peer, "PanelKey 11 2"));
    display.Xdo({"mouseup", "1"});
    display.Click(frame.topLeft() + kLeft);
    EXPECT_TRUE(WaitForLine(peer, "PanelKey 51 1"));

    // LEDs: LED 1 lights CH1 (its lit picture is yellow), LED 0 darkens it again.
    const QPoint ch1Face = frame.topLeft() + kCh1 - QPoint(0, 10);
    ASSERT_TRUE(peer.WriteLine("led 1 1"));
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_led.png",
                          [&](const QImage& s) { return Yellowish(s.pixel(ch1Face)); }));
    ASSERT_TRUE(peer.WriteLine("led 0 1"));
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_led.png",
                          [&](const QImage& s) { return !Yellowish(s.pixel(ch1Face)); }));

    // New credentials through the modify dialog, decoded by the peer.
    display.Click(frame.topLeft() + kUser);
    const QRect modify = display.Window("^Modify$");
    ASSERT_TRUE(modify.isValid());
    display.Xdo({"type", "operator"});
    display.Xdo({"key", "Tab"});
    display.Xdo({"type", "pw123456"});
    display.Xdo({"key", "Tab"});
    display.Xdo({"type", "pw123456"});
    display.Shot(folder + "/farglass_modify.png");
    display.Xdo({"key", "Return"});
    EXPECT_TRUE(WaitForLine(peer, "ChangeCredentials operator pw123456"));

    // A macro of one key replayed in three passes.
    display.Click(frame.topLeft() + kMacro);
    const QRect macro = display.Window("^Micro$");
    ASSERT_TRUE(macro.isValid());
    display.Click(macro.topLeft() + QPoint(60, 60)); // into the macro text
    display.Xdo({"type", "13 1"});
    display.Xdo({"key", "Return"});
    // Tab from the text: record, default interval, wait length, passes.
    for (int i = 0; i < 4; ++i)
        display.Xdo({"key", "Tab"});
    display.Xdo({"key", "ctrl+a"});
    display.Xdo({"type", "3"});
    display.Xdo({"key", "Tab"});
    display.Xdo({"key", "space"});
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_TRUE(WaitForLine(peer, "PanelKey 13 1")) << "pass " << pass;

    // Full screen: the peer's picture takes the screen's width (scale 2); the exit box at the top edge
    // goes when the pointer moves down into the picture and comes back at the top; clicked, it returns
    // the picture to the panel.
    display.Click(frame.topLeft() + kFull);
    const QRect exitBox = display.Window("^Please wait$");
    ASSERT_TRUE(exitBox.isValid());
    EXPECT_EQ(exitBox, QRect(1280 / 2 - 100, 0, 200, 40));
    const QPoint underBox(704, 20); // the peer's pixel (352, 10)
    display.Xdo({"mousemove", "640", "500"});
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_fullscreen.png", [&](const QImage& s) {
        return Near(s.pixel(underBox), 0x80, 50, 128);
    })) << "the exit box stays over the picture";
    display.Xdo({"mousemove", "640", "0"});
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_fullscreen_exit.png", [&](const QImage& s) {
        return Near(s.pixel(underBox), 192, 192, 192, 8);
    })) << "the exit box did not come back at the top edge";
    display.Click(underBox);
    // Back in the panel (the macro window still covers the view's right part).
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_panel_again.png", [&](const QImage& shot) {
        for (const QPoint fb : {QPoint(20, 10), QPoint(40, 380)})
            if (!Near(shot.pixel(view + fb * kScale), 0x80, (fb.y() * 5) & 255, (fb.x() * 4) & 255))
                return false;
        return true;
    }));

    // The shut-down button: the instrument hears it and the viewer ends.
    display.Click(frame.topLeft() + kPower);
    EXPECT_TRUE(WaitForLine(peer, "PanelShutdown"));
    EXPECT_EQ(farglass->Wait(20000), 0);
}

double Psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(FarglassPanel, ShowsAnX11vncDesktopScaledIntoItsView)
{
    Display display;
    ASSERT_FALSE(display.env.empty());
    X11vncPeer desktop(640, 400);
    ASSERT_TRUE(desktop.Ok()) << desktop.error;
    const std::string folder = ShotFolder();
    desktop.ShowKnownPicture(folder);
    const std::string config = ConfigFolder("x11vnc-config");
    const auto farglass =
        StartFarglass(display, {"127.0.0.1::" + std::to_string(desktop.Port()), "user", "password"}, config);
    const QRect frame = display.Window("RVWviewer$");
    ASSERT_TRUE(frame.isValid());
    ASSERT_TRUE(ShotUntilKnownPicture(display, frame, folder + "/farglass_x11vnc.png"));
    const QImage shown = QImage(QString::fromStdString(folder + "/farglass_x11vnc.png"))
                             .convertToFormat(QImage::Format_RGB32)
                             .copy(QRect(frame.topLeft() + kView.topLeft(), kView.size()));
    const std::vector<uint32_t> pixels = desktop.Screenshot(folder);
    ASSERT_EQ(pixels.size(), std::size_t(640 * 400));
    QImage source(640, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            source.setPixel(x, y, 0xFF000000u | pixels[std::size_t(y) * 640 + std::size_t(x)]);
    const QImage reference = source.scaled(kView.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GE(Psnr(shown, reference), 30.0);
}

// Every visible window of the program on the display: its id and geometry.
std::vector<std::pair<std::string, QRect>> ProgramWindows(const Display& d)
{
    std::vector<std::pair<std::string, QRect>> all;
    std::istringstream ids(d.Xdo({"search", "--onlyvisible", "--class", "Farglass"}));
    for (std::string id; ids >> id;) {
        const std::string out = d.Xdo({"getwindowgeometry", id});
        const auto at = out.find("Position: "), size = out.find("Geometry: ");
        int x = 0, y = 0, w = 0, h = 0;
        if (at != std::string::npos && size != std::string::npos &&
            std::sscanf(out.c_str() + at, "Position: %d,%d", &x, &y) == 2 &&
            std::sscanf(out.c_str() + size, "Geometry: %dx%d", &w, &h) == 2)
            all.emplace_back(id, QRect(x, y, w, h));
    }
    return all;
}

// Whether no window of the program with a name matching the pattern shows, waiting up to 20 s for them to go.
bool NoWindowNamed(const Display& d, const std::string& pattern)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!d.Xdo({"search", "--onlyvisible", "--name", pattern}).empty() &&
           std::chrono::steady_clock::now() < until) {
    }
    return d.Xdo({"search", "--onlyvisible", "--name", pattern}).empty();
}

// Closes the file transfer with its Close button (the middle column's last, 116 pixels above the bottom), as
// a user closes it: a window destroyed under the program would still count as open there. Whether it went.
bool CloseFileTransfer(const Display& d)
{
    const QRect w = d.Window("^ File Transfer with");
    d.Click(w.topLeft() + QPoint((w.width() - 112) / 2 + 57, w.height() - 116));
    return NoWindowNamed(d, "^ File Transfer with");
}

// On a bare X server Control and Alt with F3 to F12 reach no window (the keymap makes them console
// switches): Control and Shift with the same keys open the file transfer and toggle full screen, which
// covers the whole screen with the instrument's picture (screenshots/farglass_hotkey_fullscreen.png).
TEST(FarglassPanel, HotKeysAndFullScreenOnABareXServer)
{
    Display display;
    ASSERT_FALSE(display.env.empty());
    X11vncPeer desktop(640, 400, X11vncSwitches{{"-ultrafilexfer"}});
    ASSERT_TRUE(desktop.Ok()) << desktop.error;
    const std::string folder = ShotFolder();
    desktop.ShowKnownPicture(folder);
    const std::string config = ConfigFolder("hotkey-config");
    const auto farglass =
        StartFarglass(display, {"127.0.0.1::" + std::to_string(desktop.Port()), "user", "password"}, config);
    const QRect frame = display.Window("RVWviewer$");
    ASSERT_TRUE(frame.isValid());
    ASSERT_TRUE(ShotUntilKnownPicture(display, frame, folder + "/farglass_hotkey_panel.png"));
    const auto focusFrame = [&] {
        display.Xdo({"search", "--onlyvisible", "--name", "RVWviewer$", "windowfocus", "--sync"});
    };

    focusFrame();
    display.Xdo({"key", "ctrl+shift+F7"});
    EXPECT_TRUE(display.Window("^ File Transfer with").isValid())
        << "Control+Shift+F7 opened no file transfer";
    // Its Close button (the middle column's last, 116 pixels above the bottom), as a user closes it: a
    // window destroyed under the program would still count as open there.
    const auto closeFiles = [&] { return CloseFileTransfer(display); };
    EXPECT_TRUE(closeFiles()) << "the file transfer's Close button left it open";

    // Full screen on the only screen: one window of the program covers 1280 x 1024 from the origin, and the
    // 640 x 400 desktop shows there at twice its size (its green block, white disc and black right band).
    focusFrame();
    display.Xdo({"key", "ctrl+shift+F12"});
    const auto covering = [&] {
        for (const auto& [id, r] : ProgramWindows(display))
            if (r.topLeft() == QPoint(0, 0) && r.width() == 1280 && r.height() >= 1024)
                return id;
        return std::string();
    };
    std::string view;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((view = covering()).empty() && std::chrono::steady_clock::now() < limit) {
    }
    ASSERT_FALSE(view.empty()) << "no window covers the screen";
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_hotkey_fullscreen.png", [](const QImage& s) {
        return Near(s.pixel(140, 120), 0x10, 0xC0, 0x20) && Near(s.pixel(400, 300), 0xFF, 0xFF, 0xFF) &&
               Near(s.pixel(1260, 400), 0, 0, 0) && Near(s.pixel(1230, 760), 0x00, 0x30, 0xFF, 60);
    }));

    // The file transfer opened from the full-screen view asks to stay above it, as the view itself does
    // (farglass_fullscreen_files.png): without that it may open under the view.
    const auto netState = [&](const std::string& id) {
        return RunAndCapture({"xprop", "-id", id, "_NET_WM_STATE"}, {display.env});
    };
    EXPECT_NE(netState(view).find("_NET_WM_STATE_ABOVE"), std::string::npos) << netState(view);
    display.Xdo({"windowfocus", "--sync", view});
    display.Xdo({"key", "ctrl+shift+F7"});
    std::istringstream found(
        display.Xdo({"search", "--sync", "--onlyvisible", "--name", "^ File Transfer with"}));
    std::string files;
    found >> files;
    ASSERT_FALSE(files.empty()) << "Control+Shift+F7 opened no file transfer in full screen";
    EXPECT_NE(netState(files).find("_NET_WM_STATE_ABOVE"), std::string::npos)
        << "the file transfer may open under the full-screen view: " << netState(files);
    display.Shot(folder + "/farglass_fullscreen_files.png");
    EXPECT_TRUE(closeFiles());

    // The same key again: the panel's view takes the picture back, and the exit box (200 x 40) goes.
    display.Xdo({"windowfocus", "--sync", view});
    display.Xdo({"key", "ctrl+shift+F12"});
    const auto exitBoxShown = [&] {
        for (const auto& [id, r] : ProgramWindows(display))
            if (r.size() == QSize(200, 40))
                return true;
        return false;
    };
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_hotkey_back.png", [&](const QImage& s) {
        return ShowsKnownPicture(s, frame) && covering().empty() && !exitBoxShown();
    }));
}

// Farglass opened on a connection file that prefers Tight at quality 5: Xvnc sends its desktop as JPEG and
// the viewer shows it (screenshots/farglass_tight_jpeg.png).
TEST(FarglassPanel, ShowsAnXvncDesktopOverTightWithJpeg)
{
    Display display;
    ASSERT_FALSE(display.env.empty());
    X11vncPeer desktop(640, 400, {"-SecurityTypes", "None"});
    ASSERT_TRUE(desktop.Ok()) << desktop.error;
    const std::string folder = ShotFolder();
    desktop.ShowKnownPicture(folder);
    const std::string config = ConfigFolder("xvnc-config");
    const std::string file = config + "/tight.rvw";
    std::ofstream(file) << "[connection]\nhost=127.0.0.1\nport=" << desktop.Port()
                        << "\n[options]\npreferred_encoding=7\nquality=5\n";
    const auto farglass = StartFarglass(display, {"-config", file}, config);
    // The known picture's green block (100 x 60 pixels) and the white disc show in the viewer's window.
    auto shows = [](const QImage& s) {
        int green = 0, white = 0;
        for (int y = 0; y < s.height(); y += 2)
            for (int x = 0; x < s.width(); x += 2) {
                green += Near(s.pixel(x, y), 0x10, 0xC0, 0x20);
                white += Near(s.pixel(x, y), 0xFF, 0xFF, 0xFF, 8);
            }
        return green > 1000 && white > 600;
    };
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_tight_jpeg.png", shows));
}

// A window for the served desktop (started by the tests below as a child on that display): it prints each
// key it gets ("press <keysym>", "release <keysym>", in hex), each press of a mouse button ("click <x> <y>")
// and each clipboard change ("clipboard <text>"), and shows what was typed and the clipboard's text, so that
// the viewer's screenshot shows them. FARGLASS_TYPING_GEOMETRY="x,y,w,h" places it elsewhere, with a band
// of kBandColour along its bottom kBandRows rows.
constexpr QRgb kBandColour = 0x00A0A0;
constexpr int kBandRows = 40;

class TypingWindow : public QRasterWindow {
public:
    TypingWindow()
    {
        setTitle("typing");
        setGeometry(20, 20, 600, 200);
        if (const char* g = std::getenv("FARGLASS_TYPING_GEOMETRY")) {
            int x = 0, y = 0, w = 0, h = 0;
            if (std::sscanf(g, "%d,%d,%d,%d", &x, &y, &w, &h) == 4) {
                setGeometry(x, y, w, h);
                m_band = true;
            }
        }
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] {
            m_clipboard = QGuiApplication::clipboard()->text();
            std::printf("clipboard %s\n", m_clipboard.toUtf8().toHex().constData());
            std::fflush(stdout);
            update();
        });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        std::printf("press %x\n", e->nativeVirtualKey());
        std::fflush(stdout);
        if (!e->text().isEmpty() && e->text()[0].isPrint())
            m_typed += e->text();
        update();
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        if (!e->isAutoRepeat()) {
            std::printf("release %x\n", e->nativeVirtualKey());
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        std::printf("click %d %d\n", int(e->position().x()), int(e->position().y()));
        std::fflush(stdout);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), height()), QColor(0xFF, 0xF4, 0xC0));
        if (m_band)
            p.fillRect(QRect(0, height() - kBandRows, width(), kBandRows), QColor(kBandColour));
        QFont f = p.font();
        f.setPixelSize(22);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(12, 12, 576, 80), Qt::TextWordWrap, "typed: " + m_typed);
        p.drawText(QRect(12, 100, 576, 80), Qt::TextWordWrap, "clipboard: " + m_clipboard);
    }

private:
    QString m_typed;
    QString m_clipboard;
    bool m_band = false;
};

TEST(FarglassPanel, TypingWindowChild)
{
    if (!std::getenv("FARGLASS_TYPING_CHILD"))
        GTEST_SKIP() << "run by FarglassPanel.KeysAndTheClipboardReachAnXvncDesktop";
    int argc = 1;
    char name[] = "typing";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    TypingWindow window;
    window.show();
    std::printf("ready\n");
    std::fflush(stdout);
    app.exec();
}

// Lines of the typing window up to the one wanted (false when it never comes); seen collects them.
bool Until(ChildProcess& typing, const std::string& want, std::vector<std::string>* seen = nullptr)
{
    return WaitForLine(typing, want, seen);
}

std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The display's clipboard in one format (text unless said), waiting up to 20 s for it to become want.
bool ClipboardBecomes(const std::string& env, const std::string& want,
                      const std::string& target = "UTF8_STRING")
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        // A line end after the text: the text itself has none, and only whole lines are read.
        std::string got = RunAndCapture(
            {"sh", "-c", "timeout 5 xclip -selection clipboard -o -t \"$1\"; echo", "sh", target}, {env});
        if (!got.empty() && got.back() == '\n')
            got.pop_back();
        if (got == want)
            return true;
    } while (std::chrono::steady_clock::now() < limit);
    return false;
}

void SetClipboard(const std::string& env, const std::string& text, const std::string& target = "UTF8_STRING")
{
    // xclip stays behind to serve the selection: its output must not hold the test's pipe open.
    RunAndCapture({"sh", "-c", "printf '%s' \"$1\" | xclip -selection clipboard -t \"$2\" >/dev/null 2>&1",
                   "sh", text, target},
                  {env});
}

// Farglass on a German layout connected to Xvnc: xdotool's keys arrive in a window on the served desktop as
// the keysyms the layout gives (AltGr+Q the at sign, Control+C the letter, the dead circumflex as a dead
// keysym, each Shift as itself, keypad keys, the hot key's Ctrl+Alt+Del); a key held when the viewer loses
// the focus is released there; the Windows key reaches the session only with Scroll Lock on. The
// clipboard, with Chinese text, goes both ways through Xvnc's extended form. The screenshot
// farglass_keys_clipboard.png shows the window with what was typed and the clipboard text.
TEST(FarglassPanel, KeysAndTheClipboardReachAnXvncDesktop)
{
    Display display;
    ASSERT_FALSE(display.env.empty());
    X11vncPeer desktop(640, 400, {"-SecurityTypes", "None"});
    ASSERT_TRUE(desktop.Ok()) << desktop.error;
    const std::string self = Utility::JoinPath(Utility::GetProgramFolder(), "FarglassPanelTests");
    const std::vector<std::string> childEnv = {"FARGLASS_TYPING_CHILD=1", "QT_QPA_PLATFORM=xcb",
                                               "LANG=C.UTF-8", XChildAsanOptions(), kLeakOptions};
    auto envFor = [&](const std::string& d) {
        std::vector<std::string> env = childEnv;
        env.push_back(d);
        return env;
    };
    ChildProcess typing({self, "--gtest_filter=FarglassPanel.TypingWindowChild"},
                        envFor(desktop.DisplayEnv()), true);
    ASSERT_TRUE(Until(typing, "ready"));
    RunAndCapture({"timeout", "20", "xdotool", "search", "--sync", "--name", "^typing$", "windowfocus"},
                  {desktop.DisplayEnv()});
    const std::string config = ConfigFolder("keys-config");
    const std::string file = config + "/xvnc.rvw";
    std::ofstream(file) << "[connection]\nhost=127.0.0.1\nport=" << desktop.Port() << "\n";
    const auto farglass = StartFarglass(display, {"-config", file}, config);
    const QRect frame = display.Window("RVWviewer$");
    ASSERT_TRUE(frame.isValid());
    // The layout is set while the viewer is connected to the display: the display goes back to its first
    // keymap whenever its last client leaves. The viewer follows the change. Without the server's own
    // Control+Alt+function-key actions (console switches), so that the hot keys reach the viewer.
    RunAndCapture({"setxkbmap", "de", "-option", "srvrkeys:none"}, {display.env});
    ASSERT_NE(RunAndCapture({"setxkbmap", "-query"}, {display.env}).find("layout:     de"),
              std::string::npos);
    auto focusViewer = [&] {
        display.Xdo({"search", "--sync", "--onlyvisible", "--name", "RVWviewer$", "windowfocus"});
    };
    focusViewer();
    // The session is up once the desktop's picture shows (the typing window's yellow).
    ASSERT_TRUE(ShotUntil(display, ShotFolder() + "/farglass_keys_start.png", [&](const QImage& s) {
        return Near(s.pixel(frame.center().x(), frame.top() + 120), 0xFF, 0xF4, 0xC0, 8);
    }));

    struct Row {
        std::vector<std::string> keys; // xdotool's words
        std::vector<std::string> want; // the typing window's lines, in order
    };
    const Row rows[] = {
        {{"key", "ISO_Level3_Shift+q"}, {"press 40"}},                 // AltGr+Q: @
        {{"key", "ctrl+c"}, {"press ffe3", "press 63", "release 63"}}, // Control_L, then c, not ^C
        {{"key", "dead_circumflex", "e"}, {"press fe52", "press 65"}},
        {{"key", "shift+a"}, {"press ffe1", "press 41"}},
        {{"key", "Shift_R+b"}, {"press ffe2", "press 42"}},
        {{"key", "KP_7", "KP_Enter"}, {"press ffb7", "press ff8d"}},
        {{"key", "ctrl+alt+F4"}, {"press ffe3", "press ffe9", "press ffff", "release ffff"}}, // Ctrl+Alt+Del
        {{"key", "Scroll_Lock", "Super_L"}, {"press ff14", "press ffeb", "release ffeb"}},
        {{"key", "Scroll_Lock"}, {"press ff14"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keys.back());
        std::vector<std::string> args = {"key", "--delay", "80"};
        args.insert(args.end(), row.keys.begin() + 1, row.keys.end());
        display.Xdo(args);
        for (const std::string& w : row.want) {
            std::vector<std::string> got;
            ASSERT_TRUE(Until(typing, w, &got)) << w << " after " << testing::PrintToString(got);
        }
    }
    // The hot key that makes the session view-only lets go of the Control and Alt it pressed at the
    // server, and works in view-only mode too: pressed again it gives the keys back to the session, its own
    // Control and Alt not sent.
    display.Xdo({"key", "--delay", "80", "ctrl+alt+F3"});
    {
        std::set<std::string> unreleased = {"release ffe3", "release ffe9"};
        std::string line;
        while (!unreleased.empty() && typing.ReadLine(line, 20000))
            unreleased.erase(line);
        EXPECT_TRUE(unreleased.empty()) << testing::PrintToString(unreleased);
        display.Xdo({"key", "--delay", "80", "ctrl+alt+F3", "n"});
        std::vector<std::string> seen;
        ASSERT_TRUE(Until(typing, "press 6e", &seen));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "press ffe3"), 0) << testing::PrintToString(seen);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "press ffe9"), 0) << testing::PrintToString(seen);
    }

    // With Scroll Lock off the Windows key stays local: the next key comes without it.
    display.Xdo({"key", "--delay", "80", "Super_L", "m"});
    std::vector<std::string> seen;
    ASSERT_TRUE(Until(typing, "press 6d", &seen));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "press ffeb"), 0);

    // A key held while the focus goes to another local window is released at the server.
    display.Xdo({"keydown", "x"});
    ASSERT_TRUE(Until(typing, "press 78"));
    ChildProcess other({self, "--gtest_filter=FarglassPanel.TypingWindowChild"}, envFor(display.env), true);
    ASSERT_TRUE(Until(other, "ready"));
    display.Xdo({"search", "--sync", "--name", "^typing$", "windowfocus"});
    EXPECT_TRUE(Until(typing, "release 78"));
    display.Xdo({"keyup", "x"});
    focusViewer();
    display.Xdo({"type", "--delay", "80", "Hallo"});
    ASSERT_TRUE(Until(typing, "press 6f"));

    // The clipboard both ways, as UTF-8 with Chinese.
    const std::string out = "Farglass \xE5\x89\xAA\xE8\xB4\xB4\xE6\x9D\xBF out"; // 剪贴板
    SetClipboard(display.env, out);
    EXPECT_TRUE(Until(typing, "clipboard " + Hex(out)));
    const std::string in = "Xvnc \xE4\xBD\xA0\xE5\xA5\xBD in"; // 你好
    SetClipboard(desktop.DisplayEnv(), in);
    EXPECT_TRUE(Until(typing, "clipboard " + Hex(in)));
    EXPECT_TRUE(ClipboardBecomes(display.env, in));

    // The viewer's picture of the window with the typed text and the clipboard line.
    EXPECT_TRUE(ShotUntil(display, ShotFolder() + "/farglass_keys_clipboard.png", [&](const QImage& s) {
        int dark = 0;
        for (int y = frame.top(); y < frame.bottom() && y < s.height(); ++y)
            for (int x = frame.left(); x < frame.right() && x < s.width(); ++x)
                dark += qGray(s.pixel(x, y)) < 60 && Near(s.pixel(x, frame.top() + 120), 0xFF, 0xF4, 0xC0, 8);
        return dark > 400;
    }));
}

// Farglass against the Python peer with xclip on its display: the plain form places a server text with
// carriage returns and sends a local one with line feeds alone, the same text once; after the peer's caps
// the extended form brings text, RTF, HTML and a bitmap to the local clipboard, and local RTF and HTML go to
// the peer announced by a notify.
TEST(FarglassPanel, ClipboardFormsTravelBetweenThePeerAndTheLocalClipboard)
{
    Display display;
    ASSERT_FALSE(display.env.empty());
    ChildProcess peer(
        {"/usr/bin/python3", RFB_PEER, "--script", R"({"width": 64, "height": 48, "still": true})"}, {}, true,
        true);
    const int port = ReadPeerPort(peer);
    ASSERT_GT(port, 0);
    const std::string config = ConfigFolder("clip-config");
    const std::string file = config + "/peer.rvw";
    std::ofstream(file) << "[connection]\nhost=127.0.0.1\nport=" << port << "\n";
    const auto farglass = StartFarglass(display, {"-config", file}, config);
    ASSERT_TRUE(display.Window("RVWviewer$").isValid());
    ASSERT_TRUE(WaitForLine(peer, "update"));

    // Plain form.
    ASSERT_TRUE(peer.WriteLine("cut 610a62"));
    EXPECT_TRUE(ClipboardBecomes(display.env, "a\r\nb"));
    SetClipboard(display.env, "c\r\nd");
    EXPECT_TRUE(WaitForLine(peer, "cuttext 630a64"));
    SetClipboard(display.env, "c\r\nd"); // the same text again: not sent
    SetClipboard(display.env, "e");
    std::vector<std::string> seen;
    EXPECT_TRUE(WaitForLine(peer, "cuttext 65", &seen));
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "cuttext 630a64"), 0);

    // Extended form: the caps answered, then every format placed.
    ASSERT_TRUE(peer.WriteLine("clip caps"));
    EXPECT_TRUE(WaitForLine(peer, "clip caps 1b00000f 10485760 2097152 2097152 0"));
    const std::string rtf = "{\\rtf1 peer}", html = "<b>peer</b>";
    // A 2 x 1 bitmap, 32 bits, bottom-up: red then blue.
    const std::string dib = "28000000020000000100000001002000000000000800000000000000000000000000000000000000"
                            "0000ff00ff000000";
    ASSERT_TRUE(peer.WriteLine("clip provide " + Hex(std::string("peer text") + '\0') + " " + Hex(rtf) + " " +
                               Hex(html) + " " + dib));
    EXPECT_TRUE(ClipboardBecomes(display.env, "peer text"));
    EXPECT_TRUE(ClipboardBecomes(display.env, rtf, "text/rtf"));
    EXPECT_TRUE(ClipboardBecomes(display.env, html, "text/html"));
    const std::string png = config + "/clip.png";
    RunAndCapture({"sh", "-c", "timeout 5 xclip -selection clipboard -o -t image/png > \"$1\"", "sh", png},
                  {display.env});
    const QImage image = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(1, 0), 0xFF0000FFu);

    // Local RTF and HTML reach the peer, each announced first.
    SetClipboard(display.env, html + "2", "text/html");
    EXPECT_TRUE(WaitForLine(peer, "clip notify 08000004"));
    EXPECT_TRUE(WaitForLine(peer, "clip provide 10000004 - - " + Hex(html + "2") + " -"));
    SetClipboard(display.env, rtf + "2", "text/rtf");
    EXPECT_TRUE(WaitForLine(peer, "clip provide 10000002 - " + Hex(rtf + "2") + " - -"));
}

// The typing window covering the served desktop, with that display's keyboard: what the viewer sends shows
// on its output. Null when it did not start.
std::unique_ptr<ChildProcess> StartTypingWindow(const X11vncPeer& desktop)
{
    const std::string self = Utility::JoinPath(Utility::GetProgramFolder(), "FarglassPanelTests");
    auto typing = std::make_unique<ChildProcess>(
        std::vector<std::string>{self, "--gtest_filter=FarglassPanel.TypingWindowChild"},
        std::vector<std::string>{"FARGLASS_TYPING_CHILD=1",
                                 "FARGLASS_TYPING_GEOMETRY=0,0," + std::to_string(desktop.Width()) + "," +
                                     std::to_string(desktop.Height()),
                                 "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8", XChildAsanOptions(), kLeakOptions,
                                 desktop.DisplayEnv()},
        true);
    if (!Until(*typing, "ready"))
        return nullptr;
    RunAndCapture({"timeout", "20", "xdotool", "search", "--sync", "--name", "^typing$", "windowfocus"},
                  {desktop.DisplayEnv()});
    return typing;
}

// The window of the program that covers the whole screen from the origin (its id), waiting up to 20 s for it
// to show (want) or to go; empty when none covers it.
std::string CoveringWindow(const Display& d, const QSize& screen, bool want)
{
    const auto find = [&] {
        for (const auto& [id, r] : ProgramWindows(d))
            if (r.topLeft() == QPoint(0, 0) && r.width() >= screen.width() && r.height() >= screen.height())
                return id;
        return std::string();
    };
    std::string id;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((id = find()).empty() == want && std::chrono::steady_clock::now() < limit) {
    }
    return id;
}

// The typing window's colour (its body) and its band at the desktop's bottom rows.
bool TypingColour(QRgb c)
{
    return Near(c, 0xFF, 0xF4, 0xC0, 8);
}
bool BandColour(QRgb c)
{
    return Near(c, qRed(kBandColour), qGreen(kBandColour), qBlue(kBandColour), 8);
}

// Full screen driven from the keyboard as a user's keyboard sends it (XTest, no window given the focus by
// the test): a 4:3 desktop (640 x 480) on a 16:10 screen (1600 x 1000) fills the screen's height, every row
// of it shown and clickable (its bottom band at the screen's bottom, black bands beside it); the keys reach
// the server before, in and after full screen, and the second Control+Shift+F12 leaves it
// (farglass_fullscreen_fitted.png, farglass_fullscreen_left.png).
TEST(FarglassPanel, FullScreenTakesTheKeyboardAndShowsEveryRowOfTheDesktop)
{
    const QSize screen(1600, 1000);
    Display display("1600x1000x24");
    ASSERT_FALSE(display.env.empty());
    X11vncPeer desktop(640, 480);
    ASSERT_TRUE(desktop.Ok()) << desktop.error;
    const auto typing = StartTypingWindow(desktop);
    ASSERT_TRUE(typing);
    const std::string folder = ShotFolder();
    const auto farglass =
        StartFarglass(display, {"127.0.0.1::" + std::to_string(desktop.Port()), "user", "password"},
                      ConfigFolder("fs-keys"));
    const QRect frame = display.Window("RVWviewer$");
    ASSERT_TRUE(frame.isValid());
    const QPoint inView = frame.topLeft() + kView.topLeft() + QPoint(60, 60);
    ASSERT_TRUE(ShotUntil(display, folder + "/farglass_fullscreen_before.png",
                          [&](const QImage& s) { return TypingColour(s.pixel(inView)); }));
    display.Xdo({"key", "a"});
    ASSERT_TRUE(Until(*typing, "press 61")) << "a key in the panel";

    display.Xdo({"key", "ctrl+shift+F12"});
    ASSERT_FALSE(CoveringWindow(display, screen, true).empty()) << "Control+Shift+F12 showed no full screen";
    // Fitted keeping the shape: 1000 / 480 of the desktop's size, in the middle of the screen's width.
    const double scale = std::min(1600.0 / 640, 1000.0 / 480);
    const int left = int((1600 - 640 * scale) / 2);
    const auto onScreen = [&](double x, double y) { return QPoint(int(left + x * scale), int(y * scale)); };
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_fullscreen_fitted.png", [&](const QImage& s) {
        return BandColour(s.pixel(onScreen(320, 478))) && BandColour(s.pixel(onScreen(2, 445))) &&
               TypingColour(s.pixel(onScreen(320, 240))) && Near(s.pixel(left / 2, 500), 0, 0, 0, 8) &&
               Near(s.pixel(1600 - left / 2, 500), 0, 0, 0, 8);
    })) << "the desktop's bottom rows do not show";
    display.Xdo({"key", "b"});
    EXPECT_TRUE(Until(*typing, "press 62")) << "a key in full screen";
    // A click on the desktop's row 470 reaches the server there.
    display.Click(onScreen(320, 470));
    std::vector<std::string> seen;
    std::string line;
    int x = -1, y = -1;
    while (typing->ReadLine(line, 20000) && std::sscanf(line.c_str(), "click %d %d", &x, &y) != 2)
        seen.push_back(line);
    EXPECT_NEAR(x, 320, 2) << testing::PrintToString(seen);
    EXPECT_NEAR(y, 470, 2);

    display.Xdo({"key", "ctrl+shift+F12"});
    EXPECT_TRUE(CoveringWindow(display, screen, false).empty()) << "the second Control+Shift+F12 stayed";
    EXPECT_TRUE(ShotUntil(display, folder + "/farglass_fullscreen_left.png",
                          [&](const QImage& s) { return TypingColour(s.pixel(inView)); }));
    display.Xdo({"key", "c"});
    EXPECT_TRUE(Until(*typing, "press 63")) << "a key after full screen";
}

// fullscreen=1 in the options: the session starts in the full-screen view, above the panel, with the
// keyboard; Control+Shift+F12 brings the panel back (farglass_fullscreen_start.png).
TEST(FarglassPanel, TheOptionsFullScreenStartsAboveThePanel)
{
    const QSize screen(1600, 1000);
    Display display("1600x1000x24");
    ASSERT_FALSE(display.env.empty());
    X11vncPeer desktop(640, 480);
    ASSERT_TRUE(desktop.Ok()) << desktop.error;
    const auto typing = StartTypingWindow(desktop);
    ASSERT_TRUE(typing);
    const auto farglass =
        StartFarglass(display, {"127.0.0.1::" + std::to_string(desktop.Port()), "user", "pw"},
                      ConfigFolder("fs-start", "fullscreen=1\n"));
    ASSERT_FALSE(CoveringWindow(display, screen, true).empty()) << "no full screen at the start";
    // The screen's middle shows the desktop, not the panel's empty screen rectangle.
    EXPECT_TRUE(ShotUntil(display, ShotFolder() + "/farglass_fullscreen_start.png", [&](const QImage& s) {
        return TypingColour(s.pixel(800, 500)) && TypingColour(s.pixel(500, 300)) &&
               BandColour(s.pixel(800, 990));
    }));
    display.Xdo({"key", "d"});
    EXPECT_TRUE(Until(*typing, "press 64")) << "a key in the start's full screen";
    display.Xdo({"key", "ctrl+shift+F12"});
    EXPECT_TRUE(CoveringWindow(display, screen, false).empty());
    const QRect frame = display.Window("RVWviewer$");
    ASSERT_TRUE(frame.isValid());
    EXPECT_TRUE(
        ShotUntil(display, ShotFolder() + "/farglass_fullscreen_start_left.png", [&](const QImage& s) {
            return TypingColour(s.pixel(frame.topLeft() + kView.topLeft() + QPoint(60, 60)));
        }));
}

// The hot keys reach the session from each of its windows that has the keyboard, given as a user gives it
// (a click): Control+Shift+F7 in the second panel opens the file transfer, Control+Shift+F8 in the file
// transfer says that it must close first, and in the second panel again opens the chat.
TEST(FarglassPanel, HotKeysWorkInEveryWindowOfTheSession)
{
    Display display;
    ASSERT_FALSE(display.env.empty());
    X11vncPeer desktop(640, 400, X11vncSwitches{{"-ultrafilexfer"}});
    ASSERT_TRUE(desktop.Ok()) << desktop.error;
    const std::string folder = ShotFolder();
    desktop.ShowKnownPicture(folder);
    const auto farglass =
        StartFarglass(display, {"127.0.0.1::" + std::to_string(desktop.Port()), "user", "password"},
                      ConfigFolder("hk-all"));
    const QRect frame = display.Window("RVWviewer$");
    ASSERT_TRUE(frame.isValid());
    ASSERT_TRUE(ShotUntilKnownPicture(display, frame, folder + "/farglass_hotkeys_panel.png"));
    const QRect side = display.Window("^CCtrlPanelDialog$");
    ASSERT_TRUE(side.isValid());
    const QPoint sideBody = side.topLeft() + QPoint(side.width() / 2, side.height() - 60);

    display.Click(sideBody);
    display.Xdo({"key", "ctrl+shift+F7"});
    const QRect files = display.Window("^ File Transfer with");
    ASSERT_TRUE(files.isValid()) << "Control+Shift+F7 in the second panel opened no file transfer";
    display.Click(files.topLeft() + QPoint(160, 300)); // the local list's empty part
    display.Xdo({"key", "ctrl+shift+F8"});
    EXPECT_TRUE(display.Window("^Farglass$").isValid())
        << "Control+Shift+F8 in the file transfer did nothing";
    display.Shot(folder + "/farglass_hotkeys_files.png");
    display.Xdo({"key", "Return"});
    EXPECT_TRUE(NoWindowNamed(display, "^Farglass$"));
    ASSERT_TRUE(CloseFileTransfer(display));

    display.Click(sideBody);
    display.Xdo({"key", "ctrl+shift+F8"});
    EXPECT_TRUE(display.Window("^ Chat with").isValid())
        << "Control+Shift+F8 in the second panel opened no chat";
}

// A server that asks for the VNC password (x11vnc -passwd) is answered with it when the log-on names no
// user; when the server dies the session says that the link was lost, and once its box is answered
// the program ends with 1 (farglass_link_lost.png).
TEST(FarglassPanel, AVncPasswordSessionWhoseServerDiesSaysSoAndEndsWithOne)
{
    Display display;
    ASSERT_FALSE(display.env.empty());
    auto desktop = std::make_unique<X11vncPeer>(640, 400, X11vncSwitches{{"-passwd", "secret12"}});
    ASSERT_TRUE(desktop->Ok()) << desktop->error;
    const std::string folder = ShotFolder();
    desktop->ShowKnownPicture(folder);
    const auto farglass =
        StartFarglass(display, {"127.0.0.1::" + std::to_string(desktop->Port()), "", "secret12"},
                      ConfigFolder("vnc-password"));
    const QRect frame = display.Window("RVWviewer$");
    ASSERT_TRUE(frame.isValid());
    ASSERT_TRUE(ShotUntilKnownPicture(display, frame, folder + "/farglass_vnc_password.png"));

    desktop.reset();
    const QRect box = display.Window("^RVWviewer$");
    ASSERT_TRUE(box.isValid()) << "no box tells of the lost link";
    display.Shot(folder + "/farglass_link_lost.png");
    display.Xdo({"key", "Return"});
    EXPECT_EQ(farglass->Wait(20000), 1);
}

} // namespace
} // namespace remote::test
