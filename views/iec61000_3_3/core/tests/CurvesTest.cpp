// The curve views' numbers without a window: where the CPF chart's points, grid lines and labels go, the
// capture's row width, the bitmap file (read back by python3-pil and by its header bytes) and the trends'
// points with their largest and smallest values.
#include "views/iec61000_3_3/core/FlickerCurves.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace glimmer33;

namespace {

std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

FrameList Frames(const std::vector<std::array<double, 3>>& dcDmaxDt)
{
    FrameList frames;
    for (const auto& v : dcDmaxDt) {
        auto f = std::make_shared<FrameValues>(2);
        (*f)[1].dc = v[0];
        (*f)[1].dmax = v[1];
        (*f)[1].dt = v[2];
        frames.push_back(f);
    }
    return frames;
}

} // namespace

TEST(FlickerCurvesTest, CpfPointsGridAndLabelsFollowTheLogarithmicPlot)
{
    // A plot 600 wide and 300 high from (20, 2): one decade is 100 pixels, 1 % is 3 pixels.
    const PlotRect plot{20, 620, 2, 302};
    struct Case {
        float level, percent, x, y;
    } cases[] = {
        {1.0f, 50.0f, 220.0f, 152.0f},       // two decades in, half way up
        {0.01f, 100.0f, 20.0f, 302.0f},      // the first decade's start, the top
        {10000.0f, 0.0f, 620.0f, 2.0f},      // the last decade's end, the bottom
        {0.0f, 10.0f, 20.0f, 32.0f},         // a level of 0 on the left edge
        {0.001f, -5.0f, 20.0f, 2.0f},        // below 0.01 and below 0 %: on the edges
        {-1.0f, 20.0f, 20.0f, 62.0f},        // a negative level too
        {100000.0f, 120.0f, 720.0f, 362.0f}, // beyond the top decade and 100 %: not cut
    };
    std::vector<CpfPoint> points;
    for (const Case& c : cases)
        points.push_back({c.level, c.percent});
    const auto out = CpfTransform(points, plot);
    ASSERT_EQ(out.size(), points.size());
    for (size_t k = 0; k < out.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(out[k].x, cases[k].x, 1e-3);
        EXPECT_NEAR(out[k].y, cases[k].y, 1e-3);
    }

    EXPECT_EQ(CpfDecadeLines(plot), (std::vector<float>{120, 220, 320, 420, 520}));
    // Ten lines from the bottom edge, (j × 301) / 10 apart, none at 100 %.
    EXPECT_EQ(CpfPercentLines(plot), (std::vector<float>{2, 32, 62, 92, 122, 152, 182, 212, 242, 272}));

    const auto labels = CpfLabels(plot);
    ASSERT_EQ(labels.size(), 7u + 11u);
    // "1" (the third decade label) starts 5 pixels before its line; the first two start right of theirs.
    EXPECT_EQ(labels[0].text, "0.01");
    EXPECT_EQ(labels[0].x, 25);
    EXPECT_EQ(labels[1].text, "0.1");
    EXPECT_EQ(labels[1].x, 120);
    EXPECT_EQ(labels[2].text, "1");
    EXPECT_EQ(labels[2].x, 220 - 5);
    EXPECT_EQ(labels[5].text, "1000");
    EXPECT_EQ(labels[6].text, "10000");
    EXPECT_EQ(labels[6].x, 600 - 25);
    EXPECT_EQ(labels[6].y, 3);
    EXPECT_EQ(labels[7].text, "0");
    EXPECT_EQ(labels[7].y, 2);
    EXPECT_EQ(labels[17].text, "100");
    EXPECT_EQ(labels[17].x, 0);
    EXPECT_EQ(labels[17].y, 2 + 301);
    EXPECT_EQ(CpfTitle(plot).x, 300);
    EXPECT_EQ(CpfTitle(plot).y, 307);

    // The last decade's label only beside a plot wider than 400 pixels.
    auto decades = [](const PlotRect& p) {
        std::vector<std::string> texts;
        for (const auto& l : CpfLabels(p))
            if (l.y == 3)
                texts.push_back(l.text);
        return texts;
    };
    EXPECT_EQ(decades({20, 420, 2, 302}),
              (std::vector<std::string>{"0.01", "0.1", "1", "10", "100", "1000"}));
    EXPECT_EQ(decades({20, 421, 2, 302}).back(), "10000");
}

TEST(FlickerCurvesTest, ACapturedRowIsAMultipleOfFourPixels)
{
    for (auto [w, row] : {std::pair{401, 404}, {400, 400}, {1, 4}, {403, 404}, {544, 544}})
        EXPECT_EQ(CaptureRowWidth(w), row) << w;
}

