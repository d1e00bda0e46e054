#pragma once

// The waveform pane's charts of the QW750 report view, each over the frames picked in the frame table:
// - CWaveformDisplay: the sampled U and I of every element and speed and torque of the motor, frame f over
//   f T .. (f + 1) T seconds (T the update interval), up to 100 frames one after the other;
// - CHarmControl with its CFFTChartGraph: the FFT spectra of one frame, up to eight channels (U, I, P, Q of
//   an element, P, Q of a wiring group) as curves or bars over frequency;
// - CIECPowerWaveDisplay: the IEC harmonic power spectra P, Q, S and Phi of every element, 1024 x units
//   per frame;
// - CFlickerIFSView: the instantaneous flicker sensation of every element, 2 s per frame;
// - CFlickerCPFView: the cumulative probability function of one frame, percentage over ln(level).
// What each draws, and in which colour, lives in Qw75ChartTables (the chart lists edit it).
//
// Threads: a load reads and decodes the frames on a worker. The worker never touches a chart row: each
// frame's points come back to the user-interface thread as a queued call, which appends them. The waveform,
// FFT, IEC and IFS loads run behind the modal analysis progress dialog, whose cancel button sets an atomic
// flag the worker polls; the worker is joined once the dialog has closed. The CPF load has no dialog: a
// reload cancels and joins the running worker before it clears the channels, and points of an earlier
// load that are still queued are dropped. The IEC, IFS and CPF loads are ReportChartPane's frame load.

#include "chart/IChartform.h"
#include "chart/IWaveData.h"
#include "chart/RunWaveData.h"
#include "chart/ILabelManager.h"
#include "chart/IViewport.h"
#include "views/Tabulon_Qw75/ChartTables.h"
#include "views/Tabulon_Qw75/ReportChartPane.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QMenu;
class QWidget;

namespace chart {
class IWaveRow;
}

namespace tabulon75 {

// ---- the waveform display ----

// One frame's samples for the waveform display: wave channel c (0-6 element c's (U, I) pairs, 7 and above
// the motor channel c - 7's (torque, speed) pairs), copied out of the frame, laid over the frame's time span.
class QWSampleData {
public:
    QWSampleData(std::vector<std::vector<float>> waves, int elementCount);
    // The span [startMs, endMs) of the frame; gap: the frame's last pair does not join the next frame.
    void SetTimeRange(double endMs, double startMs, bool gap);
    size_t GetSampleCount(int channel) const;
    int GetElementCount() const { return m_elements; }
    bool HasData() const { return !m_waves.empty(); }
    bool HasGapAtEnd() const { return m_gap; }
    double GetDuration() const { return m_duration; }
    double GetStartTime() const { return m_start; }
    double GetEndTime() const { return m_end; }
    // Gives the waves up (the object is left without any), for a caller that fills them again frame by frame.
    std::vector<std::vector<float>> TakeWaves() { return std::move(m_waves); }
    // Calls visit(y, x, join) for every plotted value of channel c, mode m (0 voltage / speed, 1 current /
    // torque), from startX (0: the start time) on.
    void VisitSamples(int channel, int mode, const std::function<void(double, double, bool)>& visit,
                      double startX = 0) const;
    // The time of every sample pair of the longest wave, summed step by step from the start time as
    // ForEachSample sums them: one table for all the frame's channels.
    chart::RunWaveData::Times PairTimes() const;
    // Appends to store what ForEachSample visits for channel c, mode m from the start time, as runs on
    // times (PairTimes' table); scratch is the caller's buffer. Returns the channel's largest and smallest
    // value in the frame, both -DBL_MAX when it draws nothing.
    std::pair<double, double> AppendTo(chart::RunWaveData& store, int channel, int mode,
                                       const chart::RunWaveData::Times& times,
                                       std::vector<float>& scratch) const;
    // VisitSamples without the call through a function object.
    template <class Visit> void ForEachSample(int channel, int mode, Visit&& visit, double startX = 0) const
    {
        if (channel < 0 || static_cast<size_t>(channel) >= m_waves.size())
            return;
        const std::vector<float>& wave = m_waves[static_cast<size_t>(channel)];
        const size_t count = wave.size() / 2;
        // Element waves hold (U, I), the motor's (torque, speed); the samples go two at a time to one x, and
        // a pair with a value that is no number or beyond 9999 x 10^9 is not drawn.
        const size_t pick = channel < 7 ? static_cast<size_t>(mode) : static_cast<size_t>(1 - mode);
        double x = startX == 0 ? m_start : startX;
        for (size_t s = 0; s + 1 < count; s += 2) {
            x += m_step;
            const bool join = !(m_gap && s + 2 >= count);
            const double a = wave[2 * s + pick], b = wave[2 * (s + 1) + pick];
            if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a) > 9999e9 || std::fabs(b) > 9999e9)
                continue;
            visit(a, x, join);
            visit(b, x, join);
        }
    }

