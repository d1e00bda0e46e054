#include "views/iec61000_3_3/core/FlickerCurves.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace glimmer33 {

namespace {

int Width(const PlotRect& p)
{
    return static_cast<int>(p.right - p.left);
}

int Height(const PlotRect& p)
{
    return static_cast<int>(p.top - p.bottom);
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::vector<PlotPoint> CpfTransform(const std::vector<CpfPoint>& points, const PlotRect& plot)
{
    const double lg0 = -2.0, span = kCpfDecades;
    const double W = Width(plot), H = Height(plot);
    std::vector<PlotPoint> out;
    out.reserve(points.size());
    for (const CpfPoint& p : points) {
        // The logarithm in single precision, as the levels are; the rest in double.
        auto vx = static_cast<float>((static_cast<double>(std::log10(p.level)) - lg0) / span * W + plot.left);
        // A level of 0 gives minus infinity and a negative one no number: both stand on the left edge.
        if (!(vx >= plot.left))
            vx = plot.left;
        auto vy = static_cast<float>(p.probability / 100.0 * H + plot.bottom);
        if (!(vy >= plot.bottom))
            vy = plot.bottom;
        out.push_back({vx, vy});
    }
    return out;
}

std::vector<float> CpfDecadeLines(const PlotRect& plot)
{
    std::vector<float> x;
    for (int k = 1; k < kCpfDecades; ++k)
        x.push_back(plot.left + static_cast<float>((k * Width(plot)) / kCpfDecades));
    return x;
}

std::vector<float> CpfPercentLines(const PlotRect& plot)
{
    std::vector<float> y;
    for (int j = 0; j < 10; ++j)
        y.push_back(plot.bottom + static_cast<float>((j * (Height(plot) + 1)) / 10));
    return y;
}

std::vector<PlotLabel> CpfLabels(const PlotRect& plot)
{
    const int W = Width(plot), H = Height(plot);
    std::vector<PlotLabel> labels;
    char text[32];
    for (int i = 0; i <= kCpfDecades; ++i) {
        if (i == 0)
            std::snprintf(text, sizeof text, "%.2f", 0.01);
        else if (i == 1)
            std::snprintf(text, sizeof text, "%.1f", 0.1);
        else
            std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(std::pow(10.0, i - 2))));
        if (i < kCpfDecades) {
            const int x = static_cast<int>(static_cast<float>((i * W) / kCpfDecades) + plot.left -
                                           static_cast<float>(((i - 1) * kCpfLabelHeight) / 2));
            labels.push_back({text, x, 3});
        } else if (plot.right - plot.left > 400) {
            // The last decade's label fits only beside a plot wider than 400 pixels.
            labels.push_back({text, W - (5 * kCpfLabelHeight) / 2, 3});
        }
    }
    for (int value = 0; value <= 100; value += 10) {
        const int j = value / 10;
        labels.push_back({std::to_string(value), 0,
                          static_cast<int>(static_cast<float>((j * (H + 1)) / 10) + plot.bottom)});
    }
    return labels;
}

PlotLabel CpfTitle(const PlotRect& plot)
{
    return {"CPF视图", Width(plot) / 2, static_cast<int>(plot.top) + 5};
}

int CaptureRowWidth(int width)
{
    return width % 4 == 0 ? width : width - width % 4 + 4;
}

bool WriteBitmap24(const std::string& path, const uint8_t* bgrRows, int width, int height)
{
    if (!bgrRows || width <= 0 || height <= 0)
        return false;
    // A bitmap's rows are whole multiples of four bytes. A capture's rows always are (its width is a
    // multiple of four pixels); other widths get their rows padded, as a reader expects.
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    const size_t paddedRow = (rowBytes + 3) / 4 * 4;
    const auto pixelBytes = static_cast<uint32_t>(paddedRow * static_cast<size_t>(height));
    std::vector<uint8_t> head;
    head.reserve(54);
    // The file header.
    head.push_back('B');
    head.push_back('M');
    Put32(head, pixelBytes + 54); // file size
    Put16(head, 0);               // reserved
    Put16(head, 0);
    Put32(head, 54); // pixel offset
    // The information header: a positive height, so the rows run bottom-up as the capture holds them.
    Put32(head, 40);
    Put32(head, static_cast<uint32_t>(width));
    Put32(head, static_cast<uint32_t>(height));
    Put16(head, 1);  // planes
    Put16(head, 24); // bits per pixel
    Put32(head, 0);  // no compression
    Put32(head, 0);  // image size (may be 0 without compression)
    Put32(head, 0);  // horizontal resolution
    Put32(head, 0);  // vertical resolution
    Put32(head, 0);  // colours used
    Put32(head, 0);  // important colours
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    if (paddedRow == rowBytes) {
        out.write(reinterpret_cast<const char*>(bgrRows), static_cast<std::streamsize>(pixelBytes));
    } else {
        const char pad[3] = {0, 0, 0};
        for (int r = 0; r < height; ++r) {
            out.write(reinterpret_cast<const char*>(bgrRows) + static_cast<size_t>(r) * rowBytes,
                      static_cast<std::streamsize>(rowBytes));
            out.write(pad, static_cast<std::streamsize>(paddedRow - rowBytes));
        }
    }
    out.close();
    return static_cast<bool>(out);
}

TrendSeries TrendPoints(TrendKind kind, const FrameList& frames, int unit, double largest, double smallest)
{
    TrendSeries s;
    s.largest = largest;
    s.smallest = smallest;
    const auto valueOf = [&](size_t k) -> double {
        const FrameValues* f = frames[k].get();
        if (!f || unit < 0 || static_cast<size_t>(unit) >= f->size())
            return 0;
        const FlickerUnitValues& v = (*f)[static_cast<size_t>(unit)];
        return kind == TrendKind::Dt ? v.dt : kind == TrendKind::Dc ? v.dc : v.dmax;
    };
    double lastDefinedDc = 0;
    for (size_t k = 0; k < frames.size(); ++k) {
        double v = valueOf(k);
        double argument = static_cast<double>(k) + 1;
        bool mayBeLargest = true;
        if (kind == TrendKind::Dmax) {
            argument = static_cast<double>(k);
            // The first two updates of a dmax test carry no switching yet: they show the third's value.
            if (k < 2 && frames.size() > 2)
                v = valueOf(2);
        } else if (kind == TrendKind::Dc) {
            if (v >= kUndefinedDc) {
                v = lastDefinedDc;
                mayBeLargest = false;
            } else {
                lastDefinedDc = v;
            }
        }
        if (mayBeLargest && v > s.largest)
            s.largest = v;
        if (v < s.smallest && v >= 0)
            s.smallest = v;
        s.points.push_back({argument, v});
    }
    return s;
}

} // namespace glimmer33
