#pragma once

// The flicker test's curve views: the CPF chart (309) drawn with OpenGL by COrvixChartControl and its one
// series CCPFPointCollection, the IFS chart (310) and the four per-update trends (305 dmax, 306 "DMAX视图",
// 307 "DT视图", 308 "DC视图") on the toolkit chart. Each draws one unit, chosen in its unit selector, and
// renders itself into a picture for the report (ExportTo).
//
// The GL chart: a QOpenGLWidget in the compatibility profile (fixed-function calls, stipple, line strips);
// its context set-up and its texts (drawn by QPainter into textures) are the terminal graphs' drawing
// library. Paints render at most once per 300 ms (a paint sooner shows the last picture); Render draws at
// once. CaptureImage draws the chart into the widget's frame buffer and reads it back as bottom-up rows of
// blue-green-red bytes, each row a multiple of four pixels wide (the columns beyond the window white).
// A QOpenGLWidget needs a real window system (under the offscreen platform it gets no context, and the
// CPF view then draws and captures nothing). User-interface thread only.

#include "views/iec61000_3_3/FlickerPanes.h"
#include "views/iec61000_3_3/core/FlickerCurves.h"

#include "terminal/glgraph/GlDrawLibrary.h"

#include <QOpenGLWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace compat::ui {
class CXTPChartControl;
}

namespace glimmer33 {

// A series the GL chart draws: its plot rectangle (copied in by the chart), its colour and the chart's
// drawing library (for texts and fonts).
class IOrvixGraphPointCollection {
public:
    virtual ~IOrvixGraphPointCollection() = default;
    virtual void Reserved(int, int) {}
    virtual void SetData(const CpfPoint*, int /*count*/, int /*components*/, int /*type*/) {}
    // Runs with the chart's context current.
    virtual void Draw() = 0;
    virtual void Reset() { context = nullptr; }
    virtual void OnResize(int /*cx*/, int /*cy*/) {}

    PlotRect rect;
    std::array<uint8_t, 4> colour{}; // red, green, blue (the fourth byte is not used)
    glgraph::GlDrawLibrary* context = nullptr;
};

// The whole CPF chart of one unit: frame, stippled grid, decade and percent labels, the title "CPF视图" and
// the curve (a line strip of up to 1024 points). The points stay the caller's.
class CCPFPointCollection : public IOrvixGraphPointCollection {
public:
    CCPFPointCollection();
    ~CCPFPointCollection() override;
    // points: 1024 pairs (a null pointer keeps the vertices as they are); the first count are drawn.
    void SetData(const CpfPoint* points, int count, int components, int type) override;
    void Draw() override;
    void Reset() override;
    void OnResize(int cx, int cy) override;

    int Count() const { return m_count; }
    const std::vector<PlotPoint>& Vertices() const { return m_vertices; }

private:
    void Transform();
    void BuildGrid();
    void DrawLabels();

    const CpfPoint* m_points = nullptr;
    int m_count = 0;
    unsigned m_gridList = 0;
    bool m_gridStale = false;
    std::vector<PlotPoint> m_vertices;
    bool m_stale = false;
};

class COrvixChartControl : public QOpenGLWidget {
public:
    explicit COrvixChartControl(QWidget* parent = nullptr);
    ~COrvixChartControl() override;

    // The series is the caller's; it gets the drawing library and the current plot rectangle.
    IOrvixGraphPointCollection* AddSeries(IOrvixGraphPointCollection* series);
    // Draws now (and shows it), whatever the throttle says.
    void Render();
    // The chart drawn into its frame buffer and read back: bottom-up rows of blue-green-red bytes, width
    // rounded up to a multiple of four. Null (width and height 0) while the chart has no context. The bytes
    // stay the control's until the next capture.
    const uint8_t* CaptureImage(int& width, int& height);

    PlotRect Plot() const { return m_plot; }
    // Renders done so far (paints that drew, and Render), and the paints.
    int RenderCount() const { return m_renders; }
    int PaintCount() const { return m_paints; }
    // The paint throttle's clock in milliseconds (a steady clock unless a test sets one).
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawScene();

