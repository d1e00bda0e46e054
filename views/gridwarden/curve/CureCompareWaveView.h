#pragma once

// The comparison chart of the characteristic-curve test: the measured (P/PEMax, lambda) point of every
// finished row over the characteristic curve, which it redraws whenever the curve changes. Traces are
// replaced, never cleared: a restart gets a fresh test trace, a changed curve a fresh characteristic.
// User-interface thread only.

#include "views/gridwarden/TestPanes.h"
#include "views/gridwarden/core/CharacterCurve.h"

#include <QWidget>

namespace chart {
class IChartform;
class IWaveRow;
} // namespace chart

struct CurvePromptInfo;

class CureCompareWaveView : public QWidget, public ICharacterCurveUpdateNotify {
public:
    static constexpr int kChartId = 12896;

    // Joins the curve's observers and draws the curve as it stands.
    explicit CureCompareWaveView(QWidget* parent = nullptr);
    ~CureCompareWaveView() override;

    void DrawCharacteristic();
    void OnCharacterCurveUpdate() override { DrawCharacteristic(); }
    // Adds the newest finished row, once.
    void AddTestPoint(const CurvePromptInfo* info, double maxPower);
    void ClearTestCurve();

    chart::IChartform* chart() const { return m_chart; }
    chart::IWaveRow* row() const { return m_row; }
    int characteristicTrace() const { return m_characteristicId; }
    int testTrace() const { return m_testId; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Redraw();

    chart::IChartform* m_chart = nullptr;
    QWidget* m_window = nullptr;
    chart::IWaveRow* m_row = nullptr;
    int m_characteristicId = -1;
    int m_testId = -1;
    gridwarden::WaveLabelEventListener m_labels; // no units: plain numbers on both axes
};
