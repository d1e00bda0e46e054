#pragma once

// The offline trend of a loaded recording: up to sixteen trends of the current data kind (normal or IEC
// harmonic) on one to four screens, each screen a chart form with one wave row in a pane of the trend
// area, every shown trend one series of the row of its screen. CPMDriftline owns the settings (loaded at
// construction, saved at destruction), the screens, the series bookkeeping (a list of the drawn trends,
// newest first), the captions and cursor labels, and the analysis run, whose worker hands its points to
// the user-interface thread in batches: only that thread touches a row. A report whose recordings hold
// more kinds of data (the QW750's) derives from it and answers the kinds, their entries, item tables,
// caption texts and the run through the protected hooks; the bookkeeping stays this class's. The
// power-meter report's trend stands on it too: its own item table, units and element choices through the
// same hooks, and what it draws and redraws differently through TrendModelOptions.

#include "chart/ILabelManager.h"
#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/report/core/OfflineTrendRun.h"
#include "views/kit/report/core/OfflineTrendSettings.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

class QwInfo;
class QWidget;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace tabulon {

class CPMDriftline;

// Property ids of GetTrendProperty and SetTrendProperty.
enum TrendProperty : int {
    kTrendShown = 1,
    kTrendElement = 2,
    kTrendItem = 3,
    kTrendOrder = 4,
    kTrendUpper = 5,
    kTrendLower = 6,
    kTrendColour = 7,
    kTrendScreens = 8,
    kTrendTimeBase = 9,
    kTrendFill = 10,
    kTrendGrid = 11,
    kTrendLabels = 12,
    kTrendScaleValues = 13,
    kTrendAutoScale = 14,
    kTrendSelectAll = 15,
    kTrendSelectNone = 16,
    kTrendScreen = 17,
    kTrendAutoWaveform = 18,
    kTrendRebuild = 19,
};

// The trend area of a report view: a hidden widget "TrendScreens" holding the panes of trend screens 1
// to 4 ("SubDriftline1" to "SubDriftline4") stacked, each hidden until laid out; a screen's chart is made
// in its pane, which shows only while the screen is one of the model's.
using TrendPanes = std::array<QWidget*, kMaxTrendScreens>;
QWidget* MakeTrendScreens(QWidget* parent, TrendPanes& panes);
// The model's pane provider over the panes: the pane of screen n, null outside them.
std::function<QWidget*(int)> TrendPaneProvider(const TrendPanes& panes);
// Shows the panes of the first count screens (before the model makes their charts); LayoutTrendPanes
// also hides the others.
void ShowTrendPanes(const TrendPanes& panes, int count);
void LayoutTrendPanes(const TrendPanes& panes, int count);

// The x span of time base 0 to 6 ("1s/div" .. "1day/div": fifteen divisions), 0 for any other.
double TrendTimeSpan(int timeBase);

// The cursor label's two lines of a point of a series with the given unit.
std::array<std::wstring, 2> TrendCursorText(double x, double y, const std::wstring& unit);

// Answers the label texts of one screen's row.
class CLabelEventListener final : public chart::ILabelEventListener {
public:
    void Bind(CPMDriftline* model, int screen)
    {
        m_model = model;
        m_screen = screen;
    }
    void EditValues(int, int, double*, int, int) override {}
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;
    void OnLabelAdded(int, int) override {}
    int OnLabelRemoving(int, int) override { return 1; }

private:
    CPMDriftline* m_model = nullptr;
    int m_screen = 0;
};

// Where the report views' trends differ in behaviour rather than in their tables and texts. The defaults
// are the numeric report view's.
struct TrendModelOptions {
    // Property 18 chooses what a click on a screen adds: a series' channel label (with the frame lines of
    // TrendFrameLines) when set, a dot label when clear. Without this the property is only kept.
    bool labelModeProperty = false;
    // The y axis draws in the colour of the trend it names, white when it names none.
    bool axisInTrendColour = false;
    // Every screen redraws after each edit of a trend, of the scale values and after each batch of a run's
    // points (the curves grow while the run goes); otherwise only where a series was added or restyled.
    bool redrawEveryChange = false;
    // The time base and auto scale apply again when chosen unchanged: the time base chosen again brings
    // back its span after a run set the recording's.
    bool reapplyUnchanged = false;
    // A new screen count moves every screen's x span to start at 0.
    bool layoutRestartsX = true;
    // An order edit refreshes the trend's caption; otherwise the caption keeps its text until the next
    // refresh (an item or element edit, or the run).
    bool orderRefreshesCaption = true;
    // Removing every series clears each screen's labels too.
    bool clearLabelsWithSeries = false;
};

// What a run needs of the bound recording: its frame count, the seconds each frame advances the trend,
// whether the closing report waits for the dialog, and the walk itself.
struct TrendRunPlan {
    uint32_t frames = 0;
    double secondsPerFrame = 0;
    bool sendLast = false;
    std::function<bool(const std::vector<TrendRunEntry>&, const std::atomic<bool>&, TrendRunSink&)> run;
};

class CPMDriftline {
public:
    explicit CPMDriftline(std::string settingsPath = OfflineTrendSettingsPath());
    virtual ~CPMDriftline();
    CPMDriftline(const CPMDriftline&) = delete;
    CPMDriftline& operator=(const CPMDriftline&) = delete;

    // The pane window of screen n (made by the trend area when missing).
    void SetPaneProvider(std::function<QWidget*(int)> panes) { m_panes = std::move(panes); }
    // Builds the screens of the stored screen count.
    void CreateDriftlinePanes();
    void CreateTrendScreen(int screen);
    void RemoveTrendScreen(int screen);
    void SetTrendTimeSpan(int screen, int timeBase);

