#pragma once

// The power-meter report's trend: up to sixteen trends (one item of one element, or one harmonic order of
// one element, over every frame of the loaded recording) on one to four chart screens stacked in the
// display pane, one wave row per screen, one series per drawn trend. The model holds the settings (loaded
// at construction, saved at destruction), the screens, the series bookkeeping (a chain of the drawn
// trends, newest first), the captions and cursor labels, and the analysis run, whose worker reads the
// frames and hands the points to the user-interface thread in batches: only that thread touches a row.

#include "chart/ILabelManager.h"
#include "views/PMTabulon/WndColorDlg.h"
#include "views/PMTabulon/core/PmTrend.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace pmtabulon {

class CPMCsvFileParaser;
class CTrendCfgList;
class TrendModel;

// Property ids of GetProperty and SetProperty.
enum PmTrendProperty : int {
    kPmShown = 1,
    kPmElement = 2,
    kPmItem = 3,
    kPmOrder = 4,
    kPmUpper = 5,
    kPmLower = 6,
    kPmColour = 7,
    kPmScreenLayout = 8,
    kPmTimePerDiv = 9,
    kPmFillMode = 10,
    kPmScaleMode = 11,
    kPmShowLabels = 12,
    kPmScaleValues = 13,
    kPmAutoScale = 14,
    kPmShowAll = 15,
    kPmHideAll = 16,
    kPmScreen = 17,
    kPmMarkerType = 18,
};

// Answers the cursor and channel label texts of one screen's row.
class CLabelEventListener final : public chart::ILabelEventListener {
public:
    void Bind(TrendModel* model, int screen)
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
    TrendModel* m_model = nullptr;
    int m_screen = 0;
};

// One point of a run: y NaN marks a frame whose value cannot be drawn (a gap).
struct PmTrendPoint {
    int trend;
    double y;
    double x;
};

class TrendModel {
public:
    explicit TrendModel(std::string settingsPath = PmTrendSettingsPath());
    ~TrendModel();
    TrendModel(const TrendModel&) = delete;
    TrendModel& operator=(const TrendModel&) = delete;

    // The window of screen n (the display pane's sub-view slot).
    void SetPaneProvider(std::function<QWidget*(int)> panes) { m_panes = std::move(panes); }
    void SetTrendList(CTrendCfgList* list) { m_list = list; }
    // Builds the screens of the stored count and a series for every shown trend.
    void Attach(CPMCsvFileParaser* source);
    // A new recording: every series removed and rebuilt empty.
    void ResetForRecording();

    // 302: false when refused or cancelled.
    bool Start(QWidget* parent);
    // Told on the run's worker after each frame with the number of frames read; the run goes on once it
    // returns (a test holds the run there).
    void SetFrameObserver(std::function<void(uint32_t)> observer) { m_frameObserver = std::move(observer); }
    // 601 to 609 with the ribbon control's choice (combo index, or a check box's shown state); 609 clears.
    void OnCommand(int id, int choice);
    // 710: the colour dialog over parent; on its acceptance every screen takes the colours. False when
    // the dialog was closed otherwise.
    bool ConfigureColours(QWidget* parent);
    // The four colours of every screen (not kept over a restart: each model starts with the defaults).
    void SetViewColours(const TrendViewColours& colours);
    const TrendViewColours& ViewColours() const { return m_colours; }

    double GetProperty(int trend, int id) const;
    void SetProperty(int id, int trend, double value);

    // User-interface thread: one batch of the run.
    void AddPoints(const std::vector<PmTrendPoint>& points);
    bool GetFrameText(double x, std::string& sequence, std::string& time) const;
    // The unit of the trend drawn as series on screen (UTF-8); false when none.
    bool FindUnit(int screen, int series, std::string& unit) const;
    void UpdateAxisLabel(int screen, int series);

    // For the view, the list and the tests.
    const trend::TrendSettings& Settings() const { return m_s; }
    int ScreenCount() const { return m_s.screenCount; }
    CPMCsvFileParaser* Source() const { return m_source; }
    chart::IChartform* Chart(int screen) const { return m_charts[screen]; }
    chart::IWaveRow* Row(int screen) const { return m_rows[screen]; }
    int SeriesOf(int trend) const { return m_s.traces[trend].traceId; }
    chart::ILabelEventListener* Listener(int screen) { return &m_listeners[screen]; }
    std::wstring Caption(int trend) const;
    std::wstring Title(int screen) const;
    const std::string& SettingsPath() const { return m_path; }
    void Save() const;

private:
    chart::IWaveRow* RowOf(int trend) const;
    void CreateScreen(int screen);
    void DropScreen(int screen);
    void CreateSeries(int trend);
    void RemoveSeries(int trend);
    void RemoveAllSeries();
    void RebuildSeries(bool reassign);
    void ShowAllSeries();
    void FitSeriesRange(int trend);
    void UpdateCaption(int trend);
    void HideSeries(int trend);
    void ApplyScaleMode(int screen);
    void RedrawAll();
    std::string NameText(int trend) const;

    std::string m_path;
    trend::TrendSettings m_s;
    std::function<QWidget*(int)> m_panes;
    std::function<void(uint32_t)> m_frameObserver;
    CPMCsvFileParaser* m_source = nullptr;
    CTrendCfgList* m_list = nullptr;
    std::array<chart::IChartform*, trend::kMaxScreens> m_charts{};
    std::array<chart::IWaveRow*, trend::kMaxScreens> m_rows{};
    std::array<CLabelEventListener, trend::kMaxScreens> m_listeners;
    std::array<int, trend::kMaxScreens> m_selected{};
    bool m_rangesStale = false;
    TrendViewColours m_colours = DefaultTrendViewColours();
};

} // namespace pmtabulon
