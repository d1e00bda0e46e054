// The device tree and the tab strip of the suite as the run command starts it, with a simulated QW760, QW46
// and QW750 in its device list, under an X server of the test's own and driven with the mouse. With the
// QW760's vector view open, a leaf of another device opens that device's view in front, and the tree keeps
// its selection on that leaf and the devices as the user folded them: showing the other device's panel
// must not hand the keyboard focus, and with it the front tab, the ribbon and the next 开始, to the QW760's
// view; a tab moved into a group of its own leaves the group it came from showing its next view whole.
// Screenshots: screenshots/suite-tree-meter-view.png, suite-tree-report-view.png, suite-tree-two-groups.png;
// a view that does not open, or a step that does not come, leaves what the test saw as suite-tree-*.png.
#include "tests/support/SimProcess.h"
#include "tests/support/SuiteProgram.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XServer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>

#include <csignal>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using support::Click;
using support::Screen;

// The yellow of the active tab and of the tree's selected row (about RGB 252, 214, 122).
bool Highlight(const QColor& c)
{
    return c.red() > 235 && c.green() > 195 && c.green() < 235 && c.blue() > 90 && c.blue() < 160;
}

int Highlighted(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area, Highlight);
}

// The maximised 1280 x 800 window: the device tree at the left (x 0 to 218), the tab strip over the views
// (y 122 to 146, two tabs of 363 pixels from x 227), the device panel at the right.
const QRect kFirstTab(240, 124, 320, 20);
const QRect kSecondTab(600, 124, 320, 20);
QRect TreeRow(int y)
{
    return {2, y - 7, 214, 14};
}

// The QW760's vector view as a user sees it once it has opened: its module pane black where the empty work
// area was grey, and its tab on the ribbon with the green 开始. A main window the X server has mapped but
// the program not yet painted is black all over and would pass for the pane alone.
bool VectorViewOpened(const QImage& image)
{
    return support::ViewTabShown(image) && support::PixelIs(image, 300, 300, qRgb(0, 0, 0));
}

} // namespace

// A window not yet painted (a loaded machine), black or dark all over, is not taken for the opened vector
// view: the clicks that follow would meet a window that takes none of them.
TEST(SuiteTree, AWindowNotYetPaintedIsNotTakenForTheOpenedView)
{
    for (const QColor colour : {QColor(0, 0, 0), QColor(40, 40, 40)}) {
        QImage unpainted(1280, 800, QImage::Format_RGB32);
        unpainted.fill(colour);
        EXPECT_FALSE(VectorViewOpened(unpainted)) << colour.name().toStdString();
    }
}

