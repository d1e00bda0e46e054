#pragma once

// Trend graphs: a trend frame (CTrendGraphGL) paints background, dotted grid or centre cross, outline,
// the X start and span labels and the two legends (rendered into images once and blitted as textures);
// each curve (CTrendSingleGraphGL) owns a GraphDataMgr sized to the frame's X span and drawing width and
// draws its vertices as one line strip or as points. The frame's capacity (samples across the X span) is
// (X maximum - X minimum) / interval. Resizing a frame, or changing its capacity, empties its curves.
// A curve's cursors stand at X positions of the frame's span: it draws cursor A as a "+" and cursor B as
// an "x" on its line and reports the value there to the read-out. User-interface thread only.

#include "terminal/glgraph/GraphDataMgr.h"
#include "terminal/glgraph/GraphGL.h"

#include <mutex>

namespace glgraph {

class CTrendGraphGL;

class CTrendSingleGraphGL final : public CQwSubGraphGL {
public:
    CTrendSingleGraphGL();

    int Attach(CQwGraphGL* graph) override;
    void Reset() override;
    void SetRect(const QRect& rect) override;
    std::string GetValueText(bool upper) const override;
    void ApplyScale() override;
    bool IsTrend() const override { return true; }
    // The stored sample under the cursor; false when detached, not on a trend frame, for a cursor that is
    // not this curve's, or beyond the stored data.
    bool GetCursorValueA(double* value) override { return CursorSample(false, value); }
    bool GetCursorValueB(double* value) override { return CursorSample(true, value); }

    void SetCapacity(int capacity);
    void SetFixedScale(int fixed);
    void SetDrawMode(int mode) { m_drawMode = mode; }
    void SetLegendVisible(int visible) { m_legendVisible = visible; }
    int LegendVisible() const { return m_legendVisible; }
    void SetValid(int valid) { m_valid = valid; }
    int Append(const double* values, unsigned count) { return m_store.Append(values, count); }
    void DrawTrace() override;
    void DrawLegendText(DibSection& bitmap, const QRect& bounds, bool top) override;
    // The cursor marks over the curve (context current), reporting their values to the read-outs; a curve
    // without data or with an upside-down scale invalidates them instead.
    void DrawCursors();
    // Where a cursor stands in window pixels (origin lower left); false without a library or without that
    // cursor, or when its place cannot be found (the read-out's value is then invalid).
    bool CursorPoint(bool cursorB, double& x, double& y);
    // The y of the vertex under the cursor (-50, below the window, beyond the drawn data); false unless
    // attached to a trend frame with at least one cursor.
    bool CursorVertexY(bool cursorB, double& y) const;

    GraphDataMgr<double>& Store() { return m_store; }

private:
    bool CursorSample(bool cursorB, double* value) const;
    // The cursor's position as a count of steps of `steps` from the frame's X maximum; false when the
    // frame's span is empty or the position falls outside any count.
    bool StepsFromRight(double position, double steps, long long& count) const;

    GraphDataMgr<double> m_store;
    int m_fixedScale = 0;
    int m_drawMode = 0;
    int m_legendVisible = 1;
    int m_valid = 1;
    std::recursive_mutex m_lock;
};

class CTrendGraphGL final : public CQwGraphGL {
public:
    explicit CTrendGraphGL(QWidget* parent = nullptr) : CQwGraphGL(parent) {}

    void Redraw() override;
    void SetXMax(double x) override;
    void SetXMin(double x) override;
    void SetInterval(double interval);
    // Samples across the X span; negative when the span is.
    int Capacity() const;
    void UpdateCapacity();
    // A new curve, attached and sized; owned by the frame until removed.
    CTrendSingleGraphGL* AddTrend();
    bool IsTrend() const override { return true; }
    // Detaches every curve without deleting it (its creator keeps it).
    void RemoveAllTrends();
    void SetGridStyle(int style) { m_gridStyle = style; }
    int GridStyle() const { return m_gridStyle; }

protected:
    void paintGL() override;

private:
    void drawFrame();
    void drawGrid(int w, int h);
    void drawCross(int w, int h);
    void drawTimeLabels(int w, int h);
    void drawLegends(int h);

    int m_gridStyle = 0;
    DibSection m_topLegend;
    DibSection m_bottomLegend;
    double m_interval = 1.0;
};

// "%dday %.2d:%.2d:%.2d %s" with days, else "%.2d:%.2d:%.2d %s", of milliseconds and a unit: the frame's
// span label.
std::string SpanLabel(double milliseconds, const std::string& unit);

} // namespace glgraph
