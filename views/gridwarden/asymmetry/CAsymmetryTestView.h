#pragma once

// Test 2: the three-phase asymmetry test. 300 frames of S1, S2 and S3 of three chosen elements; the test
// ends by itself after the fifth minute, and the unit fails when the largest unbalance of a single frame is
// above 4600 VA. The result table is kept hidden until it is asked for.
// User-interface thread only.

#include "views/gridwarden/TableTestView.h"
#include "views/gridwarden/asymmetry/AsymmetryReportView.h"
#include "views/gridwarden/asymmetry/C3PhaseStatusView.h"
#include "views/gridwarden/asymmetry/CAsymmetryStatusDlg.h"
#include "views/gridwarden/asymmetry/CAsymmetryWaveView.h"
#include "views/gridwarden/core/AsymmetryDataProcess.h"
#include "views/gridwarden/core/AsymmetrySettings.h"

namespace gridwarden {

class CAsymmetryTestView final
    : public TableTestView<C3PhaseStatusView, CAsymmetryWaveView, AsymmetryReportView, AsymmetrySettings,
                           AsymmetryDataProcess> {
public:
    static constexpr const wchar_t* kTestName = L"三相不平衡测试";
    static const wchar_t kHelpText[];

    CAsymmetryTestView();

    void UpdateAsymmetry(const AsymmetryPromptInfo* info) override;
    void OnCurveShown(int curveId, bool shown) override;

private:
    bool SourcesPresent(const AsymmetrySettings& settings) override;
    void StartProcess() override { m_process.Start(); }
    void OnFrameTaken(const QwLiveFrame& frame) override;
};

} // namespace gridwarden
