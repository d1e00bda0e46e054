#pragma once

// The wave graph of the terminal displays on the graph frame: a frame (CWaveGraphGL) with a visible X
// range whose labels stand along its top edge, and its traces (CWaveSingleGraphGL), each a run of samples
// drawn as a line or as one bar per sample. The histogram display draws a trace per graph, one bar per
// harmonic order.
//
// A line trace is reduced before it is drawn: the samples of the visible range go into one minimum and
// maximum per pixel column, so that the drawing follows the columns, never the samples; the reduction is
// kept until the samples, the plot width or the visible range change, so a repaint does not go through the
// samples again. Over no more samples than columns the line joins the samples; over more, each pixel column
// between the frame's left and right edges is a stroke over the pixel rows its samples cover, joined to the
// column before it (a trace may draw the strokes wider than a pixel, each over its neighbours' rows too, and
// then keeps them clear of the frame). A sample that is no number stands at the bottom of the range (a column
// whose first sample is none, at the bottom). Bars are drawn one per sample, or one per column when there are
// more visible samples than columns. A logarithmic trace maps its values over four decades below its upper
// range value, from the top over 10000 (the bottom that the FFT settings give a logarithmic trace and that a
// logarithmic range without a bottom of its own takes) to the top.
//
// A trace is the cursor source of its read-outs (CLogCursorWnd): each cursor stands at the sample of its
// place and is marked there, "+" for A and "x" for B; while the trace draws it reports that sample to the
// read-out, a logarithmic trace as the height of the mark on its linear axis, which the read-out turns
// back into the value. User-interface thread.

#include "terminal/LogCursorWnd.h"
#include "terminal/glgraph/GraphGL.h"

#include <cstddef>
#include <string>
#include <vector>

namespace glgraph {

// One pixel column of a reduced run: the smallest and the largest sample that fall in it.
struct ColumnExtent {
    double low = 0;
    double high = 0;
    bool filled = false;
};

// Samples [0, count) spread evenly over `columns` columns (sample k in column k * columns / count): each
// column's extent. Empty for no samples or no columns.
std::vector<ColumnExtent> ReduceColumns(const double* samples, std::size_t count, int columns);

// What strokes 2 x half + 1 pixels wide, centred on the columns, cover: the extents of the pixel columns
// -half .. n - 1 + half (entry j is column j - half), each the smallest low and the largest high of the
// columns within half of it, a value that is no number counting as the lowest of all (it stands at the
// bottom of the range); a pixel column is filled when any of them is. Half 0 gives the columns as they are.
std::vector<ColumnExtent> WidenColumns(const std::vector<ColumnExtent>& columns, int half);

// The pixel rows [low, high] that one column of a dense line lights, when filled.
struct RowSpan {
    int low = 0;
    int high = 0;
    bool filled = false;
};

// Pixel columns [left, right) by rows [bottom, top).
struct PixelRect {
    int left;
    int right;
    int bottom;
    int top;
};

// Rectangles that together cover every row of every filled column (column c spans [c, c + 1)) exactly
// once and nothing else, as wide as a left-to-right pass finds them: at most one a column on either side
// of a row its run of columns shares.
void CoverSpans(const std::vector<RowSpan>& spans, std::vector<PixelRect>& out);

class CWaveGraphGL;

class CWaveSingleGraphGL final : public CQwSubGraphGL, public IQwCursorScale {
public:
    // A line joins the columns; points mark each column's extent without joining them.
    enum DrawMode : int { kLine = 0, kPoints = 1, kBars = 2 };
    static constexpr double kLogDecades = 4.0;

    // Copies count samples (the first sits at X = offset); count 0 empties the trace.
    void SetSamples(std::size_t count, const double* values, double offset);
    // The same from single-precision values, each widened as it is copied (one pass over them).
    void SetFloatSamples(std::size_t count, const float* values, double offset);
    std::size_t SampleCount() const { return m_samples.size(); }
    const std::vector<double>& Samples() const { return m_samples; }
    double Offset() const { return m_offset; }
    void SetYRange(double top, double bottom) { SetRange(top, bottom); }
    void SetDrawMode(int mode) { m_mode = mode; }
    int DrawMode() const { return m_mode; }
    // 1 when it changed.
    int SetLogarithmic(bool on);
    bool Logarithmic() const { return m_log; }
    void SetSecondColour(COLORREF colour) { m_second = colour; }
    COLORREF SecondColour() const { return m_second; }
    // Over more samples than pixel columns, each column's stroke (or bar) is drawn this many pixels wide
    // (odd; an even width is taken one wider), centred on its column, so that a lone line of a spectrum
    // is seen at a glance. A width above 1 also keeps the columns off the frame: kDenseClearance pixels
    // stand empty between the frame's edges and the first and last strokes. 1 unless set.
    static constexpr int kDenseClearance = 3;
    void SetStrokeWidth(int pixels);
    int StrokeWidth() const { return m_strokeWidth; }
    // The pixel columns a dense run is reduced into in a plot of that width, and how far right of the
    // plot's left edge the first of them stands: the width - 1 columns between the frame's edges, less
    // the room the strokes keep from the frame.
    int DenseColumns(int plotWidth) const;
    int DenseInset() const;

    // The window Y (origin bottom) of a value in a plot of that height; values beyond the range are cut.
    double MapY(double value, double bottom, double height) const;
    // What the last drawing copied into the vertex list: two points per filled column of a line over no
    // more samples than columns, four per rectangle of a denser line's strokes, four per bar.
    std::size_t LastVertexCount() const { return m_lastVertices; }

