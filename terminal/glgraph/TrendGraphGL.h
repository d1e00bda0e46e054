#pragma once

// Trend graphs: a trend frame (CTrendGraphGL) paints background, dotted grid or centre cross, outline,
// the X start and span labels and the two legends (rendered into images once and blitted as textures);
// each curve (CTrendSingleGraphGL) owns a GraphDataMgr sized to the frame's X span and drawing width and
// draws its vertices as one line strip or as points. The frame's capacity (samples across the X span) is
// (X maximum - X minimum) / interval. Resizing a frame, or changing its capacity, empties its curves.
// User-interface thread only.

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

    void SetCapacity(int capacity);
    void SetFixedScale(int fixed);
    void SetDrawMode(int mode) { m_drawMode = mode; }
    void SetLegendVisible(int visible) { m_legendVisible = visible; }
    int LegendVisible() const { return m_legendVisible; }
    void SetValid(int valid) { m_valid = valid; }
    int Append(const double* values, unsigned count) { return m_store.Append(values, count); }
    void DrawTrace() override;
    void DrawLegendText(DibSection& bitmap, const QRect& bounds, bool top) override;

    GraphDataMgr<double>& Store() { return m_store; }

private:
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