private:
    std::vector<std::vector<float>> m_waves;
    int m_elements = 0;
    double m_step = 0, m_duration = 0, m_start = 0, m_end = 0;
    bool m_gap = true;
};

// The report charts' labels only have their texts formatted: values are not edited, every label may be
// added and removed.
class TextOnlyLabels : public chart::ILabelEventListener {
public:
    void EditValues(int, int, double*, int, int) override {}
    void OnLabelAdded(int, int) override {}
    int OnLabelRemoving(int, int) override { return 1; }
};

class CWaveformDisplay;

// The waveform chart's label texts: a point label "x = 30.00ms" / "y = 325.40V" (the clicked channel's
// axis then shows), the cursor pair 左/右/距离 in the time prefix both share.
class CLabelTextSetter final : public TextOnlyLabels {
public:
    void SetOwner(CWaveformDisplay* owner, int row)
    {
        m_owner = owner;
        m_row = row;
    }
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;

private:
    CWaveformDisplay* m_owner = nullptr;
    int m_row = -1;
};

class CWaveformDisplay final : public ReportChartPane {
public:
    explicit CWaveformDisplay(Qw75ChartTables& tables);

    bool CreateChart(QWidget* parent);
    void Reset();
    void ClearChannels();
    // 1 to 100 frames of source (the frame list refuses other counts).
    void LoadFrames(const std::vector<int>& frames, Qw75FrameSource* source);
    void ApplyColors();
    void SetChannelsVisible(const std::vector<std::pair<int, int>>& pairs, bool show);
    int CountChannels() const;
    // The label texts of row `row` (only row 0 exists).
    void FormatLabel(int row, int kind, chart::LabelValues values, chart::LabelText* text);

    int ChannelId(int i, int j) const { return m_ids[static_cast<size_t>(2 * i + j)]; }
    const std::wstring& Caption(int i, int j) const { return m_captions[static_cast<size_t>(2 * i + j)]; }
    int LastTotal() const { return m_lastTotal; }

private:
    bool Takes(int i) const;
    void Load(const std::vector<std::pair<int, int>>& pairs, bool cancellable);
    void UpdateCaptions() override;
    void ApplyYRanges() override;
    void FitXRange() override;
    int FirstChannel() const override;
    bool SelectAxisChannel(int id) override;
    bool FindPair(int id, int& i, int& j) const;

    int m_axisChannel = 0;
    int m_lastTotal = 0;
    std::array<int, 28> m_ids;
    std::array<std::wstring, 28> m_captions;
    std::array<std::pair<double, double>, 28> m_extents; // maximum, minimum
    // Each channel's sample store of the last load, used again by the next load once the row has let it go:
    // its memory is then already the process's, not fresh pages to be faulted in sample by sample.
    std::array<std::shared_ptr<chart::RunWaveData>, 28> m_stores;
    CLabelTextSetter m_labels;
};

// ---- the FFT display ----

class CFFTChartGraph final : public chart::IChartEventSink {
public:
    CFFTChartGraph() = default;
    ~CFFTChartGraph();
    CFFTChartGraph(const CFFTChartGraph&) = delete;
    CFFTChartGraph& operator=(const CFFTChartGraph&) = delete;

    void Create(QWidget* parent, QWidget* menuOwner, chart::ILabelEventListener* labels);
    void AddChannel(FftWaveConfig& config, int entry);
    void AddPoint(FftWaveConfig& config, int entry, double y);
    void ShowScreen(int screen, bool show);
    void SetXStep(FftWaveConfig& config, int entry, double step);
    void SetXSpanLimits(double min, double max);
    void ResetXRange();
    void SetChannelCaption(FftWaveConfig& config, int entry, const std::wstring& text);
    void ClearChannels();
    void Resize(int width, int height);
    void SetChannelYRange(FftWaveConfig& config, int entry, double max, double min);
    void SetBarMode(bool bars);
    bool BarMode() const { return m_bars; }
    void ShowYAxis(bool show);
    void SetYUnit(int screen, const std::wstring& unit);
    void SetAxisColor(int screen, uint32_t colour);
    void SetAxisChannel(int screen, bool on, int id);
    void SetScreenTitle(int screen, const std::wstring& title);

