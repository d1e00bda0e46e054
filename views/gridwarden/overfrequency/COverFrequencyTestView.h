#pragma once

// Test 1: the over-frequency test. The operator steps the grid frequency through 50.2, 50.7, 51.15, 50.7,
// 50.2 and 50 Hz and ticks each step in the status dialog; after a minute of settling every frame's active
// power is judged against the reduction the step prescribes. The test never ends by itself: the operator
// stops it after the last step. The result table is kept hidden until it is asked for.
// User-interface thread only.

#include "views/gridwarden/TableTestView.h"
#include "views/gridwarden/core/OverFreDataProcess.h"
#include "views/gridwarden/overfrequency/OverFreReportView.h"
#include "views/gridwarden/overfrequency/OverFreStatusDlg.h"
#include "views/gridwarden/overfrequency/OverFreStatusView.h"
#include "views/gridwarden/overfrequency/OverFreWave.h"

namespace gridwarden {

class COverFrequencyTestView final : public TableTestView<OverFreStatusView, OverFreWave, OverFreReportView,
                                                          OverFreSettings, OverFreDataProcess>,
                                     public PromptInfoPublisher {
public:
    static constexpr const wchar_t* kTestName = L"过频测试";
    static const wchar_t kHelpText[];

    COverFrequencyTestView();

    void UpdateOverFrequency(const OverFrePromptInfo* info) override;
    void OnCurveShown(int curveId, bool shown) override;

private:
    bool SourcesPresent(const OverFreSettings& settings) override;
    void StartProcess() override;
    void OnFrameTaken(const QwLiveFrame& frame) override;
};

} // namespace gridwarden
