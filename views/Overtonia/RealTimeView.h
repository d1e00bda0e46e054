#pragma once

// The real-time reading view (212): one frame's RMS current and voltage of orders 1 to 40 as a table and a
// bar chart, and the frame's summary values beside the test settings. While a test runs it follows the
// newest frame and the measuring time; at read-back a slider picks any frame of the test.
//
// User-interface thread only.

#include "views/Overtonia/framework/BaseChart.h"

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSlider;

namespace compat::ui {
class CXTPChartControl;
class ReportControl;
} // namespace compat::ui

namespace overtonia {

struct HarmonicTestSettings;

class CRealTimeView : public CBaseChart {
public:
    explicit CRealTimeView(QWidget* parent);
    void UpdateData(int id, const void* data) override;

    // A millisecond count as "%02d:%02d:%02d:%03d  /  " (hours not reduced).
    static QString ElapsedText(long long ms);
    // A test time in seconds as "%02d:%02d:%02d".
    static QString TotalText(int seconds);

    // Shows frame p of the frame list (the slider's position): frame number p + 1; nothing at or beyond
    // the frame count.
    void ShowFrameAt(int p);

    compat::ui::ReportControl* Harmonics() const { return m_harmonics; }
    compat::ui::ReportControl* Readings() const { return m_readings; }
    compat::ui::CXTPChartControl* Chart() const { return m_chart; }
    QSlider* Slider() const { return m_slider; }
    QComboBox* Units() const { return m_units; }
    QComboBox* Scale() const { return m_scale; }
    QComboBox* Quantity() const { return m_quantity; }
    QString FrameNumber() const;
    QString TimeText() const;
    QProgressBar* Progress() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Display(const HarmonicFrame& frame);
    void SetValueMaximum();

    compat::ui::ReportControl* m_harmonics;
    compat::ui::ReportControl* m_readings;
    compat::ui::CXTPChartControl* m_chart;
    QComboBox* m_units;
    QComboBox* m_scale;
    QComboBox* m_quantity;
    QLineEdit* m_frameNumber;
    QProgressBar* m_progress;
    QLabel* m_time;
    QSlider* m_slider;
    QLabel* m_labels[5] = {};
    const HarmonicTestSettings* m_settings = nullptr;
    QString m_total = QStringLiteral("00:00:00");
    FrameList m_frames;
};

} // namespace overtonia
