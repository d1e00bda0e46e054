// The numeric view in the suite as scripts/run.sh starts it: the main program with the shipped configuration
// and a device list holding a simulated QW750, under an X server of the test's own at the run command's
// 1600 x 1000, driven with the mouse. Opening 数值 in the device tree and pressing 开始 fills the general
// table with the values of the seven elements and of ∑A and ∑B, which move from update to update
// (screenshots/numeric-view.png); the table is wider than its pane beside the device list and the device
// panel, and the pane's horizontal bar scrolls it to ∑B and ∑C (numeric-view-scrolled.png); unticking Urms in
// the item tree moves Irms and the later rows up (numeric-view-no-urms.png).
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
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Whether a pixel is a table cell's background: white, or the odd rows' light blue.
bool Cell(QRgb pixel)
{
    return pixel == qRgb(255, 255, 255) || pixel == qRgb(227, 238, 255);
}

int Dark(const QImage& image, const QRect& area)
{
    return support::CountPixels(image, area, [](const QColor& c) { return c.value() < 128; });
}

// Where the text of a cell lies: its dark pixels, whatever the row's background.
std::vector<bool> TextMask(const QImage& image, const QRect& area)
{
    std::vector<bool> mask;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int px = area.left(); px <= area.right(); ++px)
            mask.push_back(QColor(image.pixel(px, y)).value() < 128);
    return mask;
}

// The vertical grid lines crossing a band of table rows: runs of pixel columns of the grid's colour over the
// band's whole height.
int GridLines(const QImage& image, const QRect& band)
{
    int lines = 0;
    bool inLine = false;
    for (int px = band.left(); px <= band.right(); ++px) {
        bool line = true;
        for (int y = band.top(); y <= band.bottom() && line; ++y)
            line = image.pixel(px, y) == qRgb(162, 194, 233);
        lines += line && !inLine ? 1 : 0;
        inLine = line;
    }
    return lines;
}

// The maximised 1600 x 1000 window: the device tree on the left (the analyser, 实时测量 and its first
// leaf 数值), the device panel on the right, the view between them: the general table with its caption
// row "常规(单元)", "单元1" ... "单元7", "常规(接线组)", "∑A", "∑B" in sight, and the item tree beside it.
const QRect kUrmsName(232, 242, 50, 16), kIrmsName(232, 261, 50, 16);

// The view as a user sees it once it has opened: its tab on the ribbon, and the table painted, Urms's name
// dark on the row's light background.
bool ViewOpened(const QImage& image)
{
    const int dark = Dark(image, kUrmsName);
    return support::ViewTabShown(image) && dark > 10 && dark < kUrmsName.width() * kUrmsName.height() / 2;
}

} // namespace

// A main window mapped but not yet painted (a loaded machine) is dark all over: it is not taken for the
// opened view, whose empty cells would then read as values before 开始.
TEST(NumericViewInSuite, AWindowNotYetPaintedIsNotTakenForTheOpenedView)
{
    for (const QColor colour : {QColor(0, 0, 0), QColor(40, 40, 40)}) {
        QImage unpainted(1600, 1000, QImage::Format_RGB32);
        unpainted.fill(colour);
        EXPECT_FALSE(ViewOpened(unpainted)) << colour.name().toStdString();
    }
}

