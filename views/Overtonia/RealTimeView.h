#pragma once

// The real-time reading view (212): one frame's RMS current and voltage of orders 1 to 40 as a table and a
// bar chart, and the frame's summary values beside the test settings. While a test runs it follows the
// newest frame and the measuring time; at read-back a slider picks any frame of the test.
//
// User-interface thread only.

#include "views/kit/harmonic/BaseChart.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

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

// What a test's form of the view shows: the per-order table's columns (the first shows the order), the
// summary table's columns and captions (left and right of each row), the chart's options, the tables'
// width and how many pixels of chart an order takes.
struct RealTimeForm {
    std::vector<std::pair<const char*, int>> orderColumns;
    std::vector<std::pair<const char*, int>> readingColumns;
    std::vector<std::array<const char*, 2>> readingLabels;
    QStringList quantities;
    const char* standard = "";
    int tableWidth = 320;
    double pixelsPerOrder = 30;
    double initialMaximum = 16;
    const char* initialTitle = "Amps";
};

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
    CRealTimeView(QWidget* parent, const RealTimeForm& form);
    void resizeEvent(QResizeEvent* event) override;

    // The test's own settings record (notification 107), and the test time in seconds and the time
    // reached in ms it holds; false without a record.
    virtual void TakeSettings(const void* data);
    virtual bool TestTimes(int& seconds, int& reachedMs) const;
    // Fills both tables from unit u (enabled-unit index) of the frame; channel is the unit's number.
    virtual void FillTables(const HarmonicFrame& frame, uint32_t u, int channel);
    // The bar of order n for the chosen option.
    virtual double BarValue(const HarmonicFrame& frame, uint32_t u, uint32_t n) const;
    // The y axis after a choice of option or scale: its title and its maximum.
    virtual void SetValueMaximum();

    static void SetText(compat::ui::ReportControl* table, int row, int column, const QString& text);
    // A unit's voltage range by its index: "0.3V" .. "1000V" (indices clamped to 0..7).
    static QString VoltageRangeName(int range);
    // The scale factor the scale list shows ("0.5x" is 0.5; 1 when it reads no number).
    double ScaleFactor() const;

private:
    void Display(const HarmonicFrame& frame);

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
    int m_tableWidth;
    double m_pixelsPerOrder;
    const HarmonicTestSettings* m_settings = nullptr;
    QString m_total = QStringLiteral("00:00:00");
    FrameList m_frames;
};

} // namespace overtonia
