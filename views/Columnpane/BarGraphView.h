#pragma once

// The power meters' harmonic bar-graph view: up to three strips of one chart, each the bars of one
// quantity (U, I, P or a phase angle) of one element for the orders from a start to an end order, and a
// control pane of one row per strip. The pane is the chart window's parent and the implementation: it
// takes the device's measurement frames, drives the ribbon and rebuilds the strips.
//
// Threads: OnMeasureData arrives on the device's acquisition thread; while the live run is on (a stop
// returns once no frame is being handed over) it hands the frame over under the frame lock and posts the
// refresh; the window thread takes the frame under the same lock. Everything else runs on the window
// thread. The live run's device-event subscriptions end with the view (LeaveDevice).

#include "app/sdk/IDisplay.h"
#include "app/shell/sdk/IToolbar.h"
#include "app/shell/sdk/IView.h"
#include "base/SmartPtr.h"
#include "chart/ChartTypes.h"
#include "views/host/LiveAnalysisPane.h"
#include "views/host/LiveRun.h"

#include <array>
#include <mutex>
#include <string>

class IDevice;
class IBase;
class IPMDevController;
class QAction;
class QTableWidget;

namespace qw40 {
struct MeasureData;
}
namespace chart {
class IChartform;
class IHistogramRow;
} // namespace chart

namespace columnpane {

// The chart's colour type, inside the view's namespace: the window types' own RGB lives in the global one.
using chart::COLORREF;
using chart::RGB;

struct Strip {
    int shown = 1;
    int index = 0; // place among the shown strips, -1 when hidden
    int quantity = 0;
    int element = 0;
    COLORREF colour = 0;
};

struct Quantity {
    const wchar_t* combo;
    const wchar_t* label;
    const wchar_t* unit;
    int column; // column of the harmonic table (the 80-byte record's field / 8)
};
const std::array<Quantity, 5>& Quantities();

// True for the instrument's marks of no value (9.91e37, 9.9e37, ... 9.86e37).
bool IsSpecialValue(double v);

class BarGraphCtrl;

class ColumnpaneImpl final : public views::LiveAnalysisPane, public IPMView {
public:
    static constexpr const wchar_t* kViewName = L"柱状视图";
    static constexpr int kStart = 7001;
    static constexpr int kStop = 7002;
    static constexpr int kStartOrder = 100;
    static constexpr int kEndOrder = 101;
    static constexpr int kAutoHeight = 203;

    ColumnpaneImpl();
    ~ColumnpaneImpl() override;

    bool QueryInterface(int id, void** out) override;
    bool IsRunning() const override { return m_run.IsRunning(); }
    void StopMeasure() override;
    void SetControlPane(QWidget* control) override;

    // IPMView
    void OnMeasureData(const Utility::SmartPtr<qw40::MeasureData>& data) override;
    void OnADData(const Utility::SmartPtr<qw40::ADData>&) override {}

    // IToolbar
    void OnCommand(int id, void* notification, IToolbarCallback* bars) override;
    void OnUpdate(shell::CommandUpdate* update, IToolbarCallback* bars) override;

    // IAnalysis (the view's frame passes Activate and SetSource)
    void SetSource(void* source) override;

    void LeaveDevice();
    void StartMeasure();
    void StopView();

    // Settings and their changes (the ribbon's and the control pane's way in, and the tests').
    int StartOrder() const { return m_start; }
    int EndOrder() const { return m_end; }
    bool ChooseStart(int start);
    bool ChooseEnd(int end);
    const Strip& StripAt(int k) const { return m_strips[k]; }
    void ShowStrip(int k, bool shown);
    void SetStripColour(int k, COLORREF colour);
    void SetStripQuantity(int k, int quantity);
    void SetStripElement(int k, int element);
    int ElementCount() const { return m_elements; }
    const std::wstring& Model() const { return m_model; }
    chart::IHistogramRow* Row(int k) const { return m_rows[k]; }
    chart::IChartform* Chart() const { return m_chart; }

    // Redraws the strips from the latest frame (the refresh message).
    void Refresh();
    // Makes frame the latest one (under the frame lock) and posts the refresh; any thread.
    void HandOver(const Utility::SmartPtr<qw40::MeasureData>& frame);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUpChart();
    void BuildRows();
    void AssignIndices();

    views::LiveRun m_run{this, kViewName, 0};
    IPMDevController* m_controller = nullptr;
    std::wstring m_model;
    BarGraphCtrl* m_ctrl = nullptr;
    int m_start = 1;
    int m_end = 50;
    int m_autoHeight = 1;
    int m_elements = 1;
    bool m_startStale = false, m_endStale = false, m_startFilled = false, m_endFilled = false;
    std::array<Strip, 3> m_strips;
    std::array<std::array<double, 2>, 3> m_range{}; // remembered {top, bottom}
    chart::IChartform* m_chart = nullptr;
    std::array<chart::IHistogramRow*, 3> m_rows{};
    // The latest frame, handed over from the acquisition thread.
    std::mutex m_frameLock;
    Utility::SmartPtr<qw40::MeasureData> m_frame;
};

} // namespace columnpane
