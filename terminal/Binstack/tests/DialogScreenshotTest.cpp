// The histogram display's function dialog in LiveViewDemo under an X server of the test's own: the item
// page's first soft key opens it beside that key (screenshots/histogram-function-dialog.png).
#include "base/ProgramFolder.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// One run of the demo with the keys and a screenshot after two seconds; its output, read until it ends.
std::string RunDemo(const support::XServer& x, const std::string& keys, const fs::path& shot)
{
    const fs::path root = fs::path(std::getenv("ORVIX_DATA_DIR")) / shot.stem();
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all);
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const pid_t demo =
        support::Spawn({Utility::GetProgramFolder() + "/LiveViewDemo", "--model", "QW760", "--module",
                        "Binstack", "--keys", keys, "--seconds", "2", "--screenshot", shot.string()},
                       {x.setting(), "ORVIX_DATA_DIR=" + root.string(), "QT_QPA_PLATFORM=xcb",
                        "XDG_RUNTIME_DIR=" + (root / "run").string(),
                        // libxkbcommon's keymap copies trip the strict string checks. Mesa's software
                        // renderer stays loaded, so that the leak checker can still read the frames of
                        // what it keeps until the process ends; preloaded, it stands before the
                        // sanitizer's runtime.
                        "ASAN_OPTIONS=strict_string_checks=0:detect_leaks=1:halt_on_error=1:"
                        "verify_asan_link_order=0",
                        "LD_PRELOAD=" ORVIX_GL_DRIVER, "LSAN_OPTIONS=suppressions=" ORVIX_LSAN_SUPPRESSIONS},
                       out[1]);
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    EXPECT_EQ(support::WaitForExit(demo, 10s), 0);
    return text;
}

// The soft key's rectangle the demo answered, in screen pixels: left, top, right, bottom.
std::vector<int> SoftKeyRect(const std::string& out, int index)
{
    const std::string tag = "softkey rect " + std::to_string(index) + " ";
    const auto at = out.find(tag);
    std::vector<int> r(4, -1);
    if (at != std::string::npos)
        std::sscanf(out.c_str() + at + tag.size(), "%d,%d,%d,%d", &r[0], &r[1], &r[2], &r[3]);
    return r;
}

} // namespace

TEST(HistogramDialogScreenshots, FunctionDialogBesideSoftKey1)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shots = fs::path(Utility::GetProgramFolder()).parent_path() / "screenshots";
    fs::create_directories(shots);

    const fs::path shot = shots / "histogram-function-dialog.png";
    const std::string out = RunDemo(x, "23,49", shot);
    EXPECT_NE(out.find("key 23=1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("key 49=1\n"), std::string::npos) << out;
    const std::vector<int> key = SoftKeyRect(out, 0);
    ASSERT_GE(key[0], 0) << out;
    QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    // Left of the key's column, at the key's middle height, the row runs through the dialog's body, in the
    // dialogs' background; further down the display is black.
    const int mid = (key[1] + key[3]) / 2;
    const int column = key[0] - 4;
    int body = 0;
    for (int px = column - 500; px < column; ++px)
        body += picture.pixelColor(px, mid) == QColor(43, 47, 51);
    EXPECT_GT(body, 100);
    EXPECT_EQ(picture.pixelColor(column - 300, picture.height() - 20), QColor(Qt::black))
        << "below the dialog";
}
