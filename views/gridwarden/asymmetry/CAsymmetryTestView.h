#pragma once

// Test 2: the three-phase asymmetry test. 300 frames of S1, S2 and S3 of three chosen elements; the test
// ends by itself after the fifth minute, and the unit fails when the largest unbalance of a single frame is
// above 4600 VA. The view owns the data process and the panes of its split frame; the result table is kept
// hidden until it is asked for.
// User-interface thread only, but for the frame intake of the base.

#include "views/gridwarden/GridTestViewBase.h"
#include "views/gridwarden/core/AsymmetryDataProcess.h"
#include "views/gridwarden/core/AsymmetrySettings.h"
#include "views/gridwarden/core/GeneralData.h"
#include "views/kit/testview/WaveCurveList.h"

#include "base/catalogue/FuncItem.h"

namespace lvrt {
class CWaveShowControlView;
}

class AsymmetryReportView;
class C3PhaseStatusView;
class CAsymmetryStatusDlg;
class CAsymmetryWaveView;

namespace gridwarden {

class CHelpView;
class TestSplitFrame;

class CAsymmetryTestView final : public CTestViewBase,
                                 public IUpdatePromptMsg,
                                 public lvrt::IWaveCurveListOwner {
public:
    static constexpr const wchar_t* kTestName = L"三相不平衡测试";
    static const wchar_t kHelpText[];

    CAsymmetryTestView();
    ~CAsymmetryTestView() override;

    int CreatePanes() override;
    void UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host) override;
    void OnToolbarCommand(int id, const void* notify, int extra) override;
    int QueryClose(int force, int reserved) override;
    void OnDeviceReady() override { SetUpdateRateForTest(); }

    void UpdateAsymmetry(const AsymmetryPromptInfo* info) override;
    void OnCurveShown(int curveId, bool shown) override;
    void OnCurveColourChanged(int, COLORREF) override {}

    AsymmetrySettings& Settings();

    CAsymmetryStatusDlg* StatusDialog() const;
    CAsymmetryWaveView* WaveView() const { return m_wave; }
    AsymmetryReportView* ReportView() const { return m_report; }
    TestSplitFrame* SplitFrame() const { return m_frame; }
    CHelpView* HelpView() const { return m_help; }
    AsymmetryDataProcess& dataProcess() { return m_process; }

protected:
    compat::winmsg::LRESULT OnViewMessage(compat::winmsg::UINT message, compat::winmsg::WPARAM wParam,
                                          compat::winmsg::LPARAM lParam) override;

private:
    bool StartTest() override;
    void OnFrameReady();

    TestSplitFrame* m_frame = nullptr;
    C3PhaseStatusView* m_statusPane = nullptr;
    CHelpView* m_help = nullptr;
    CAsymmetryWaveView* m_wave = nullptr;
    lvrt::CWaveShowControlView* m_curves = nullptr;
    AsymmetryReportView* m_report = nullptr;
    AsymmetryDataProcess m_process;
    FuncItem m_item;
    GeneralData m_data;
};

} // namespace gridwarden
