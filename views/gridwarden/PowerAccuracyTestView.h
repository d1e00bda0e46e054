#pragma once

// Test 0: the active-power accuracy test. Ten two-minute steps from 100 % down to 10 % of PEmax; in each
// step the second minute is judged frame by frame against 5 % of PEmax and its mean recorded. The view
// owns the data process, the four panes of its split frame and the result table's kept pane.
// User-interface thread only.

#include "views/gridwarden/PaneTestView.h"
#include "views/gridwarden/PowerAccuracyPanes.h"
#include "views/gridwarden/core/GeneralData.h"
#include "views/gridwarden/core/PowerAccuracyDataProcess.h"

#include <memory>
#include <vector>

namespace gridwarden {

class PowerAccuracyTestView final : public PaneTestView, public PromptInfoPublisher {
public:
    static constexpr const wchar_t* kTestName = L"有功功率精度测试";

    PowerAccuracyTestView();
    ~PowerAccuracyTestView() override;

    void UpdatePowerAccuracy(const PowerAccuracyPromptInfo* info) override;
    void OnCurveShown(int curveId, bool shown) override;

    // The panes (for the tests and the demo).
    CProgressDlg* StatusDialog() const;
    CPowerWaveView* WaveView() const { return m_wave; }
    CPowerReportView* ReportView() const { return m_report; }
    const std::vector<double>& maxDeviations() const { return m_maxDeviations; }
    const PowerAccuracyPromptInfo& promptCopy() const { return m_prompt; }
    PowerAccuracyDataProcess& dataProcess() { return m_process; }

protected:
    compat::winmsg::LRESULT OnViewMessage(compat::winmsg::UINT message, compat::winmsg::WPARAM wParam,
                                          compat::winmsg::LPARAM lParam) override;

private:
    Panes MakePanes() override;
    void OnPanesMade() override;
    // Made at the first 1104 and kept (a child of its cell) from then on.
    QWidget* MakeReport() override;
    void ExportReport() override;
    bool CheckSources() override;
    bool StartTest() override;
    void OnFrameTaken(const QwLiveFrame& frame) override;
    void OnPromptUpdate(std::unique_ptr<PowerAccuracyPromptInfo> record);
    void OnMaxPowerChanged();
    void FillReport();
    std::vector<double> SetPointList() const;

    PowerAccuracyTestStatusView* m_statusPane = nullptr;
    CPowerWaveView* m_wave = nullptr;
    CPowerReportView* m_report = nullptr;
    PowerAccuracyDataProcess m_process;
    GeneralData m_data;
    PowerAccuracyPromptInfo m_prompt;
    std::vector<double> m_maxDeviations;
};

} // namespace gridwarden