TEST(NumericViewInSuite, OpensFromTheTreeShowsEveryElementsValuesMovingAndTheTreeMovesRows)
{
    support::SimProcess sim({"--model", "QW750", "--address", "127.0.3.80", "--wander", "1"});
    ASSERT_TRUE(sim.started());
    support::XServer x("1600x1000x24");
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    // A fresh data folder: the main program keeps its window layout there between runs.
    const fs::path root = support::DataRoot("numeric-suite");
    fs::remove_all(root);
    const pid_t orvix = support::OpenSuite(x, root, "QW750", "QW750-IP:127.0.3.80", "127.0.3.80", sim.port());
    ASSERT_GT(orvix, 0);

    const fs::path shots = support::ScreenshotFolder();
    const fs::path probe = root / "probe.png";
    QImage screen;
    const QRect& urmsName = kUrmsName;
    const QRect& irmsName = kIrmsName;
    const QRect element1Urms(294, 242, 72, 16), sigmaAUrms(930, 413, 72, 16), band(294, 242, 600, 100);
    ASSERT_TRUE(support::OpenViewFromTree(
        x, 76, 187, probe, screen, [](const QImage& image) { return ViewOpened(image); },
        "numeric-view-not-open.png"))
        << "the numeric view did not open";
    const int before = Dark(screen, element1Urms);
    if (before != 0)
        support::KeepScreenshot(probe, "numeric-view-before-start.png");
    EXPECT_EQ(before, 0) << "values before 开始";
    support::Click(x, 30, 55); // 开始 on the view's ribbon tab
    const bool values = support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return Dark(screen, element1Urms) > 20 && Dark(screen, sigmaAUrms) > 20;
        },
        60s);
    fs::copy_file(probe, shots / "numeric-view.png", fs::copy_options::overwrite_existing);
    ASSERT_TRUE(values) << "the general table shows no values";
    // Across a band of rows, the eleven columns in sight, 常规(单元) ... ∑B, have ten grid lines between
    // them: the lines of the widths the columns had before they were fitted to the view do not stay on the
    // screen.
    const QRect rows(230, 556, 830, 10);
    EXPECT_EQ(GridLines(screen, rows), 10);
    const QImage moving = screen.copy(band);
    ASSERT_TRUE(support::WaitUntil([&] { return support::Screen(x, probe).copy(band) != moving; }, 30s))
        << "the values stand still";

    // The pane's horizontal bar, clicked at its right end until the table's right edge is in sight: the
    // last grid line of the band stands against the pane's frame, ∑C the column before it and ∑B's ∑Urms
    // (row 11) shows its value left of ∑C.
    const auto lines = [](const QImage& image, const QRect& area) {
        std::vector<int> xs;
        for (int px = area.left(); px <= area.right(); ++px)
            if (image.pixel(px, area.center().y()) == qRgb(162, 194, 233))
                xs.push_back(px);
        return xs;
    };
    const QRect wide(rows.left(), rows.top(), 870, rows.height());
    const std::vector<int> unscrolled = lines(screen, wide);
    ASSERT_FALSE(unscrolled.empty());
    std::vector<int> at;
    const bool scrolled = support::WaitUntil(
        [&] {
            support::Click(x, 1077, 969);
            screen = support::Screen(x, probe);
            at = lines(screen, wide);
            return at.size() >= 3 && !Cell(screen.pixel(at.back() + 1, rows.center().y())) &&
                   Dark(screen, QRect(at[at.size() - 3] + 4, 413, at[at.size() - 2] - at[at.size() - 3] - 8,
                                      16)) > 20;
        },
        30s);
    support::KeepScreenshot(probe, "numeric-view-scrolled.png");
    EXPECT_TRUE(scrolled) << "the table does not scroll to ∑C";

    // The tree: open 常规(单元) and its 常规项, then untick Urms (fU, fI, Urms under it), with the table
    // back at its left end (the bar's left arrow).
    ASSERT_TRUE(support::WaitUntil(
        [&] {
            support::Click(x, 234, 969);
            screen = support::Screen(x, probe);
            const std::vector<int> now = lines(screen, wide);
            return !now.empty() && now.front() == unscrolled.front();
        },
        30s))
        << "the table does not scroll back";
    const std::vector<bool> irms = TextMask(screen, irmsName);
    support::Click(x, 1174, 199);
    support::Click(x, 1190, 218);
    support::Click(x, 1113, 261);
    const bool moved = support::WaitUntil(
        [&] {
            screen = support::Screen(x, probe);
            return TextMask(screen, urmsName) == irms;
        },
        30s);
    fs::copy_file(probe, shots / "numeric-view-no-urms.png", fs::copy_options::overwrite_existing);
    EXPECT_TRUE(moved) << "Irms did not move up into Urms's row";

    ::kill(orvix, SIGTERM);
    EXPECT_EQ(support::WaitForExit(orvix, 60s), 0);
}
