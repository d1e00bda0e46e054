#pragma once

// The OpenGL graph frame of the terminal displays and its curves. A frame (CQwGraphGL) is a child window
// that owns a GlDrawLibrary, a list of sub-graphs (one per curve, in legend order), a grid description, an
// X range with its unit, and two legends: the top one lists every curve's name with its upper scale value,
// the bottom one the name with the lower scale value, in columns of at most `legend rows` entries that
// share their left edges. A sub-graph (CQwSubGraphGL) is a plain object, not a window: name, unit, colour,
// scale range, its legend rectangles (window coordinates, origin top left) and, as a cursor source, the
// read-outs of its two cursors (QwCursor.h). Painting, the time axis and the data of trend curves are the
// trend classes' (TrendGraphGL.h).
//
// Ownership: the frame deletes the sub-graphs still listed when it is destroyed; owners that keep their
// sub-graphs beyond the frame remove them first. User-interface thread only.

#include "compat/wintypes.h"
#include "terminal/QwCursor.h"
#include "terminal/glgraph/GlDrawLibrary.h"

#include <QOpenGLWidget>
#include <QRect>

#include <string>
#include <vector>

namespace glgraph {

class CQwGraphGL;

class CQwSubGraphGL : public CQwCursorLinks {
public:
    CQwSubGraphGL() = default;
    ~CQwSubGraphGL() override = default;
    CQwSubGraphGL(const CQwSubGraphGL&) = delete;
    CQwSubGraphGL& operator=(const CQwSubGraphGL&) = delete;

    // A null name is empty; an unchanged non-empty name changes nothing. Otherwise the name is measured
    // and the frame lays its legends out again. 1 when changed.
    int SetName(const char* name);
    const std::string& GetName() const { return m_name; }
    int SetUnit(const char* unit);
    const std::string& GetUnit() const { return m_unit; }
    // Magnitudes below 0.0009 become 0; an unchanged range changes nothing.
    void SetRange(double upper, double lower);
    void SetColour(COLORREF colour) { m_colour = colour; }
    COLORREF GetColour() const { return m_colour; }
    void SetPrefixMode(int mode) { m_prefixMode = mode; }
    int GetPrefixMode() const { return m_prefixMode; }
    void SetTag(int tag) { m_tag = tag; }
    int GetTag() const { return m_tag; }
    // Attached to graph (null detaches): takes its drawing library and has the frame lay this curve out.
    virtual int Attach(CQwGraphGL* graph);
    CQwGraphGL* GetGraph() const { return m_graph; }
    bool IsAttached() const { return m_graph != nullptr; }
    virtual void Reset() {}
    virtual void SetRect(const QRect& rect) { m_rect = rect; }
    // The value text of the upper (true) or lower scale value, followed by the unit.
    virtual std::string GetValueText(bool upper) const;
    void MeasureName();
    void MeasureValues();
    virtual void ApplyScale() {}
    // The trend's drawing of its curve and its legend entries (nothing in the base).
    virtual void DrawTrace() {}
    virtual void DrawLegendText(DibSection&, const QRect&, bool) {}
    virtual bool IsTrend() const { return false; }

    QRect& TopName() { return m_topName; }
    QRect& BottomName() { return m_bottomName; }
    QRect& TopValue() { return m_topValue; }
    QRect& BottomValue() { return m_bottomValue; }
    double Upper() const { return m_upper; }
    double Lower() const { return m_lower; }

protected:
    GlDrawLibrary* Library() const { return m_library; }
    void relayout();

    CQwGraphGL* m_graph = nullptr;
    GlDrawLibrary* m_library = nullptr;
    QRect m_rect;
    QRect m_topName, m_bottomName, m_topValue, m_bottomValue;
    COLORREF m_colour = 0;
    std::string m_name;
    std::string m_unit;
    double m_upper = 0.001;
    double m_lower = -0.001;
    int m_prefixMode = 0;
    int m_tag = 0;
};

class CQwGraphGL : public QOpenGLWidget {
public:
    explicit CQwGraphGL(QWidget* parent = nullptr);
    ~CQwGraphGL() override;