TEST(SuiteTree, ALeafOpensItsOwnDevicesViewInFrontAndTheTreeStaysAsFolded)
{
    support::SimProcess analyser({"--address", "127.0.6.10", "--wander", "1"});
    support::SimProcess meter({"--model", "QW46", "--address", "127.0.6.11"});
    support::SimProcess qw750({"--model", "QW750", "--address", "127.0.6.12"});
    ASSERT_TRUE(analyser.started() && meter.started() && qw750.started());
    support::XServer x;
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    const fs::path root = support::DataRoot("suite-tree");
    support::PrepareSuiteData(root, {{"QW760", "QW-IP:127.0.6.10", "127.0.6.10", analyser.port()},
                                     {"QW46", "QW46-IP:127.0.6.11", "127.0.6.11", meter.port()},
                                     {"QW750", "QW750-IP:127.0.6.12", "127.0.6.12", qw750.port()}});
    const pid_t orvix = support::StartSuite(x, root, ORVIX_GL_DRIVER);
    ASSERT_GT(orvix, 0);
    ASSERT_TRUE(support::WaitForMainWindow(x));
    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;

    // The QW760 connected on its panel and its 矢量 opened: its view fills the one tab, black.
    Click(x, 1043, 233);
    ASSERT_TRUE(support::OpenViewFromTree(x, 76, 188, probe, screen, VectorViewOpened,
                                          "suite-tree-vector-view-not-open.png"))
        << "the vector view did not open";

    // The connection's popup at the lower right has gone (while it shows, its close button is where a
    // focus handed on lands).
    const bool popupGone = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            // Its cream background (RGB 253, 253, 242).
            return support::CountPixels(screen, QRect(1165, 758, 90, 30), [](const QColor& c) {
                       return c.red() > 245 && c.green() > 245 && c.blue() > 232 && c.blue() < 250;
                   }) == 0;
        },
        60s);
    if (!popupGone)
        support::KeepScreenshot(probe, "suite-tree-popup-stays.png");
    ASSERT_TRUE(popupGone) << "the connection's popup stays";
    // The QW46's 数值列表, last row of the tree while every device is unfolded, double-clicked: its tab, the
    // second, comes to the front and the tree's selection is on it.
    Click(x, 110, 770, 2);
    bool meterInFront = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return Highlighted(screen, kSecondTab) > 3000 && Highlighted(screen, kFirstTab) < 100 &&
                   Highlighted(screen, TreeRow(770)) > 500;
        },
        30s);
    fs::copy_file(probe, shots / "suite-tree-meter-view.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(meterInFront) << "the meter's view is not in front with its leaf selected";
    EXPECT_LT(Highlighted(screen, TreeRow(188)), 100) << "矢量 is still selected";

    // The QW760 folded (its expand button), then the QW750's 数值报表 (its report view asks where to import
    // from: Escape). The report's tab, the third, is in front, the vector view's behind it, and the tree
    // still shows the QW760 folded: 数值报表 stays in its row, selected.
    Click(x, 11, 149);
    Click(x, 110, 510);
    const bool reportSelected = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            return Highlighted(screen, TreeRow(510)) > 500;
        },
        30s);
    if (!reportSelected)
        support::KeepScreenshot(probe, "suite-tree-report-not-selected.png");
    ASSERT_TRUE(reportSelected) << "数值报表 was not selected in its row";
    const bool reportInFront = support::WaitUntil(
        [&] {
            support::Tool(x, {"xdotool", "key", "Escape"});
            screen = Screen(x, probe);
            // Three tabs of 242 pixels each: the third from x 711.
            return Highlighted(screen, QRect(730, 124, 200, 20)) > 1500 &&
                   Highlighted(screen, QRect(240, 124, 440, 20)) < 100 &&
                   Highlighted(screen, TreeRow(510)) > 500;
        },
        30s);
    fs::copy_file(probe, shots / "suite-tree-report-view.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(reportInFront) << "the report view is not in front with its leaf selected in its row";

    // The report's tab moved into a new group beside the first (the tab menu's 新建垂直选项卡组): the view
    // that becomes current in the first group fills it, as a tab's view does: the lower part of the group
    // is no stretch of the tab area's grey below a small window. The tree keeps the QW760 folded and
    // 数值报表 selected in its row.
    support::Tool(x, {"xdotool", "mousemove", "830", "134", "click", "3"});
    support::Tool(x, {"xdotool", "key", "--delay", "150", "Down", "Down", "Down", "Down", "Down", "Return"});
    const auto areaGrey = [](const QColor& c) {
        return c.red() == c.green() && c.green() == c.blue() && c.red() >= 150 && c.red() <= 170;
    };
    const bool filled = support::WaitUntil(
        [&] {
            screen = Screen(x, probe);
            // Two groups: the second's tab is the report's, in front, right of the splitter.
            return Highlighted(screen, QRect(640, 124, 260, 20)) > 1500 &&
                   support::CountPixels(screen, QRect(240, 650, 250, 110), areaGrey) < 2000 &&
                   Highlighted(screen, TreeRow(510)) > 500;
        },
        30s);
    fs::copy_file(probe, shots / "suite-tree-two-groups.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(filled) << "the first group's view does not fill its group, or the tree's selection moved";

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}