TEST(FlickerCurvesTest, TheBitmapFileHasItsHeaderFieldByFieldAndBottomUpRows)
{
    const fs::path folder = fs::temp_directory_path() / ("glimmer33-bmp-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Width 4 (rows need no padding) and width 3 (rows of 9 bytes padded to 12).
    for (int width : {4, 3}) {
        SCOPED_TRACE(width);
        const int height = 2;
        std::vector<uint8_t> bgr(static_cast<size_t>(width * height * 3));
        // Bottom row blue, top row red; the last pixel of the top row green.
        for (int x = 0; x < width; ++x) {
            bgr[static_cast<size_t>(3 * x)] = 255;               // bottom row: blue
            bgr[static_cast<size_t>(3 * (width + x) + 2)] = 255; // top row: red
        }
        bgr[static_cast<size_t>(3 * (2 * width - 1) + 2)] = 0;
        bgr[static_cast<size_t>(3 * (2 * width - 1) + 1)] = 255;
        const std::string path = (folder / ("c" + std::to_string(width) + ".bmp")).string();
        ASSERT_TRUE(WriteBitmap24(path, bgr.data(), width, height));
        const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
        EXPECT_EQ(fs::file_size(path), 54 + rowBytes * height);
        // The header read apart with struct, and the picture with PIL (top row first there).
        const std::string script = "import struct,sys\n"
                                   "from PIL import Image\n"
                                   "b=open(sys.argv[1],'rb').read()\n"
                                   "print(*struct.unpack('<2sIHHIIiiHHIIiiII',b[:54]))\n"
                                   "im=Image.open(sys.argv[1]).convert('RGB')\n"
                                   "print(im.size[0],im.size[1],im.getpixel((0,0)),im.getpixel((im.size[0]-1,"
                                   "0)),im.getpixel((0,1)))\n";
        const std::string scriptPath = (folder / "read.py").string();
        std::ofstream(scriptPath) << script;
        const std::string out = Output("/usr/bin/python3 " + scriptPath + " " + path);
        const std::string expected = "b'BM' " + std::to_string(54 + rowBytes * height) + " 0 0 54 40 " +
                                     std::to_string(width) + " 2 1 24 0 0 0 0 0 0\n" + std::to_string(width) +
                                     " 2 (255, 0, 0) (0, 255, 0) (0, 0, 255)\n";
        EXPECT_EQ(out, expected);
    }
    EXPECT_FALSE(
        WriteBitmap24((folder / "missing" / "x.bmp").string(), std::vector<uint8_t>(12).data(), 4, 1));
    fs::remove_all(folder);
}

TEST(FlickerCurvesTest, TrendsTakeTheirValuesArgumentsAndExtremes)
{
    // Unit 1's dc, dmax and d(t) per update.
    const FrameList frames =
        Frames({{0.5, 1.0, 10}, {9.91e37, 2.0, -3}, {0.7, 3.0, 20}, {0.2, -1.0, 30}, {0.9, 0.5, 40}});
    struct Case {
        TrendKind kind;
        std::vector<std::pair<double, double>> points;
        double largest, smallest;
    } cases[] = {
        // dmax from argument 1.
        {TrendKind::Trend, {{1, 1.0}, {2, 2.0}, {3, 3.0}, {4, -1.0}, {5, 0.5}}, 3.0, 0.5},
        // dmax from argument 0, the first two points carry the third update's value.
        {TrendKind::Dmax, {{0, 3.0}, {1, 3.0}, {2, 3.0}, {3, -1.0}, {4, 0.5}}, 3.0, 0.5},
        // A negative d(t) is drawn but is not the smallest.
        {TrendKind::Dt, {{1, 10}, {2, -3}, {3, 20}, {4, 30}, {5, 40}}, 40, 10},
        // The undefined dc repeats the first update's value at argument 2 and is never the largest.
        {TrendKind::Dc, {{1, 0.5}, {2, 0.5}, {3, 0.7}, {4, 0.2}, {5, 0.9}}, 0.9, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        const TrendSeries s = TrendPoints(c.kind, frames, 1);
        ASSERT_EQ(s.points.size(), c.points.size());
        for (size_t k = 0; k < s.points.size(); ++k) {
            EXPECT_EQ(s.points[k].argument, c.points[k].first) << k;
            EXPECT_EQ(s.points[k].value, c.points[k].second) << k;
        }
        EXPECT_EQ(s.largest, c.largest);
        EXPECT_EQ(s.smallest, c.smallest);
    }
    // A dmax trend of two updates has no third to borrow from.
    const TrendSeries two = TrendPoints(TrendKind::Dmax, Frames({{0, 1.0, 0}, {0, 2.0, 0}}), 1);
    EXPECT_EQ(two.points[0].value, 1.0);
    // A DC trend that starts undefined shows 0 until a value comes; the extremes carry over when given.
    const TrendSeries dc = TrendPoints(TrendKind::Dc, Frames({{1e38, 0, 0}, {0.4, 0, 0}}), 1, 5.0, 0.1);
    EXPECT_EQ(dc.points[0].value, 0.0);
    EXPECT_EQ(dc.largest, 5.0);
    EXPECT_EQ(dc.smallest, 0.0);
    // A unit the frames do not carry reads 0.
    EXPECT_EQ(TrendPoints(TrendKind::Dt, frames, 4).points[2].value, 0.0);
}