    void BindTrendSource(QW_multi_file_reader* reader);
    virtual int GetTrendDataKind() const { return TrendDataKind(m_info); }
    // The unit the runs plot a normal recording's values in (the base unit unless told).
    void SetTrendUnits(TrendUnits units) { m_trendUnits = units; }

    double GetTrendProperty(int id, int index) const;
    void SetTrendProperty(int id, int index, double value);

    void AddTrendSeries(int index, uint32_t colour);
    void RemoveTrendSeries(int index);
    void RemoveAllTrendSeries();
    void ShowAllTrendSeries();
    int ShowCheckedTrends();
    void RebuildTrendSeries(bool reassign);
    void FitTrendYRange(int index);
    void UpdateTrendCaption(int index);
    bool SelectTrendSeries(int screen, int handle);
    bool FindTrendUnit(int handle, int screen, std::wstring& unit) const;
    // 609: every series emptied, the shown trends kept, every x range back to 0 with its span.
    void ClearTrends();
    // A new recording: every series removed and each screen's title reset.
    void ResetForRecording();

    // The analysis of the bound recording behind the progress dialog (parent: its owner window); false
    // when refused or cancelled.
    bool Start(QWidget* parent);
    // Told on the run's worker after each frame, with the number of frames walked; the run goes on once
    // it returns (a test holds the run there to cancel it part-way).
    void SetFrameObserver(std::function<void(uint32_t)> observer) { m_frameObserver = std::move(observer); }
    // User-interface thread: one batch of the run.
    void AddTrendPoints(const std::vector<TrendPoint>& points,
                        const std::array<std::wstring, kTrendCount>& units);

    // For the view and the tests.
    const OfflineTrendSettings& Settings() const { return m_s; }
    int ScreenCount() const { return m_s.screenCount; }
    chart::IChartform* Chart(int screen) const { return m_charts[screen]; }
    chart::IWaveRow* Row(int screen) const { return m_rows[screen]; }
    std::wstring Caption(int index) const;
    std::wstring Title(int screen) const;
    int SelectedSeries(int screen) const { return m_selected[screen]; }
    const std::wstring& Unit(int index) const { return m_units[index]; }
    const std::string& SettingsPath() const { return m_path; }
    const QwInfo* Info() const { return m_info; }
    chart::ILabelEventListener* Listener(int screen) { return &m_listeners[screen]; }
    // The two lines a channel label adds below its value for the frame at x (the frame's number and
    // time); false where the report has none.
    virtual bool TrendFrameLines(double /*x*/, std::array<std::wstring, 2>& /*lines*/) const { return false; }

protected:
    // settingsPath empty: the deriving report keeps its own file, loaded into settings and saved by it.
    CPMDriftline(std::string settingsPath, const OfflineTrendSettings& settings,
                 const TrendModelOptions& options = {});

    // The entries of a data kind; null for a kind without trends.
    virtual const std::array<OfflineTrendEntry, kTrendCount>* EntriesOf(int kind) const;
    virtual bool HasTrendRecording() const { return m_info != nullptr; }
    // The number of items of a kind's table and its highest order.
    virtual int TrendItemCount(int kind) const;
    virtual int TrendMaxOrder(int kind) const;
    virtual std::wstring ElementText(int index) const;
    virtual std::wstring ItemText(int index) const;
    virtual std::wstring OrderText(int index) const;
    // The unit of a trend's values in captions, titles and labels (the run's, unless the report's items
    // fix it).
    virtual std::wstring TrendUnit(int index) const { return m_units[index]; }
    // Property 2 as the trend list reads and writes it: the list's choice of a stored element, and the
    // stored element of a choice (false: the choice is refused).
    virtual int ElementChoice(int element) const { return element; }
    virtual bool ElementOfChoice(int choice, int& element) const;
    // A new screen's colours and axis bands, after its row has been added (row may be null).
    virtual void StyleTrendScreen(chart::IChartform& chart, chart::IWaveRow* row);
    // The caption's tail while auto scale is on and no point has been seen.
    virtual std::wstring NoPointCaption() const { return L" min:--- max:---"; }
    // Extremes closer than this count as equal when the y range is fitted.
    virtual double ExtremesTolerance() const { return 0; }
    // False without a recording to walk.
    virtual bool PlanTrendRun(TrendRunPlan& plan) const;
    OfflineTrendSettings& MutableSettings() { return m_s; }
    void RedrawAll();

private:
    TrendUnits m_trendUnits = TrendUnits::Base;
    std::array<OfflineTrendEntry, kTrendCount>& Entries();
    chart::IWaveRow* RowOf(int index) const;
    void SetKindProperty(int kind, int id, int index, double value);
    void ApplyGrid(int screen);
    int LabelMode() const;
    void RestartXRanges();
    void HideSeries(int index);
    void UnlinkSlot(int index);

    std::string m_path;
    OfflineTrendSettings m_s;
    TrendModelOptions m_options;
    std::function<QWidget*(int)> m_panes;
    std::function<void(uint32_t)> m_frameObserver;
    std::array<chart::IChartform*, kMaxTrendScreens> m_charts{};
    std::array<chart::IWaveRow*, kMaxTrendScreens> m_rows{};
    std::array<CLabelEventListener, kMaxTrendScreens> m_listeners;
    std::array<int, kMaxTrendScreens> m_selected{};
    std::array<std::wstring, kTrendCount> m_units;
    QwReaderRef m_source;
    const QwInfo* m_info = nullptr;
    int m_resetExtremes = 0;
};

} // namespace tabulon