    glgraph::GlDrawLibrary m_gl;
    std::vector<IOrvixGraphPointCollection*> m_series;
    PlotRect m_plot;
    uint32_t m_lastRender = 0;
    bool m_renderedOnce = false;
    bool m_sizeChanged = true;
    int m_renders = 0;
    int m_paints = 0;
    std::function<uint32_t()> m_clock;
    std::vector<uint8_t> m_capture;
    QSize m_bufferSize;
};

// The unit selector of the curve views: "单元%d" for every measured unit, in unit order.
class CurveViewBase : public CResultView {
public:
    CurveViewBase(int id, QWidget* parent, const char* dialogId, int comboId, int labelId);
    QComboBox* Units() const { return m_units; }
    int SelectedUnit() const { return m_unit; }

protected:
    // Rebuilds the selector from 7 unit bytes; measured is the test a byte passes.
    void TakeUnits(const std::array<uint8_t, kMaxUnits>& flags, bool anyNonZero);
    // Entry k → the k-th measured unit.
    int UnitOfEntry(int k) const;
    virtual void OnUnitChosen() {}
    // Moves the view to (x, y, w, h) for an export and back; returns the place to restore.
    QRect PlaceForExport(int x, int y, int w, int h);

    QLabel* m_unitLabel;
    QComboBox* m_units;
    std::array<uint8_t, kMaxUnits> m_flags{};
    bool m_anyNonZero = false;
    int m_unit = 0;
};

// 309: the CPF curve of the selected unit.
class CCPFView : public CurveViewBase {
public:
    explicit CCPFView(QWidget* parent);
    ~CCPFView() override;
    void UpdateData(int viewId, int code, const void* data) override;
    int ExportTo(report::IReport* report, int unit, const std::string& folder) override;
    COrvixChartControl* Chart() const { return m_chart; }
    CCPFPointCollection* Series() const { return m_series.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void OnUnitChosen() override;

private:
    void TakePoints();

    COrvixChartControl* m_chart;
    std::unique_ptr<CCPFPointCollection> m_series;
    const FlickerDataStore* m_store = nullptr;
    std::vector<CpfPoint> m_points; // the selected unit's 1024 pairs, kept for the series
};

// The toolkit chart views: one line series without markers or labels, value axis "%" and argument axis
// "帧数", scrolling and zooming.
class CurveChartView : public CurveViewBase {
public:
    CurveChartView(int id, QWidget* parent, const char* dialogId, int comboId, int labelId,
                   const QString& title);
    compat::ui::CXTPChartControl* Chart() const { return m_chart; }
    virtual void RefreshSeries() = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The export's steps around the picture: scrolling off and the whole argument range in view, then
    // back to 20 frames in view with scrolling on.
    int ExportPicture(report::IReport* report, const std::string& folder, QRect place, QSize picture);

    compat::ui::CXTPChartControl* m_chart;
};

// 310: the IFS samples of the selected unit.
class CCXTPIFSView : public CurveChartView {
public:
    explicit CCXTPIFSView(QWidget* parent);
    void UpdateData(int viewId, int code, const void* data) override;
    int ExportTo(report::IReport* report, int unit, const std::string& folder) override;
    void RefreshSeries() override;

protected:
    void OnUnitChosen() override;

private:
    const FlickerDataStore* m_store = nullptr;
};

// 305-308: one value per update of the selected unit, with its largest and smallest value.
class CResultTrend : public CurveChartView {
public:
    CResultTrend(TrendKind kind, QWidget* parent);
    void UpdateData(int viewId, int code, const void* data) override;
    void SetData(const FrameList& frames) override;
    int ExportTo(report::IReport* report, int unit, const std::string& folder) override;
    void RefreshSeries() override;
    TrendKind Kind() const { return m_kind; }
    double Largest() const { return m_largest; }
    double Smallest() const { return m_smallest; }
    QString LargestText() const;
    QString SmallestText() const;

protected:
    void OnUnitChosen() override;

private:
    void ShowExtremes();

    const TrendKind m_kind;
    QLabel* m_max;
    QLabel* m_min;
    double m_largest = 0;
    double m_smallest = 999999999.0;
    bool m_haveFrames = false;
};

} // namespace glimmer33
