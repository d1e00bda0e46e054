// Stillframe as a person uses it: SnapDemo under an X server of the test's own shows a picture the test
// wrote, and xdotool works the overlay and the file dialog. Three snapshots in one run: a right click ends
// the first without a file question; the second draws a rectangle from right to left, is double-clicked and
// saved as "shot" (written as shot.bmp); the third draws the same rectangle from left to right and is saved
// over an existing a.bmp without a question. Both files equal the test's own crop of its picture
// (ImageMagick's compare), and the overlay at SetAlpha(0.3) shows every pixel outside the rectangle ANDed
// with grey 76 (screenshots/stillframe-overlay.png, stillframe-file-question.png).
#include "base/bytes/File.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The picture: every pixel differs from its neighbours in all three channels.
constexpr int kWidth = 480;
constexpr int kHeight = 320;
QRgb Pattern(int x, int y)
{
    return qRgb((x * 7 + y * 3) & 255, ((x * 5) ^ (y * 11)) & 255, (x + 2 * y + 40) & 255);
}
QRgb Dimmed(QRgb c, int grey)
{
    return qRgb(qRed(c) & grey, qGreen(c) & grey, qBlue(c) & grey);
}

// Where SnapDemo shows its target on the screen.
constexpr int kTargetX = 100;
constexpr int kTargetY = 80;

// The visible overlay's window id, waited for until it is another one than before (each snapshot has its
// own overlay window); empty when none came.
std::string WaitForOverlay(const support::XServer& x, const std::string& before)
{
    std::string id;
    support::WaitUntil(
        [&] {
            id = support::ToolOutput(x, {"xdotool", "search", "--onlyvisible", "--name", "^Stillframe$"});
            return !id.empty() && id != before;
        },
        60s);
    return id != before ? id : std::string();
}

// Whether the screen shows the target's pixel (x, y) as expected.
bool ScreenShows(const QImage& screen, int x, int y, QRgb expected)
{
    return support::PixelIs(screen, kTargetX + x, kTargetY + y, expected);
}

std::string Xdo(int x, int y)
{
    return std::to_string(kTargetX + x) + " " + std::to_string(kTargetY + y);
}

bool Pointer(const support::XServer& x, const std::string& script)
{
    std::vector<std::string> args = {"xdotool"};
    std::string word;
    for (char c : script + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            args.push_back(word);
            word.clear();
        }
    }
    return support::Tool(x, args);
}

// Waits for the file dialog and gives it the keyboard (no window manager does), then until it is drawn
// over the target: the overlay gone, the target's picture as it is at (140, 170), the dialog (centred on
// the demo's window) no longer black at (630, 400) of the screen.
bool FileDialogShows(const support::XServer& x, const fs::path& shot = {})
{
    // A search that meets a window going away (the overlay's) fails: it is made again.
    if (!support::WaitUntil(
            [&] {
                return support::Tool(x, {"xdotool", "search", "--onlyvisible", "--name", "^Save As$",
                                         "windowfocus", "--sync"});
            },
            30s))
        return false;
    const fs::path file = shot.empty() ? support::DataRoot("snapdemo") / "dialog.png" : shot;
    return support::WaitUntil(
        [&] {
            const QImage screen = support::Screen(x, file);
            return ScreenShows(screen, 140, 170, Pattern(140, 170)) &&
                   !support::PixelIs(screen, 630, 400, qRgb(0, 0, 0));
        },
        30s);
}

// Types the file's name into the file dialog and presses Return until the dialog is gone. The dialog's
// completer lists a file of the folder that matches what was typed (a.bmp does) once its folder has been
// read, which a busy machine may finish only while the name is typed: a Return then only closes that list.
bool SaveAs(const support::XServer& x, const fs::path& name)
{
    if (!support::Tool(x, {"xdotool", "type", "--delay", "20", name.string()}))
        return false;
    for (int press = 0; press < 3; ++press) {
        if (!support::Tool(x, {"xdotool", "key", "Return"}))
            return false;
        if (support::WaitUntil(
                [&] {
                    return support::ToolOutput(x,
                                               {"xdotool", "search", "--onlyvisible", "--name", "^Save As$"})
                        .empty();
                },
                10s))
            return true;
    }
    support::Screen(x, support::ScreenshotFolder() / "stillframe-dialog-left-open.png");
    return false;
}

} // namespace