    virtual void Redraw() { update(); }
    // A trend frame (TrendGraphGL.h) maps its X span onto its curves' stored samples.
    virtual bool IsTrend() const { return false; }
    // Reset of every curve, then a repaint.
    void ResetAll();
    void Invalidate() { update(); }
    void SetLegendDirty(int dirty) { m_legendDirty = dirty; }
    int LegendDirty() const { return m_legendDirty; }
    void ShowGrid(int on) { m_gridShown = on; }
    void SetBackColour(COLORREF colour) { m_background = colour; }
    void SetGridColour(COLORREF colour) { m_gridColour = colour; }
    virtual void SetXMax(double x) { m_xMax = x; }
    virtual void SetXMin(double x) { m_xMin = x; }
    void SetXUnit(const std::string& unit) { m_xUnit = unit; }
    double GetXMax() const { return m_xMax; }
    double GetXMin() const { return m_xMin; }
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }
    const std::string& GetXUnit() const { return m_xUnit; }
    void SetLegendRows(unsigned rows) { m_legendRows = rows; }
    unsigned GetLegendRows() const { return m_legendRows; }
    unsigned RowsPerColumn() const { return m_rowsPerColumn; }
    void SetLeftMargin(int margin) { m_left = margin; }
    int GetLeftMargin() const { return m_left; }
    unsigned GetSubGraphCount() const { return static_cast<unsigned>(m_subGraphs.size()); }
    int IndexOf(const CQwSubGraphGL* subGraph) const;
    CQwSubGraphGL* GetSubGraph(unsigned i) const { return i < m_subGraphs.size() ? m_subGraphs[i] : nullptr; }
    // 0 when already listed; otherwise appends it, attaches it and gives it the plot rectangle.
    int AddSubGraph(CQwSubGraphGL* subGraph);
    // Detaches and unlists (never deletes) the sub-graph; 0 when out of range.
    int RemoveSubGraphAt(unsigned i);
    int RemoveSubGraph(CQwSubGraphGL* subGraph);

    void ShowTimeLabels(bool on);
    bool TimeLabelsShown() const { return m_timeLabels; }
    void BeginUpdate() { m_updating = 1; }
    void EndUpdate() { m_updating = 0; }
    void LayoutTopLegend(CQwSubGraphGL* subGraph);
    void LayoutBottomLegend(CQwSubGraphGL* subGraph);
    void Relayout();
    int MaxNameWidth(unsigned i) const;
    int MaxTopValueWidth(unsigned i) const;
    int MaxBottomValueWidth(unsigned i) const;
    QRect GetLegendBounds(bool top) const;
    // Legend rows a column holds at a client height: ((height - 50) / text height) / 2, at most the
    // legend rows and at least 1 (also when the font measures no height).
    unsigned ComputeRowsPerColumn(int height) const;

    GlDrawLibrary& Library() { return m_gl; }
    const QRect& PlotRect() const { return m_plot; }

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    // The size handling (legend rows, the curves' rectangles, the layout) runs when the window is placed,
    // not at its next paint, so that curves filled in between keep their data.
    void resizeEvent(QResizeEvent* event) override;
    // Deletes the listed sub-graphs and releases the library, with the context current.
    void destroyGL();

    std::vector<CQwSubGraphGL*> m_subGraphs;
    int m_gridShown = 1;
    bool m_timeLabels = false;
    int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
    unsigned m_legendRows = 10;
    unsigned m_rowsPerColumn = 10;
    double m_xMax = 0;
    double m_xMin = 0;
    std::string m_xUnit;
    int m_columns = 10;
    int m_rows = 8;
    COLORREF m_background = 0;
    COLORREF m_gridColour = 0x646464;
    COLORREF m_textColour = 0xFFFFFF;
    GlDrawLibrary m_gl;
    QRect m_plot;
    int m_legendDirty = 1;
    int m_updating = 0;

private:
    template <class Rect> int maxWidthInColumn(unsigned i, Rect rect) const;
    bool m_destroyed = false;
    QSize m_handledSize;
};

} // namespace glgraph
