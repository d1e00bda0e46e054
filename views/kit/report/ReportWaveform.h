#pragma once

// The waveform panes of the numeric report view: the sampled U and I of every element (and speed and
// torque of the motor) of the frames picked in the frame table, frame n over n T .. (n + 1) T seconds
// (CWaveformDisplay), and the IEC harmonic power spectra P, Q, S and Phi of an IEC recording's picked
// frames, 1024 x units per frame (CIECPowerWaveDisplay); with the item tables (shown, row, colour) their
// item lists keep. Each filling reads the frames on a worker behind the analysis progress dialog; the
// worker never touches a row: it hands each frame's points to the user-interface thread, which adds them.

#include "chart/ILabelManager.h"
#include "views/kit/report/core/MultiFileReader.h"
#include "views/kit/wave/WaveLabels.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class QwInfo;

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace tabulon {

struct WaveItemEntry {
    bool shown = false;
    int row = 0;
    uint32_t colour = 0; // 0x00BBGGRR
};

// The item lists' colours, index 0 to 15.
extern const std::array<uint32_t, 16> kWaveItemColours;

// The waveform list's 16 items (element x 2 + kind, the motor as element 7) and the IEC list's 28
// (element x 4 + quantity). The first-fill flags make only the first recording show its first items.
struct WaveItemTables {
    WaveItemTables();
    std::array<WaveItemEntry, 16> wave;
    std::array<WaveItemEntry, 28> iec;
    bool waveFirstFill = true;
    bool iecFirstFill = true;
};

// Installed flags of the recording's elements (0 to 6).
std::vector<bool> InstalledElements(const QwInfo* info);
void PrepareWaveDefaults(WaveItemTables& t, const QwInfo* info, bool hasMotor);
void PrepareIecDefaults(WaveItemTables& t, const QwInfo* info);

// Texts of the waveform display: an item's legend from the extremes of its last frame ("U1 min:1.00V
// max:2.00V", "Speed min:1480.00rpm max:1502.50rpm"); a point's value and the two cursors' lines are the
// waveform view's own.
std::wstring WaveItemLabel(int element, int kind, double maximum, double minimum);
using tracepane::WaveCursorText;
using tracepane::WaveItemValue;
using tracepane::WavePointText;
// Texts of the spectrum display ("1.5000kW", "-12.35°", "P1 min:---- max:----").
std::wstring IecItemValue(int quantity, double v);
std::wstring IecItemLabel(int element, int quantity, double maximum, double minimum);

// The y range an item gets from its extremes: the current range (lo, hi) stays when both ends lie between
// half and one and a half half-spans beyond the data; 0 .. 1 without valid extremes. iecRule: a half-span
// below 1e-6 counts as 2 (else only exactly 0 does).
std::pair<double, double> FitItemRange(double maximum, double minimum, double lo, double hi, bool iecRule);

// A value that is a number more than 1e-6 away from +-DBL_MAX.
bool IsValidExtreme(double v);

class CWaveformDisplay final : public chart::ILabelEventListener {
public:
    explicit CWaveformDisplay(WaveItemTables& items);
    ~CWaveformDisplay() override;
    CWaveformDisplay(const CWaveformDisplay&) = delete;
    CWaveformDisplay& operator=(const CWaveformDisplay&) = delete;

    bool Create(QWidget* parent);
    void SetInfo(const QwInfo* info) { m_info = info; }
    void Clear();
    void ResetAxes(int firstFrame, int endFrame, double interval);
    void ShowFrames(const std::vector<int>& frames, QW_multi_file_reader* source, double interval);
    void SetItemsVisible(const std::vector<std::pair<int, int>>& items, bool show);
    void UpdateItemColors();
    int CountShownItems() const;

    // ILabelEventListener
    void EditValues(int, int, double*, int, int) override {}
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;
    void OnLabelAdded(int, int) override {}
    int OnLabelRemoving(int, int) override { return 1; }

    chart::IChartform* Chart() const { return m_chart; }
    chart::IWaveRow* Row() const { return m_row; }
    QWidget* Window() const { return m_window; }
    int Series(int element, int kind) const { return m_series[element][kind]; }
    const std::wstring& Label(int element, int kind) const { return m_labels[element][kind]; }
    // The progress total of the last filling.
    int LastTotal() const { return m_lastTotal; }

private:
    bool Counts(int element) const;
    void Fill(const std::vector<std::pair<int, int>>& items, bool cancellable);
    void ApplyItemLabels();
    void FitItemYRanges();
    bool SelectAxisSeries(int series);
    bool FindItem(int series, int& element, int& kind) const;

    WaveItemTables& m_items;
    const QwInfo* m_info = nullptr;
    chart::IChartform* m_chart = nullptr;
    chart::IWaveRow* m_row = nullptr;
    QWidget* m_window = nullptr;
    QW_multi_file_reader* m_source = nullptr;
    double m_interval = 100.0;
    std::vector<int> m_frames;
    int m_axisSeries = 0;
    int m_lastTotal = 0;
    std::array<std::array<int, 2>, 8> m_series;
    std::array<std::array<std::wstring, 2>, 8> m_labels;
    std::array<std::array<std::pair<double, double>, 2>, 8> m_extremes; // maximum, minimum
};

class CIECPowerWaveDisplay final : public chart::ILabelEventListener {
public:
    explicit CIECPowerWaveDisplay(WaveItemTables& items);
    ~CIECPowerWaveDisplay() override;
    CIECPowerWaveDisplay(const CIECPowerWaveDisplay&) = delete;
    CIECPowerWaveDisplay& operator=(const CIECPowerWaveDisplay&) = delete;

    bool Create(QWidget* parent);
    void SetInfo(const QwInfo* info) { m_info = info; }
    void RemoveAllSeries();
    void ResetAxes(int firstFrame, int endFrame);
    void ShowFrames(const std::vector<int>& frames, QW_multi_file_reader* source);
    void SetItemsVisible(const std::vector<std::pair<int, int>>& items, bool show);
    void UpdateItemColors();
    int CountShownItems() const;

    void EditValues(int, int, double*, int, int) override {}
    void FormatText(int kind, int id, int channel, chart::LabelValues values, chart::LabelText* text,
                    int reason) override;
    void OnLabelAdded(int, int) override {}
    int OnLabelRemoving(int, int) override { return 1; }

    chart::IChartform* Chart() const { return m_chart; }
    chart::IWaveRow* Row() const { return m_row; }
    QWidget* Window() const { return m_window; }
    int Series(int element, int quantity) const { return m_series[element][quantity]; }
    int LastTotal() const { return m_lastTotal; }

private:
    bool Counts(int element, int quantity) const;
    void AddIecSeries(int element, int quantity);
    void Fill(const std::vector<std::pair<int, int>>& items, bool cancellable);
    void ApplyIecLabels();
    void FitIecYRanges();
    bool SelectIecAxisSeries(int series);

    WaveItemTables& m_items;
    const QwInfo* m_info = nullptr;
    chart::IChartform* m_chart = nullptr;
    chart::IWaveRow* m_row = nullptr;
    QWidget* m_window = nullptr;
    QW_multi_file_reader* m_source = nullptr;
    std::vector<int> m_frames;
    int m_axisSeries = 0;
    int m_lastTotal = 0;
    std::array<std::array<int, 4>, 7> m_series;
    std::array<std::array<std::pair<double, double>, 4>, 7> m_extremes;
};

} // namespace tabulon
