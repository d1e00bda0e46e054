#pragma once

// The trend engine of the QW750 trend view: the trend settings, one to four stacked charts with one wave
// row each, one trace per enabled trend, and the plotting of each frame's values against elapsed time. It
// has no window of its own: the view gives it the pane windows and calls it on the user-interface thread;
// only CopyFrame runs on the acquisition thread, while no frame waits.

#include "data/CQwDataContainer.h"
#include "data/Qw75FrameLayout.h"
#include "data/Qw75ItemValue.h"
#include "data/Qw75UpdateData.h"
#include "views/kit/report/core/TrendSettings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IQwInfo;
class QWidget;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace trend {

struct TrendItemRow {
    int function;
    bool hasOrder;
    int lowestOrder;
    int highestOrder;
    const wchar_t* name;
};

// The 126 items a trend can show; rows 124 and 125 are the motor items.
const std::array<TrendItemRow, kItemRows>& TrendItemTable();

// The x span in seconds of time base 0-6, or 0 for any other value.
double TimeBaseSpan(int timeBase);

// "%.4f", or "%.4e" when that is longer than 10 characters.
std::wstring FormatTrendNumber(double value);

// The cursor read-out's two lines: "y = <value><unit>" and "x = <x><prefix>s", x shown in ms, us or ns
// while below 0.1.
std::array<std::wstring, 2> CursorLabelText(double x, double y, const std::wstring& unit);

enum SettingCode : int {
    kEnabled = 1,
    kElement = 2,
    kItem = 3,
    kOrder = 4,
    kUpper = 5,
    kLower = 6,
    kColour = 7,
    kScreenIndex = 8,
    kTimeBase = 9,
    kPointMode = 10,
    kGraticule = 11,
    kShowLabels = 12,
    kScaleValues = 13,
    kAutoScale = 14,
    kAllOn = 15,
    kAllOff = 16,
    kScreen = 17,
    kFollowTime = 18,
    kClear = 19,
    kUpperChecked = 20,
    kLowerChecked = 21,
};

class CQwSubdisplay {
public:
    // Loads the settings from settingsPath (the defaults when absent or damaged); saves them there at
    // destruction.
    explicit CQwSubdisplay(std::string settingsPath = TrendSettingsPath());
    virtual ~CQwSubdisplay();
    CQwSubdisplay(const CQwSubdisplay&) = delete;
    CQwSubdisplay& operator=(const CQwSubdisplay&) = delete;

    // Acquisition thread, while no frame waits: keeps a copy of the frame.
    virtual int CopyFrame(const void* data, int size);

    void AttachInfo(IQwInfo* info);
    // The update interval in milliseconds (0 when unknown) comes from rate; panes gives pane n's window.
    void BuildScreens(std::function<QWidget*(int)> panes, std::function<unsigned()> rate);
    void ChangeSetting(int trend, int code, double value);
    double ReadSetting(int trend, int code) const;
    void ProcessFrame();
    bool FindTraceUnit(int trace, int screen, std::wstring& unit) const;

    // For the view and its tests.
    const TrendSettings& Settings() const { return m_s; }
    int ScreenCount() const { return m_s.screenCount; }
    chart::IChartform* Chart(int screen) const { return m_charts[screen]; }
    chart::IWaveRow* Row(int screen) const { return m_rows[screen]; }
    std::wstring Caption(int trend) const;
    double ElapsedTime() const { return m_elapsed; }

private:
    void CreateScreen(int n);
    void AttachTrace(int trend);
    void DetachTrace(int trend);
    void RedealTraces(bool resetScreens);
    void ChangeScreenCount(int index);
    void UpdateCaption(int trend, const std::wstring& unit);
    void ApplyYRange(int trend, bool widenEqual);
    void ApplyGraticule(int screen);
    void RedrawAll();
    bool ReadItemValue(int trend, const data::Qw75FrameContext& frame, int function, int element, int order,
                       int elements, double& value, const wchar_t*& unit);
    std::wstring ItemUnit(int trend) const;
    int ElementCount() const;
    unsigned Rate() const { return m_rate ? m_rate() : 0; }

    std::string m_path;
    TrendSettings m_s;
    std::array<chart::IChartform*, kMaxScreens> m_charts{};
    std::array<chart::IWaveRow*, kMaxScreens> m_rows{};
    std::function<QWidget*(int)> m_panes;
    std::function<unsigned()> m_rate;
    IQwInfo* m_info = nullptr;
    std::vector<uint8_t> m_frame;
    data::CQwDataContainer m_data;
    // The layout m_data was parsed from: a frame of the same layout in the same buffer is not parsed again.
    data::Qw75FrameLayout m_layout;
    // Each trend's item resolved against that layout, with the layout's generation.
    std::array<data::Qw75ItemPlan, kTrendCount> m_plans;
    std::array<uint64_t, kTrendCount> m_planLayouts{};
    std::array<const wchar_t*, kTrendCount> m_planUnits{}; // the catalogue's unit text of each plan's item
    data::Qw75UpdateData m_update;
    double m_elapsed = 0;
    std::array<std::wstring, kTrendCount> m_units;
    std::array<const wchar_t*, kTrendCount>
        m_unitTexts{}; // the catalogue text each of m_units was copied from
    // What each trend's caption was last written from: a frame that changes none of it leaves the caption
    // (number formatting and text building for every trend at every frame were most of a frame's work).
    // The unit is the item's, so the item stands for it.
    struct CaptionKey {
        int traceId = -1, screen = -1, item = -1, element = -1, order = -1, autoScale = -1;
        double lower = 0, upper = 0, smallest = 0, largest = 0;
    };
    CaptionKey KeyOf(int trend) const;
    bool CaptionCurrent(int trend) const;
    std::array<CaptionKey, kTrendCount> m_captions;
    bool m_dirty = false;
};

} // namespace trend
