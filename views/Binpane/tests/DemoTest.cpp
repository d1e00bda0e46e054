// The histogram view in LiveViewDemo on a data folder of its own, fresh, against a simulated QW760, under an
// X server of the test's own: the view is opened before the device has read the instrument, and its first
// start shows the instrument's harmonic order range (as the simulator answers it) in the graph, and keeps
// it in the current display settings; the window goes to screenshots/histogram-first-start.png.
#include "tests/support/CommandOutput.h"
#include "tests/support/DemoProgram.h"
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each test program takes its addresses from a range of its own.
constexpr const char* kAddress = "127.0.3.194";

// Trace 1's orange (RGB 252, 149, 65).
bool Orange(const QColor& c)
{
    return c.hsvSaturation() > 120 && c.value() > 80 && c.hsvHue() >= 15 && c.hsvHue() <= 40;
}

} // namespace

TEST(HistogramViewDemo, TheFirstStartOnAFreshFolderShowsTheInstrumentsOrderRange)
{
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    support::SimProcess sim({"--model", "QW760", "--address", kAddress, "--port", "9988"});
    ASSERT_TRUE(sim.started());
    const std::string range = support::SimCommand(kAddress, 9988, ":HARMonics:ORDer?");
    int lowest = -1, highest = -1;
    ASSERT_EQ(std::sscanf(range.c_str(), "%d,%d", &lowest, &highest), 2) << range;
    ASSERT_LT(lowest, highest);

    const fs::path root = support::DataRoot("first-start");
    const fs::path shot = support::ScreenshotFolder() / "histogram-first-start.png";
    // Mesa's software renderer stays loaded, so that the leak checker can still read the frames of what it
    // keeps until the process ends.
    const support::DemoRun run =
        support::RunLiveViewDemo(x, root,
                                 {"--model", "QW760", "--address", kAddress, "--port", "9988", "--plugin",
                                  "Binpane", "--start", "--seconds", "6", "--screenshot", shot.string()},
                                 ORVIX_GL_DRIVER, 150s);
    EXPECT_EQ(run.code, 0) << run.out;

    // The range the module showed and kept, as another XML reader finds it.
    const fs::path file = root / "Config/Current/display.xml";
    ASSERT_TRUE(fs::is_regular_file(file));
    const auto stored = [&file](const char* key) {
        std::string text = support::CommandOutput(
            "xmllint --xpath 'string(/Displays/Display[@name=\"Histogram\"]/Setting[@name=\"" +
            std::string(key) + "\"])' '" + file.string() + "'");
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    };
    EXPECT_EQ(stored("startorder"), std::to_string(lowest));
    EXPECT_EQ(stored("endorder"), std::to_string(highest));

    // One bar per order across the graph (some 800 pixels wide): along the bars' foot no bar is wider than
    // a twentieth of it, where two orders would make bars of half its width.
    const QImage picture(QString::fromStdString(shot.string()));
    ASSERT_FALSE(picture.isNull());
    const int foot = picture.height() - 10;
    int widest = 0, width = 0, bars = 0;
    for (int px = 0; px < 820; ++px) {
        if (Orange(picture.pixelColor(px, foot))) {
            bars += width == 0 ? 1 : 0;
            widest = std::max(widest, ++width);
        } else {
            width = 0;
        }
    }
    EXPECT_GT(bars, 0) << "no bars";
    EXPECT_LT(widest, 40) << "bars of " << widest << " pixels";
}
