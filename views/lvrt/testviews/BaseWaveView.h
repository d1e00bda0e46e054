#pragma once

// The wave pane of a ride-through test view, the part that does not depend on the test kind: one chart
// of up to ten rows whose traces follow the view's curve list. Point curves hand their whole store to
// their trace; the sampled curves (kinds 5, 6, 7) load only what the visible range needs from the view's
// sample provider, at most 4000 points (min/max pairs per bucket when the range holds more samples), and
// show their 10 ms envelope instead when the range is wider than 4 s. The pane keeps the two interval
// lines (the chart's cursors), moves them onto the result's time marks in the adjust modes and reads
// them back, and renders the chart into picture files for the report.
//
// Threads: user-interface thread. Lock() is held by ReloadAllCurves and RefreshVisibleCurves; the test
// flow holds it while its worker fills the curves and stores.

#include "views/lvrt/analysis/LvrtRecords.h"
#include "views/kit/testview/WaveCurve.h"

#include "chart/ILabelManager.h"
#include "chart/IViewport.h"

#include <QWidget>

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace lvrt {

// The test view's raw samples of a sampled curve (the cache file). Called on the user-interface thread
// under the pane's lock.
class IGetWaveData {
public:
    virtual bool GetSample(const WaveShowItem& curve, uint32_t index, double* value) = 0;
    // Smallest and largest of samples first..last.
    virtual bool GetMinMax(const WaveShowItem& curve, uint32_t first, uint32_t last, double* minimum,
                           double* maximum) = 0;

protected:
    ~IGetWaveData() = default;
};

inline constexpr int kPointBudget = 4000;
// Seconds of visible range above which the sampled voltage and current curves show their envelope.
inline constexpr double kEnvelopeSpan = 4.0;

// Fills the curve's full store with what a range of xMin..xMax draws (the range widened by half its width
// on both sides): every sample, or min/max pairs per bucket beyond budget/2 samples. Returns the points
// written, which also become the curve's pointCount.
int LoadWindow(WaveShowItem& curve, double xMin, double xMax, IGetWaveData* provider,
               int budget = kPointBudget);

struct CurveBinding {
    int curveId = 0;
    chart::IWaveRow* row = nullptr;
    int traceId = -1;
    int shown = 0;
    // The store the trace draws now (the curve's full or envelope store), for fitting the row.
    chart::WaveDataPtr data;
};

class BaseWaveView;

// The texts of one row's channel labels (the cursor a user pins on a row, listing every trace's value
// there): each trace's line becomes its curve's name and value from the pane (GetCurveLabel). Other labels
// keep the chart's own texts.
class CRowLabelEventListener final : public chart::ILabelEventListener {
public:
    void Bind(BaseWaveView* owner, int row)
    {
        m_owner = owner;
        m_row = row;
    }
    void EditValues(int, int, double*, int, int) override {}
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;
    void OnLabelAdded(int, int) override {}
    int OnLabelRemoving(int, int) override { return 1; }

private:
    int m_row = -1;
    BaseWaveView* m_owner = nullptr;
};

class BaseWaveView : public QWidget, public chart::IChartEventSink {
public:
    static constexpr int kMaxRows = 10;

    explicit BaseWaveView(QWidget* parent = nullptr);
    ~BaseWaveView() override;

    // Adds one trace per curve the pane draws and records its binding (the concrete panes).
    virtual void BindCurves(std::vector<WaveShowItem>* curves) = 0;
    // The pane's own window when it has one for the flow to size; none in the base.
    virtual QWidget* GetPaneWindow() { return nullptr; }

    void SetProvider(IGetWaveData* provider) { m_provider = provider; }
    std::mutex& Lock() { return m_lock; }

    void ReloadAllCurves();
    void RefreshVisibleCurves();
    void SetCurveShown(int curveId, bool shown);
    void SetCurveColor(int curveId, COLORREF colour);
    void SetLineMode(int mode);
    void SetGridVisible(bool visible);
    void ShowIntervalLines(bool visible);
    void CentreIntervalLines();
    // 0 none, 1 voltage drop, 2 reactive-current response, 3 reactive-current injection, 4 power recovery.
    void SetAdjustMode(int mode);
    bool ReadAdjustedTimes(int mode);
    void SetResult(const RideThroughResult& result) { m_result = result; }
    const RideThroughResult& Result() const { return m_result; }
    // Renders the chart over from..to with the cursors at a and b into path (format by extension).
    bool SaveChartPicture(const std::wstring& path, double cursorA, double cursorB, double from, double to);
    // The snapshot tool over the chart: the user cuts a rectangle of it into a bitmap file. Returns when the
    // tool has ended; 0 when there is no chart.
    int CaptureScreen();
    int ScreenshotTaken() const { return m_screenshotTaken; }
    // The text a row's label shows for a trace at x.
    std::wstring GetCurveLabel(int row, int traceId, double x);

    chart::IChartform* Chart() const { return m_chart; }
    chart::IWaveRow* Row(int index) const;
    int RowCount() const { return m_rowCount; }
    const std::vector<CurveBinding>& Bindings() const { return m_bindings; }
    const CurveBinding* FindBinding(int curveId) const;
    // The listener row `index`'s labels ask for their texts.
    chart::ILabelEventListener* LabelListener(int index);
    int AutoFitY() const { return m_autoFitY; }
    int GridVisible() const { return m_gridVisible; }
    int LineMode() const { return m_lineMode; }
    int IntervalLinesVisible() const { return m_intervalLinesVisible; }
    void CursorPositions(double* a, double* b) const;
    void SetAutoFitY(int on) { m_autoFitY = on; }

    // IChartEventSink
    void OnLeftDown(const chart::POINT*) override {}
    void OnLeftUp(const chart::POINT*) override;
    void OnRightDown(const chart::POINT*) override {}
    void OnDrag(const chart::POINT*) override { m_panned = 1; }
    void OnZoomBegin(int, double, double) override {}
    void OnZoomEnd(int) override { RefreshVisibleCurves(); }

protected:
    // The chart with the panes' common settings and the rows (name, unit) in order.
    void CreateChart(const std::vector<std::pair<std::wstring, std::wstring>>& rows);
    // Removes every trace and binding and remembers the curve list.
    void ResetBindings(std::vector<WaveShowItem>* curves);
    void Bind(const WaveShowItem& curve, int row, const std::wstring& traceName);
    void resizeEvent(QResizeEvent* event) override;

private:
    WaveShowItem* FindCurve(int curveId);
    void LoadSampled(WaveShowItem& curve, const CurveBinding& binding, double xMin, double xMax);
    // Hands a store to the curve's trace and remembers it in the binding.
    void SetTraceData(int curveId, const chart::WaveDataPtr& data);
    // The traces of a row share one value range: it is fitted to hold every shown trace that has points.
    void FitRow(chart::IWaveRow* row);
    void Redraw();

    int m_autoFitY = 1;
    int m_gridVisible = 1;
    int m_lineMode = 1;
    std::mutex m_lock;
    int m_intervalLinesVisible = 1;
    std::vector<CurveBinding> m_bindings;
    std::vector<WaveShowItem>* m_curves = nullptr;
    chart::IChartform* m_chart = nullptr;
    QWidget* m_chartWindow = nullptr;
    IGetWaveData* m_provider = nullptr;
    int m_panned = 0;
    int m_fitDeferred = 0; // set while ReloadAllCurves shows the curves; each row is fitted once after
    int m_screenshotTaken = 0;
    int m_rowCount = 0;
    std::array<chart::IWaveRow*, kMaxRows> m_rows{};
    std::array<CRowLabelEventListener, kMaxRows> m_labelListeners;
    RideThroughResult m_result;
};

// The no-load pane: "三相电压" (kind 5) and "电压有效值" (kinds 1 and 3).
class NoLoadWaveView final : public BaseWaveView {
public:
    explicit NoLoadWaveView(QWidget* parent = nullptr);
    void BindCurves(std::vector<WaveShowItem>* curves) override;
};

// The load pane: six rows, the last ("其它值") hidden until one of its traces is shown.
class LoadWaveView final : public BaseWaveView {
public:
    explicit LoadWaveView(QWidget* parent = nullptr);
    void BindCurves(std::vector<WaveShowItem>* curves) override;
    QWidget* GetPaneWindow() override { return this; }
};

} // namespace lvrt
