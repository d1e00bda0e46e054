// The vector display's item dialog in LiveViewDemo on the simulated QW760, under an X server of the test's
// own: soft key 1 of the item menu opens it beside the key, and digit 5 on its voltage edit opens the
// typing field with the mini keyboard. Both windows are written to the build folder's screenshots/.
#include "tests/support/DemoProgram.h"
#include "tests/support/SuiteProgram.h"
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
    const support::DemoRun run =
        support::RunLiveViewDemo(x, support::DataRoot(shot.stem().string()),
                                 {"--model", "QW760", "--module", "Arrowfield", "--keys", keys, "--seconds",
                                  "2", "--screenshot", shot.string()});
    EXPECT_EQ(run.code, 0);
    return run.out;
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

TEST(VectorDialogScreenshots, ItemDialogBesideSoftKey1AndTheMiniKeyboard)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty());
    const fs::path shots = support::ScreenshotFolder();

    const fs::path item = shots / "vector-item-dialog.png";
    const std::string out = RunDemo(x, "23,49", item);
    EXPECT_NE(out.find("key 49=1\n"), std::string::npos) << out;
    const std::vector<int> key = SoftKeyRect(out, 0);
    ASSERT_GE(key[0], 0) << out;
    QImage picture(QString::fromStdString(item.string()));
    ASSERT_FALSE(picture.isNull());
    // The demo's window lies at the screen's origin; the dialog's body just left of its pointer, at the
    // key's middle height, is the dialogs' background.
    const int mid = (key[1] + key[3]) / 2;
    const int column = key[0] - 4; // the column's left edge is the display's right edge
    const QColor body = picture.pixelColor(column - (key[2] - key[0]) - 40, mid);
    EXPECT_EQ(body, QColor(43, 47, 51)) << body.name().toStdString();
    EXPECT_EQ(picture.pixelColor(column - 10, picture.height() - 20), QColor(Qt::black))
        << "below the dialog";

    const fs::path keyboard = shots / "vector-mag-keyboard.png";
    const std::string typed = RunDemo(x, "23,49,8,261", keyboard);
    EXPECT_NE(typed.find("key 261=1\n"), std::string::npos) << typed;
    QImage withKeyboard(QString::fromStdString(keyboard.string()));
    ASSERT_FALSE(withKeyboard.isNull());
    int differing = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x2 = 0; x2 < picture.width(); x2 += 4)
            differing += picture.pixel(x2, y) != withKeyboard.pixel(x2, y);
    EXPECT_GT(differing, 502 * 352 / 16 / 2) << "the keyboard covers a good part of the window";
}
