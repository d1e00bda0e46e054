#pragma once

// The live charts of the characteristic-curve test, side by side: P, S and lambda over elapsed time in the
// left one ("pane1"), the measured Q with the characteristic Q and its tolerance band in the right one
// ("pane2"). The pane owns both charts (and through them their rows). User-interface thread only.

#include "views/gridwarden/TestPanes.h"

#include <QWidget>

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

struct CurvePromptInfo;
struct CurveTestSettings;

class CCurveTestWaveView : public QWidget {
public:
    static constexpr int kPowerChartId = 12896;
    static constexpr int kReactiveChartId = 10052;

    explicit CCurveTestWaveView(QWidget* parent = nullptr);
    ~CCurveTestWaveView() override;

    // One point per trace at x = elapsed seconds; the band only where the characteristic covers P. Both
    // charts rescale to their data and redraw.
    void AddPoints(const CurvePromptInfo& info, const CurveTestSettings& settings);
    // Empties both charts (a start) and redraws them.
    void ClearData();

    chart::IChartform* powerChart() const { return m_powerChart; }
    chart::IChartform* reactiveChart() const { return m_reactiveChart; }
    chart::IWaveRow* powerRow() const { return m_powerRow; }
    chart::IWaveRow* reactiveRow() const { return m_reactiveRow; }
    int pTrace() const { return m_pId; }
    int sTrace() const { return m_sId; }
    int lambdaTrace() const { return m_lambdaId; }
    int qTrace() const { return m_qId; }
    int qCharTrace() const { return m_qCharId; }
    int qUpperTrace() const { return m_qUpperId; }
    int qLowerTrace() const { return m_qLowerId; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateCharts();
    void Redraw();

    QWidget* m_pane1;
    QWidget* m_pane2;
    chart::IChartform* m_powerChart = nullptr;
    chart::IChartform* m_reactiveChart = nullptr;
    QWidget* m_powerWindow = nullptr;
    QWidget* m_reactiveWindow = nullptr;
    chart::IWaveRow* m_powerRow = nullptr;
    chart::IWaveRow* m_reactiveRow = nullptr;
    int m_pId = -1;
    int m_sId = -1;
    int m_lambdaId = -1;
    int m_qId = -1;
    int m_qCharId = -1;
    int m_qUpperId = -1;
    int m_qLowerId = -1;
    // The cursor labels' texts of the two rows.
    gridwarden::WaveLabelEventListener m_powerLabels;
    gridwarden::WaveLabelEventListener m_reactiveLabels;
};
