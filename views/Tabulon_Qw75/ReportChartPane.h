#pragma once

// What the report displays drawn on one wave row of their own share (the waveform, IEC power-spectrum, IFS
// and CPF charts): the chart, its window and row, the tables they draw from and the frames they load. The
// chart goes with the pane, its row's label listener let go first.

#include "views/Tabulon_Qw75/ChartTables.h"

#include <span>
#include <vector>

class QWidget;

namespace chart {
class IChartform;
class ILabelEventListener;
class IWaveRow;
} // namespace chart

namespace tabulon75 {

class ReportChartPane {
public:
    ReportChartPane(const ReportChartPane&) = delete;
    ReportChartPane& operator=(const ReportChartPane&) = delete;

    chart::IChartform* Chart() const { return m_chart; }
    chart::IWaveRow* Row() const { return m_row; }
    QWidget* Window() const { return m_window; }

protected:
    explicit ReportChartPane(Qw75ChartTables& tables) : m_tables(tables) {}
    ~ReportChartPane();

    // Makes the chart and its window (control id, x label format) as a child of parent, with one row of
    // rowName (y unit, x step 0) whose point labels labels words; false when there is a chart already or no
    // parent. The caller sizes the window to the parent once it has set its ranges.
    bool CreatePane(QWidget* parent, int controlId, int xLabelFormat, const wchar_t* rowName,
                    const wchar_t* unit, double rowXStep, chart::ILabelEventListener* labels);
    // The pane's reset: every channel of the row removed and drawn so, the source forgotten.
    void RemoveAllChannels();
    // The row's data and labels cleared, the channels removed and made again for those shown.
    void RenewChannels(std::span<FlickerChannel> channels);

    Qw75ChartTables& m_tables;
    chart::IChartform* m_chart = nullptr;
    chart::IWaveRow* m_row = nullptr;
    QWidget* m_window = nullptr;
    Qw75FrameSource* m_source = nullptr;
    std::vector<int> m_frames;
};

} // namespace tabulon75
