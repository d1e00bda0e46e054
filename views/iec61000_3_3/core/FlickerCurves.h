#pragma once

// The numbers behind the flicker test's curve views, without windows: where the CPF chart puts its points,
// grid lines and labels in a plot rectangle, how wide a captured row of the chart is, the 24-bit bitmap
// file a capture is written to, and the points of the four per-update trends (dmax, d(t), dc). The views
// draw what these functions compute, so that a test checks the numbers without a GL context.

#include "views/iec61000_3_3/core/FlickerDataStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glimmer33 {

// A plot rectangle in window pixels, origin at the bottom left (y grows upwards).
struct PlotRect {
    float left = 0, right = 0, bottom = 0, top = 0;
};

struct PlotPoint {
    float x = 0, y = 0;
};

// The CPF chart's x axis spans the decades 0.01 to 10000 (logarithmic), its y axis 0 to 100 %.
inline constexpr int kCpfDecades = 6;
inline constexpr int kCpfLabelHeight = 10;

// Each (level, percent) pair into the plot: x = (log10(level) + 2) / 6 of the width from the left edge,
// y = percent / 100 of the height from the bottom; a level of 0 (or below 0.01) lands on the left edge and
// a negative percentage on the bottom edge. Values beyond 10000 or 100 % are not cut.
std::vector<PlotPoint> CpfTransform(const std::vector<CpfPoint>& points, const PlotRect& plot);

// The five decade lines (x) and the ten percent lines (y, the 0 % line on the bottom edge).
std::vector<float> CpfDecadeLines(const PlotRect& plot);
std::vector<float> CpfPercentLines(const PlotRect& plot);

struct PlotLabel {
    std::string text;
    int x = 0, y = 0; // the text's baseline starts here
};
// The decade labels "0.01" ... "10000" ("10000" only when the plot is wider than 400 pixels) and the
// percent labels "0" ... "100".
std::vector<PlotLabel> CpfLabels(const PlotRect& plot);

// A captured chart's row: the window's width rounded up to a multiple of four pixels (401 → 404, 400 stays).
int CaptureRowWidth(int width);

// The title's place: the middle of the plot's width, 5 pixels above its top.
PlotLabel CpfTitle(const PlotRect& plot);

// A 24-bit bitmap file of bottom-up rows of blue-green-red bytes (width × 3 bytes a row, rows one after
// the other): a 14-byte file header and a 40-byte information header, then the pixels, 54 + width ×
// height × 3 bytes for a width that is a multiple of four (as a capture's is; other widths get each row
// padded to a multiple of four bytes). False when the file cannot be created or written whole.
bool WriteBitmap24(const std::string& path, const uint8_t* bgrRows, int width, int height);

// The per-update trends: 305 (dmax from argument 1), 306 (dmax from argument 0, its first two points take
// the third update's value), 307 (d(t)) and 308 (dc, an undefined value repeats the last defined one).
// The analyser's dc of an update it could not measure.
inline constexpr double kUndefinedDc = 999999999.0;

enum class TrendKind { Trend = 305, Dmax = 306, Dt = 307, Dc = 308 };

struct TrendPoint {
    double argument = 0, value = 0;
};

struct TrendSeries {
    std::vector<TrendPoint> points;
    double largest = 0;
    double smallest = 999999999.0;
};

// The trend of unit over the frames; largest and smallest start at the given values (the view resets them
// on a change of unit), negative values never become the smallest and undefined dc values never the
// largest.
TrendSeries TrendPoints(TrendKind kind, const FrameList& frames, int unit, double largest = 0,
                        double smallest = 999999999.0);

} // namespace glimmer33
