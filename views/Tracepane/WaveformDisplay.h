#pragma once

// The waveform view's display: one chart of one to four stacked screens (wave rows), each showing the
// channels the view's channel table puts on it, drawn from the current update's sample data. The view
// owns the channel table and the channel ranges; the display reads them on every refresh.
// Window thread only.

#include "chart/ChartTypes.h"
#include "chart/ILabelManager.h"
#include "views/kit/wave/SampleData.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>

class QWidget;
namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

namespace tracepane {

struct WaveformChannel {
    bool shown = false;
    int screen = 0; // 0-3
    chart::COLORREF colour = 0;
    int slot = -1; // the display's channel id in its screen's row
};

// What the display draws from: the view's channels and options.
struct WaveformLayout {
    std::array<std::array<WaveformChannel, 2>, 7> power{}; // element x {U, I}
    std::array<std::array<WaveformChannel, 2>, 7> motor{}; // card x {Speed, Torque}
    int motorCards = 0;
    std::array<std::array<std::array<float, 2>, 2>, 7> ranges{}; // element x {U, I} x {low, high}
    bool autoAmplitude = false;
    bool autoTime = true;
    std::function<bool(int)> available; // element 0-6
};

class CWaveformDisplay {
public:
    explicit CWaveformDisplay(const WaveformLayout& layout);
    ~CWaveformDisplay();
    CWaveformDisplay(const CWaveformDisplay&) = delete;
    CWaveformDisplay& operator=(const CWaveformDisplay&) = delete;

    // Makes the chart window, a child of parent.
    bool Create(QWidget* parent);
    QWidget* Window() const;
    // A new run: the data of the last one goes.
    void PrepareRun();
    // The update's data becomes the current one and is drawn.
    void Update(std::shared_ptr<const QWMotorData> motor, std::shared_ptr<const QWSampleData> sample);
    // Lays the channels out on their screens again and draws the current data; resetX puts the x range
    // on the data's time span, rescaleY puts each channel on its range.
    void Refresh(bool resetX, bool rescaleY);

    void SetScreenCount(int count);
    int ScreenCount() const { return m_screens; }
    void ShowLabels(bool on);
    void ShowGrid(bool on);
    void SetPointMode(int mode); // 0 lines, 1 points
    // The chart's x range in ms; false without a chart.
    bool XRangeMs(double& lo, double& hi) const;

    chart::IChartform* Chart() const { return m_chart; }
    chart::IWaveRow* Row(int screen) const;
    // Drawings of update data so far (for tests and diagnosis).
    long Redraws() const { return m_redraws; }
    std::shared_ptr<const QWSampleData> Current() const { return m_sample; }
    // The y range of an element's channel as the last automatic fit put it; false when none was fitted.
    bool FittedRange(int element, int kind, float& lo, float& hi) const;

    // The texts of a label on a screen: a dot's x and its channel's value, or the two cursors and their
    // distance (what the screens' label managers ask).
    void LabelText(int screen, int kind, const chart::LabelValues& values, chart::LabelText* text) const;

private:
    // One screen's label listener: the screen's channel ids are its own.
    class Labels final : public chart::ILabelEventListener {
    public:
        void EditValues(int, int, double*, int, int) override {}
        void FormatText(int kind, int, int, chart::LabelValues values, chart::LabelText* text, int) override
        {
            if (display && text)
                display->LabelText(screen, kind, values, text);
        }
        void OnLabelAdded(int, int) override {}
        int OnLabelRemoving(int, int) override { return 1; }
        const CWaveformDisplay* display = nullptr;
        int screen = 0;
    };

    void BuildRows();
    void LoadData(bool rescaleY);

    const WaveformLayout& m_layout;
    chart::IChartform* m_chart = nullptr;
    std::array<chart::IWaveRow*, 4> m_rows{};
    std::array<Labels, 4> m_listeners{};
    // Per screen: channel id -> {element 0-6, or 7 for a motor card; 0 U or speed, 1 I or torque}.
    std::array<std::map<int, std::pair<int, int>>, 4> m_keys;
    int m_screens = 1;
    bool m_labels = true;
    bool m_grid = true;
    int m_pointMode = 0;
    long m_redraws = 0;
    std::shared_ptr<const QWMotorData> m_motor;
    std::shared_ptr<const QWSampleData> m_sample;
    struct Fit {
        bool valid = false;
        float lo = 0, hi = 0;
    };
    std::array<std::array<Fit, 2>, 7> m_fitted{};
};

} // namespace tracepane
