#pragma once

// The power-meter report's trend: up to sixteen trends (one item of one element, or one harmonic order of
// one element, over every frame of the loaded recording) on one to four chart screens stacked in the
// display pane. It is the report views' trend model (screens, series chain, properties, captions, cursor
// labels, the run behind the progress dialog) over a power-meter recording: the power meter's 32 items
// with their fixed units, its element choices, its screen colours, the channel label with the frame's
// number and time, and its own 744-byte settings file, loaded at construction and saved at destruction.
// Only the user-interface thread calls it; the run's worker hands its points over in batches.

#include "views/PMTabulon/WndColorDlg.h"
#include "views/PMTabulon/core/PmTrend.h"
#include "views/kit/report/TrendDisplay.h"

#include <string>

class QWidget;

namespace pmtabulon {

class CPMCsvFileParaser;
class CTrendCfgList;

// Property ids of GetProperty and SetProperty: the report views' trend properties.
enum PmTrendProperty : int {
    kPmShown = tabulon::kTrendShown,
    kPmElement = tabulon::kTrendElement,
    kPmItem = tabulon::kTrendItem,
    kPmOrder = tabulon::kTrendOrder,
    kPmUpper = tabulon::kTrendUpper,
    kPmLower = tabulon::kTrendLower,
    kPmColour = tabulon::kTrendColour,
    kPmScreenLayout = tabulon::kTrendScreens,
    kPmTimePerDiv = tabulon::kTrendTimeBase,
    kPmFillMode = tabulon::kTrendFill,
    kPmScaleMode = tabulon::kTrendGrid,
    kPmShowLabels = tabulon::kTrendLabels,
    kPmScaleValues = tabulon::kTrendScaleValues,
    kPmAutoScale = tabulon::kTrendAutoScale,
    kPmShowAll = tabulon::kTrendSelectAll,
    kPmHideAll = tabulon::kTrendSelectNone,
    kPmScreen = tabulon::kTrendScreen,
    // Marker type: a click adds a channel label with the frame's lines when set, a dot label when clear.
    kPmMarkerType = tabulon::kTrendAutoWaveform,
};

class TrendModel final : public tabulon::CPMDriftline {
public:
    explicit TrendModel(std::string settingsPath = PmTrendSettingsPath());
    ~TrendModel() override;

    void SetTrendList(CTrendCfgList* list) { m_list = list; }
    // Builds the screens of the stored count and a series for every shown trend.
    void Attach(CPMCsvFileParaser* source);
    // A new recording: every trend back on its first element, every series rebuilt empty.
    void ResetForRecording();

    // 302: false when refused or cancelled. Every series goes first, also when the run is refused.
    bool Start(QWidget* parent);
    // 601 to 609 with the ribbon control's choice (combo index, or a check box's shown state); 609 clears.
    void OnCommand(int id, int choice);
    // 710: the colour dialog over parent; on its acceptance every screen takes the colours. False when
    // the dialog was closed otherwise.
    bool ConfigureColours(QWidget* parent);
    // The four colours of every screen (not kept over a restart: each model starts with the defaults).
    void SetViewColours(const TrendViewColours& colours);
    const TrendViewColours& ViewColours() const { return m_colours; }

    double GetProperty(int trend, int id) const { return GetTrendProperty(id, trend); }
    void SetProperty(int id, int trend, double value) { SetTrendProperty(id, trend, value); }

    // The settings as the settings file holds them.
    trend::TrendSettings Settings() const;
    CPMCsvFileParaser* Source() const { return m_source; }
    int SeriesOf(int trend) const { return CPMDriftline::Settings().trendSlots[trend].series; }
    const std::string& SettingsPath() const { return m_path; }
    void Save() const;

    int GetTrendDataKind() const override { return 1; }
    bool TrendFrameLines(double x, std::array<std::wstring, 2>& lines) const override;

protected:
    // The settings edit before a recording is loaded too.
    bool HasTrendRecording() const override { return true; }
    int TrendItemCount(int kind) const override;
    int TrendMaxOrder(int kind) const override;
    std::wstring ElementText(int index) const override;
    std::wstring ItemText(int index) const override;
    std::wstring OrderText(int index) const override;
    std::wstring TrendUnit(int index) const override;
    int ElementChoice(int element) const override;
    bool ElementOfChoice(int choice, int& element) const override;
    void StyleTrendScreen(chart::IChartform& chart, chart::IWaveRow* row) override;
    bool PlanTrendRun(tabulon::TrendRunPlan& plan) const override;

private:
    const tabulon::OfflineTrendEntry& Entry(int index) const
    {
        return CPMDriftline::Settings().normal[index];
    }

    std::string m_path;
    CPMCsvFileParaser* m_source = nullptr;
    CTrendCfgList* m_list = nullptr;
    TrendViewColours m_colours = DefaultTrendViewColours();
};

} // namespace pmtabulon
