#pragma once

// Test 3: the characteristic-curve test. Every active-power jump of the unit is detected, the unit is given
// eight frames to settle and the next frame's lambda and Q are judged against the characteristic curve;
// the test runs until it is stopped. The view owns the data process and its four panes in a 2 x 2 split
// frame: status (top) and live charts (bottom) in column 0, the result table and the comparison chart kept
// in the hidden column 1 until 1121 and 1124 swap them in. The instrument's update rate is left alone.
// User-interface thread only.

#include "views/gridwarden/GridTestViewBase.h"
#include "views/gridwarden/core/CurveTestDataProcess.h"
#include "views/gridwarden/core/GeneralData.h"
#include "views/kit/test/TestStandard.h"

#include "base/catalogue/FuncItem.h"

class CCurveTestStatusDlg;
class CCurveTestWaveView;
class CharacterCurveReportView;
class CureCompareWaveView;
class CurveTestStatusView;

namespace gridwarden {

class TestSplitFrame;

class CurveTestView final : public CTestViewBase, public IUpdatePromptMsg {
public:
    static constexpr const wchar_t* kTestName = L"特征曲线测试";

    CurveTestView();
    ~CurveTestView() override;

    int CreatePanes() override;
    void UpdateCommand(shell::CommandUpdate* update, IToolbarCallback* host) override;
    void OnToolbarCommand(int id, const void* notify, int extra) override;
    int QueryClose(int force, int reserved) override;

    // Inside every publication of the data process: the live charts, the table and the comparison chart.
    void UpdateCurve(const CurvePromptInfo* info) override;

    // The settings the test reads, this view's own record: what the status dialog handed back last.
    const CurveTestSettings& settings() const;

    // The panes (for the tests and the demo).
    CCurveTestStatusDlg* StatusDialog() const;
    CurveTestStatusView* StatusView() const { return m_statusView; }
    CCurveTestWaveView* WaveView() const { return m_wave; }
    CharacterCurveReportView* ReportView() const { return m_report; }
    CureCompareWaveView* CompareView() const { return m_compare; }
    TestSplitFrame* SplitFrame() const { return m_frame; }
    CurveTestDataProcess& dataProcess() { return m_process; }

private:
    // The start from stopped; false when it stopped early (the state stays 0).
    bool CheckSources() override;
    bool StartTest() override;
    void OnFrameTaken(const QwLiveFrame& frame) override;
    // Reads P, Q, S and lambda of the source from the frame taken; false when any is unusable.
    bool ReadFrameValues(const QwLiveFrame& frame, const CurveTestSettings& settings, double (&values)[4]);

    TestSplitFrame* m_frame = nullptr;
    CurveTestStatusView* m_statusView = nullptr;
    CCurveTestWaveView* m_wave = nullptr;
    CharacterCurveReportView* m_report = nullptr;
    CureCompareWaveView* m_compare = nullptr;
    testkit::SettingsRecord<CurveTestSettings> m_settings;
    CurveTestDataProcess m_process;
    FuncItem m_item;
    GeneralData m_data;
};

} // namespace gridwarden