    // How often the samples were reduced into columns: once per new run of samples and plot width or
    // visible range, never per repaint.
    std::size_t ReductionCount() const { return m_reductions; }

    // Read-outs place their cursors in units of their own (hertz over spectral lines): one X place is
    // that many of them. 1 unless set.
    void SetCursorUnitsPerPlace(double units) { m_cursorUnits = units > 0 ? units : 1; }
    // The sample at a cursor's place; false without a linked read-out or a sample there.
    bool GetCursorValueA(double* value) override { return cursorSample(false, value); }
    bool GetCursorValueB(double* value) override { return cursorSample(true, value); }
    bool LogarithmicScale(double& top, double& bottom) const override;
    // What the trace tells a cursor's read-out while it draws: the sample at the cursor's place, or on a
    // logarithmic trace the height of the sample on the linear axis of LogarithmicScale; false when the
    // cursor has no sample (or no read-out).
    bool CursorReport(bool cursorB, double* value) const;
    // Where the marks of the last drawing stood (window coordinates, origin at the bottom); false for a
    // cursor that was not drawn.
    bool CursorMark(bool cursorB, double& x, double& y) const;

    void DrawTrace() override;
    void Reset() override
    {
        m_samples.clear();
        m_reducedValid = false;
    }

private:
    bool cursorSample(bool cursorB, double* value) const;
    // Reports the value under each linked cursor to its read-out (or that there is none) and marks it.
    void drawCursors(const QRect& plot, double xMin, double xMax);
    // The visible samples [first, first + count), or false when none is visible.
    bool visibleRun(double xMin, double xMax, std::size_t& first, std::size_t& count) const;
    // The column extents of a visible run, reduced again only when the samples or the run changed.
    const std::vector<ColumnExtent>& reduced(std::size_t first, std::size_t count, int columns);
    // Draws the vertex list as quads in the trace colour.
    void drawQuads();
    void drawBars(const QRect& plot, double xMin, double xMax);
    void drawLine(const QRect& plot, double xMin, double xMax);
    // The column extents of a dense run as its strokes draw them: reduced, then widened to the stroke
    // (half a stroke more on either side of the run's columns).
    const std::vector<ColumnExtent>& denseExtents(std::size_t first, std::size_t count, int columns);
    // A line over more samples than columns: each column's rows as a stroke of its own.
    void drawSpans(const QRect& plot, const std::vector<ColumnExtent>& extents);

    std::vector<double> m_samples;
    double m_offset = 0;
    int m_mode = kLine;
    bool m_log = false;
    COLORREF m_second = 0xE6E6E6;
    std::size_t m_lastVertices = 0;
    std::vector<float> m_vertices;
    std::vector<RowSpan> m_spans;
    std::vector<PixelRect> m_rects;
    std::vector<ColumnExtent> m_reduced;
    std::vector<ColumnExtent> m_widened;
    int m_strokeWidth = 1;
    bool m_reducedValid = false;
    std::size_t m_reducedFirst = 0, m_reducedCount = 0;
    int m_reducedColumns = 0;
    std::size_t m_reductions = 0;
    double m_cursorUnits = 1;
    bool m_markDrawn[2] = {false, false};
    double m_markX[2] = {0, 0}, m_markY[2] = {0, 0};
};

// The order or line range along the top stands at the right end of the name line, unless it would come
// closer than kRangeLabelGap pixels to the name and scale before it (narrow graphs of a split display):
// it then goes one line down, inside the plot's top right corner. right is the plot's right edge and
// labelsEnd where the name line's texts end.
inline constexpr int kRangeLabelGap = 16;
struct RangeLabelPlace {
    int x;
    bool onNameLine;
};
RangeLabelPlace PlaceRangeLabel(int right, int labelsEnd, int rangeWidth);

class CWaveGraphGL final : public CQwGraphGL {
public:
    explicit CWaveGraphGL(QWidget* parent = nullptr);

    // The visible X range (upper, lower), as the histogram gives it: (end order, start order).
    void SetVisibleRange(double upper, double lower);
    // The X labels along the top as one range text ("5 - 50").
    void SetTopRangeLabels(bool on) { m_topLabels = on; }
    CWaveSingleGraphGL* Trace() { return m_trace; }
    // A spectrum graph draws every trace placed in it over the same frame: wave 0 is Trace(), the others
    // follow it in the order they were added, each named on a legend line of its own.
    std::size_t WaveCount() const { return 1 + m_waves.size(); }
    CWaveSingleGraphGL* Wave(std::size_t i)
    {
        return i == 0 ? m_trace : i <= m_waves.size() ? m_waves[i - 1] : nullptr;
    }
    // Keeps n waves (at least the first): waves beyond n are removed, new ones appended empty.
    void SetWaveCount(std::size_t n);
    // Empties the trace's data (the layer drawn over the frame).
    void ClearTraceLayer();
    void Refresh() { update(); }

    // The plot rectangle in window coordinates with the origin at the bottom (what paintGL draws in).
    QRect GlPlot() const;

protected:
    void paintGL() override;

private:
    void drawFrame(int w, int h);
    void drawLabels(int w, int h);

    CWaveSingleGraphGL* m_trace = nullptr;    // listed in the frame, which deletes it
    std::vector<CWaveSingleGraphGL*> m_waves; // the further waves, listed in the frame as well
    bool m_topLabels = true;
};

} // namespace glgraph
