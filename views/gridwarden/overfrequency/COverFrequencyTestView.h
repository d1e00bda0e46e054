#pragma once

// Test 1: the over-frequency test. The operator steps the grid frequency through 50.2, 50.7, 51.15, 50.7,
// 50.2 and 50 Hz and ticks each step in the status dialog; after a minute of settling every frame's active
// power is judged against the reduction the step prescribes. The test never ends by itself: the operator
// stops it after the last step. The view owns the data process and the panes of its split frame; the
// result table is kept hidden until it is asked for.
// User-interface thread only, but for the frame intake of the base.

#include "views/gridwarden/GridTestViewBase.h"
#include "views/gridwarden/core/GeneralData.h"
#include "views/gridwarden/core/OverFreDataProcess.h"
#include "views/kit/testview/WaveCurveList.h"

#include "base/catalogue/FuncItem.h"

namespace lvrt {
class CWaveShowControlView;
}

class OverFreReportView;
class OverFreStatusDlg;
class OverFreStatusView;
class OverFreWave;

namespace gridwarden {

class CHelpView;
class TestSplitFrame;

class COverFrequencyTestView final : public CTestViewBase,
                                     public PromptInfoPublisher,
                                     public IUpdatePromptMsg,
                                     public lvrt::IWaveCurveListOwner {
public:
    static constexpr const wchar_t* kTestName = L"过频测试";
    static const wchar_t kHelpText[];

    COverFrequencyTestView();
    ~COverFrequencyTestView() override;

    int CreatePanes() override;
    void UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host) override;
    void OnToolbarCommand(int id, const void* notify, int extra) override;
    int QueryClose(int force, int reserved) override;
    void OnDeviceReady() override { SetUpdateRateForTest(); }

    void UpdateOverFrequency(const OverFrePromptInfo* info) override;
    void OnCurveShown(int curveId, bool shown) override;
    void OnCurveColourChanged(int, COLORREF) override {}

    // The settings of the status dialog, or the default ones while there is none.
    OverFreSettings& Settings();

    OverFreStatusDlg* StatusDialog() const;
    OverFreWave* WaveView() const { return m_wave; }
    OverFreReportView* ReportView() const { return m_report; }
    TestSplitFrame* SplitFrame() const { return m_frame; }
    CHelpView* HelpView() const { return m_help; }
    OverFreDataProcess& dataProcess() { return m_process; }

protected:
    compat::winmsg::LRESULT OnViewMessage(compat::winmsg::UINT message, compat::winmsg::WPARAM wParam,
                                          compat::winmsg::LPARAM lParam) override;

private:
    bool StartTest() override;
    void OnFrameReady();

    TestSplitFrame* m_frame = nullptr;
    OverFreStatusView* m_statusPane = nullptr;
    CHelpView* m_help = nullptr;
    OverFreWave* m_wave = nullptr;
    lvrt::CWaveShowControlView* m_curves = nullptr;
    // Made with the panes, shown in the top-left cell only on request.
    OverFreReportView* m_report = nullptr;
    OverFreDataProcess m_process;
    FuncItem m_item;
    GeneralData m_data;
};

} // namespace gridwarden