    // The context menu of the chart: 32779 "曲线(&W)" and 32778 "棒状图(&B)", the current style checked;
    // its commands go to the menu owner's handler.
    std::unique_ptr<QMenu> MakeContextMenu() const;
    void SetMenuHandler(std::function<void(int)> handler) { m_menuHandler = std::move(handler); }

    // IChartEventSink
    void OnLeftDown(const chart::POINT*) override {}
    void OnLeftUp(const chart::POINT*) override {}
    void OnRightDown(const chart::POINT*) override {}
    void OnRightUp(const chart::POINT* point) override;
    void OnDrag(const chart::POINT*) override {}
    void OnZoomBegin(int, double, double) override {}
    void OnZoomEnd(int) override {}

    chart::IChartform* Chart() const { return m_chart; }
    chart::IWaveRow* Row(int screen) const;
    QWidget* Window() const { return m_window; }

private:
    chart::IChartform* m_chart = nullptr;
    std::array<chart::IWaveRow*, 4> m_rows{};
    QWidget* m_window = nullptr;
    QWidget* m_menuOwner = nullptr;
    bool m_bars = false;
    std::function<void(int)> m_menuHandler;
};

class CHarmControl;

class CFFTLabelSetter final : public TextOnlyLabels {
public:
    void SetOwner(CHarmControl* owner) { m_owner = owner; }
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;

private:
    CHarmControl* m_owner = nullptr;
};

class CFFTWaveConfigList;

class CHarmControl {
public:
    CHarmControl();
    ~CHarmControl();
    CHarmControl(const CHarmControl&) = delete;
    CHarmControl& operator=(const CHarmControl&) = delete;

    void CreateGraph(QWidget* pane, QWidget* view);
    // The configuration list as a child of parent, its choices for the source's recording.
    CFFTWaveConfigList* CreateConfigList(QWidget* parent, Qw75FrameSource* source);
    void FillScreenChoices();
    void FillChannelChoices(Qw75FrameSource* source);
    void ResetChannels(Qw75FrameSource* source);
    // False when no entry is shown.
    bool LoadFrame(Qw75FrameSource* source, int frame);
    bool SelectAxisChannel(int id);
    bool FormatChannelValue(int id, std::wstring& text, double value) const;
    // The function id (14, 15, 16, 18) and element (n + k: group k) the entry's source choice names.
    bool EntrySource(int entry, int& function, int& element) const;
    double ChannelFullScale(int element, int function) const;

    FftWaveConfig& Config() { return m_config; }
    CFFTChartGraph* Graph() const { return m_graph.get(); }
    CFFTWaveConfigList* List() const { return m_list; }
    Qw75FrameSource* Source() const { return m_source; }
    int Frame() const { return m_frame; }
    // The x step of the last reset (Hz) and the progress total of the last load.
    double XStep() const { return m_xStep; }
    int LastTotal() const { return m_lastTotal; }

private:
    void UpdateChannelCaption(int function, int entry, int element);
    void ApplyYRanges();
    int ElementCount() const;

    Qw75FrameSource* m_source = nullptr;
    std::unique_ptr<CFFTChartGraph> m_graph;
    int m_frame = -1;
    FftWaveConfig m_config;
    CFFTWaveConfigList* m_list = nullptr;
    CFFTLabelSetter m_labels;
    QWidget* m_view = nullptr;
    double m_xStep = 1;
    int m_lastTotal = 0;
};

// ---- the IEC power-spectrum display ----

class CIECPowerWaveDisplay;

// The IEC power-spectrum chart's label texts: "x = 10.00" / "y = -2.5000kVar", the cursors 左/右/距离.
class CSignListener final : public TextOnlyLabels {
public:
    void SetOwner(CIECPowerWaveDisplay* owner) { m_owner = owner; }
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;

private:
    CIECPowerWaveDisplay* m_owner = nullptr;
};

class CIECPowerWaveDisplay final : public ReportChartPane {
public:
    explicit CIECPowerWaveDisplay(Qw75ChartTables& tables);

    bool CreateChart(QWidget* parent);
    // The pane's reset on entering the mode: every channel removed.
    void Reset();
    void ClearChannels();
    void LoadFrames(Qw75FrameSource* source, const std::vector<int>& frames);
    void ApplyColors();
    void SetChannelsVisible(const std::vector<std::pair<int, int>>& pairs, bool show);
    int CountChannels() const;
    bool FormatChannelValue(int id, std::wstring& text, double value) const;
    bool SelectAxisChannel(int id) override;

