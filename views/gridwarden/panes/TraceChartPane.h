#pragma once

// The chart pane of the over-frequency and asymmetry tests: one wave row of a fixed unit with a fixed list
// of traces, each shown or hidden from the curve list. The pane owns its chart (and through it the row).
// User-interface thread only.

#include "compat/wintypes.h"
#include "views/gridwarden/TestPanes.h"

#include <QWidget>

#include <string>
#include <vector>

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

class TraceChartPane : public QWidget {
public:
    struct Trace {
        std::wstring name;
        COLORREF colour;
    };
    // The chart's control id.
    static constexpr int kChartId = 12896;

    TraceChartPane(const std::wstring& unit, std::vector<Trace> traces, QWidget* parent);
    ~TraceChartPane() override;

    // Shows or hides trace index (0 .. count - 1); other indices are ignored.
    void ShowTrace(int index, bool shown);
    bool traceShown(int index) const;
    // Empties every trace and redraws.
    void ClearData();
    int sampleCount(int index) const;

    chart::IChartform* chart() const { return m_chart; }
    QWidget* chartWindow() const { return m_chartWindow; }

protected:
    // Appends (x, y) to trace index; the caller redraws.
    void AddPoint(int index, double x, double y);
    void UpdateAndRedraw(bool rescale);
    void resizeEvent(QResizeEvent* event) override;

private:
    chart::IChartform* m_chart = nullptr;
    QWidget* m_chartWindow = nullptr;
    chart::IWaveRow* m_row = nullptr;
    // The cursor labels' texts, in seconds and the row's unit.
    gridwarden::WaveLabelEventListener m_labels;
    std::vector<Trace> m_traces;
    std::vector<int> m_ids;
    std::vector<bool> m_shown;
};