TEST(SnapDemo, CutsTheDraggedRectangleOutOfTheWindowAndSavesItAsABitmap)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("snapdemo");
    fs::create_directories(root);
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int yy = 0; yy < kHeight; ++yy)
        for (int xx = 0; xx < kWidth; ++xx)
            picture.setPixel(xx, yy, Pattern(xx, yy));
    const fs::path picturePath = root / "picture.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(picturePath.string())));
    // The file the third snapshot is saved over.
    std::ofstream(root / "a.bmp") << "not a picture";

    const fs::path outFile = root / "demo.out";
    const int outFd = ::open(outFile.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(outFd, 0);
    // Ends the demo when the test stops before it ended by itself.
    struct Demo {
        pid_t pid;
        ~Demo()
        {
            if (pid > 0)
                support::WaitForExit(pid, 0s);
        }
    } demo{support::StartDemo(
        "SnapDemo", x, root,
        {"--picture", picturePath.string(), "--alpha", "0.3", "--color", "40,40,160", "--snaps", "3"},
        outFd)};
    ::close(outFd);
    ASSERT_GT(demo.pid, 0);
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;

    // 1: a right click ends the overlay; no file question follows.
    std::string overlay = WaitForOverlay(x, {});
    ASSERT_FALSE(overlay.empty()) << "no overlay; the demo said: "
                                  << bytes::ReadWholeFile(outFile.string()).value_or("") << "; windows: "
                                  << support::ToolOutput(x, {"xdotool", "search", "--name", "."});
    // After SetTarget nothing is selected: the whole target is dimmed, its corners as well, and the window
    // around it is left as it is.
    EXPECT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return ScreenShows(screen, 0, 0, Dimmed(Pattern(0, 0), 76)) &&
                   ScreenShows(screen, 2, 1, Dimmed(Pattern(2, 1), 76)) &&
                   ScreenShows(screen, 240, 160, Dimmed(Pattern(240, 160), 76)) &&
                   ScreenShows(screen, kWidth - 1, kHeight - 1, Dimmed(Pattern(kWidth - 1, kHeight - 1), 76));
        },
        30s))
        << "the overlay does not show the dimmed picture";
    EXPECT_TRUE(ScreenShows(screen, -1, -1, qRgb(200, 200, 200)));
    EXPECT_TRUE(ScreenShows(screen, kWidth, kHeight, qRgb(200, 200, 200)));
    ASSERT_TRUE(Pointer(x, "mousemove " + Xdo(200, 150) + " click 3"));

    // 2: pressed at (300, 220) and dragged left and up to (150, 120): the rubber band starts four pixels
    // right of and below the press, so the rectangle is x 150 .. 303, y 120 .. 223.
    overlay = WaitForOverlay(x, overlay);
    ASSERT_FALSE(overlay.empty()) << "no second overlay";
    ASSERT_TRUE(Pointer(x, "mousemove " + Xdo(300, 220) + " mousedown 1 mousemove " + Xdo(240, 180) +
                               " mousemove " + Xdo(150, 120) + " mouseup 1"));
    const bool drawn = support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return ScreenShows(screen, 150, 120, Pattern(150, 120)) &&
                   ScreenShows(screen, 303, 223, Pattern(303, 223));
        },
        30s);
    fs::copy_file(probe, shots / "stillframe-overlay.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(drawn) << "no rectangle";
    // Inside the rectangle the picture as it is; the border one pixel outside it in the rectangle's colour;
    // outside, every pixel ANDed with grey 76.
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{151, 121}, {227, 172}, {302, 222}})
        EXPECT_TRUE(ScreenShows(screen, px, py, Pattern(px, py))) << px << "," << py;
    for (const auto& [px, py] :
         std::vector<std::pair<int, int>>{{149, 170}, {304, 170}, {227, 119}, {227, 224}})
        EXPECT_TRUE(ScreenShows(screen, px, py, qRgb(40, 40, 160))) << px << "," << py;
    for (const auto& [px, py] :
         std::vector<std::pair<int, int>>{{0, 0}, {100, 100}, {140, 170}, {320, 230}, {479, 319}})
        EXPECT_TRUE(ScreenShows(screen, px, py, Dimmed(Pattern(px, py), 76))) << px << "," << py;

    ASSERT_TRUE(Pointer(x, "mousemove " + Xdo(227, 172) + " click --repeat 2 --delay 80 1"));
    // The file question's types show the bitmap filter first.
    ASSERT_TRUE(FileDialogShows(x, shots / "stillframe-file-question.png"));
    ASSERT_TRUE(SaveAs(x, root / "shot")) << "the file dialog stays open";

    // 3: the last rectangle shows again; a click elsewhere starts a small one, then the same rectangle is
    // drawn from (146, 116), four pixels above and left of its corner, to (304, 224).
    overlay = WaitForOverlay(x, overlay);
    ASSERT_FALSE(overlay.empty()) << "no third overlay";
    EXPECT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return ScreenShows(screen, 227, 172, Pattern(227, 172)) &&
                   ScreenShows(screen, 140, 170, Dimmed(Pattern(140, 170), 76));
        },
        30s))
        << "the last rectangle is not shown again";
    ASSERT_TRUE(Pointer(x, "mousemove " + Xdo(20, 300) + " click 1"));
    ASSERT_TRUE(Pointer(x, "mousemove " + Xdo(146, 116) + " mousedown 1 mousemove " + Xdo(200, 180) +
                               " mousemove " + Xdo(304, 224) + " mouseup 1"));
    EXPECT_TRUE(support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return ScreenShows(screen, 150, 120, Pattern(150, 120)) &&
                   ScreenShows(screen, 20, 300, Dimmed(Pattern(20, 300), 76));
        },
        30s));
    ASSERT_TRUE(Pointer(x, "mousemove " + Xdo(227, 172) + " click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(FileDialogShows(x));
    ASSERT_TRUE(SaveAs(x, root / "a.bmp")) << "the file dialog stays open";
    support::DemoRun run;
    run.code = support::WaitForExit(demo.pid, 60s);
    demo.pid = 0;
    run.out = bytes::ReadWholeFile(outFile.string()).value_or("");
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_TRUE(run.Says("target 100 80 480 320")) << run.out;
    const std::string question = "file question: BitMap (*bmp);;All Files (*.*)\n";
    EXPECT_NE(run.out.find("snap 1\nsnap 1 ended\nsnap 2\n" + question + "snap 2 ended\nsnap 3\n" + question +
                           "snap 3 ended\n"),
              std::string::npos)
        << run.out;

    // Both files hold the rectangle's pixels, as ImageMagick sees them against its own crop of the picture.
    const fs::path expected = root / "expected.png";
    ASSERT_TRUE(support::Tool(
        x, {"convert", picturePath.string(), "-crop", "154x104+150+120", "+repage", expected.string()}));
    EXPECT_FALSE(fs::exists(root / "shot"));
    EXPECT_FALSE(fs::exists(root / "a.bmp.bmp"));
    for (const char* name : {"shot.bmp", "a.bmp"}) {
        const fs::path file = root / name;
        ASSERT_TRUE(fs::exists(file)) << name;
        EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), QSize(154, 104)) << name;
        // compare ends with 0 only when no pixel differs.
        EXPECT_TRUE(support::Tool(x, {"compare", "-metric", "AE", file.string(), expected.string(), "null:"}))
            << name << " differs from the crop";
    }
}