    int ChannelId(int i, int j) const { return m_ids[static_cast<size_t>(4 * i + j)]; }

private:
    void AddChannelIfShown(int j, int i);
    void Load(const std::vector<std::pair<int, int>>& pairs, bool cancellable);
    void UpdateCaptions() override;
    void ApplyYRanges() override;
    void FitXRange() override;
    int FirstChannel() const override;

    int m_axisChannel = 0;
    std::array<int, 28> m_ids;
    std::array<std::pair<double, double>, 28> m_extents;
    CSignListener m_labels;
};

// ---- the flicker displays ----

class CFlickerIFSView;

// The IFS chart's label texts: "x = 30.00ms" / "y = 0.5000", the cursors 左/右/距离 in one time prefix.
class CIFSLabelSetter final : public TextOnlyLabels {
public:
    void SetOwner(CFlickerIFSView* owner) { m_owner = owner; }
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;

private:
    CFlickerIFSView* m_owner = nullptr;
};

class CFlickerIFSView final : public ReportChartPane {
public:
    explicit CFlickerIFSView(Qw75ChartTables& tables);

    bool CreateChart(QWidget* parent);
    void Reset();
    void ClearChannels();
    void LoadFrames(Qw75FrameSource* source, const std::vector<int>& frames);
    void SetChannelsVisible(const std::vector<int>& elements, bool show);
    int CountChannels() const;
    bool SelectAxisChannel(int id) override;

private:
    void Load(const std::vector<int>& elements, bool cancellable);
    void ApplyYRanges() override;
    void FitXRange() override;
    void UpdateCaptions() override;
    int FirstChannel() const override;

    CIFSLabelSetter m_labels;
};

class CCPFLabelSetter final : public TextOnlyLabels {
public:
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;
};

class CFlickerCPFView : public ReportChartPane {
public:
    explicit CFlickerCPFView(Qw75ChartTables& tables);
    ~CFlickerCPFView();

    bool CreateChart(QWidget* parent);
    void Reset();
    // Cancels and joins a running load first, so that nothing of it lands in the cleared channels.
    void ClearChannels();
    // Starts the load of one frame in the background (no dialog); its captions follow when it has handed
    // its points over (then the loaded handler runs, on the user-interface thread).
    void LoadFrame(Qw75FrameSource* source, int frame);
    // The chart list's reload after a change of a shown flag or an element.
    void Reload();
    void UpdateCaptions() override;
    int CountChannels() const;
    void SetLoadedHandler(std::function<void()> handler) { m_loaded = std::move(handler); }
    // Asks a running load to stop and waits for its worker; what it handed over before then waits in the
    // window thread's queue.
    void JoinWorker() { JoinLoad(); }

    Qw75FrameSource* Source() const { return m_source; }
    int Frame() const { return m_frame; }

private:
    void StartLoad();
    // The percentages keep the row's one scale, so that the curves of different elements compare.
    void ApplyYRanges() override {}
    void FitXRange() override;

    int m_frame = -1;
    CCPFLabelSetter m_labels;
    std::function<void()> m_loaded;
};

// Whether frame index of source carries the CPF of an element.
bool FrameHasCpf(Qw75FrameSource& source, int index);

// ---- texts ----

// A value with its unit and prefix: "k" from 1000, "m" below 0.1 (zero included).
std::wstring FftValueText(double value, const std::wstring& unit);
std::wstring FftCaption(const std::wstring& caption, int function, const std::wstring& element, double max);
std::wstring WaveCaption(int i, int j, double maximum, double minimum);
std::wstring WaveValueText(int i, int j, double value);
// The point label's x line of the time charts: "x = 30.00ms" (fmt "x = %.2f%ss").
std::wstring TimeLabelText(double x);
std::array<std::wstring, 3> TimeCursorText(double left, double right);
std::wstring IecValueText(int quantity, double value);
std::wstring IecCaption(int i, int j, double maximum, double minimum);
std::wstring IfsCaption(const std::wstring& caption, double maximum, double minimum);
std::wstring CpfCaption(const std::wstring& caption, double maximum, double minimum);
// The y range a channel gets from its extents (maximum, minimum) and its current range (lo, hi).
std::pair<double, double> FitChannelRange(double maximum, double minimum, double lo, double hi);
// A value the charts draw: finite and at most 9999 x 10^9 in magnitude (anything else is drawn as 0).
double PlotValue(double v);
bool IsUsable(double v);

} // namespace tabulon75
