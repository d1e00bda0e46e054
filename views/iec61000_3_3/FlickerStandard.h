#pragma once

// The flicker test's side of the test bench: its settings record, how the record reaches the analyser
// (through the test control, on the analyser the run's session brought into the flicker mode) and the
// evaluation of a finished test on the run's worker.
//
// The run records every update the analyser sends, the initialisation's and those of a dmax test's pauses
// between two switchings too; the view takes the updates that belong to the test into the data store as
// they arrive, and the evaluation judges those: the same frames the saved file holds.

#include "views/iec61000_3_3/core/FlickerDataStore.h"
#include "views/iec61000_3_3/core/FlickerEvaluation.h"
#include "views/iec61000_3_3/core/FlickerSettings.h"
#include "views/kit/test/TestStandard.h"

namespace glimmer33 {

class COrvixFlickerTest;

// The verdicts per unit taken ("单元1" ...), and the evaluation the views, the tip, the file and the report
// read.
class FlickerResult final : public testkit::TestResult {
public:
    FlickerEvaluation evaluation;
    int verdict = VERDICT_NO_DATA;
};

class FlickerStandard final : public testkit::ITestStandard {
public:
    explicit FlickerStandard(const FlickerDataStore& store) : m_store(store) {}

    // The control that sends the settings; the view's, set once its window exists.
    void SetControl(COrvixFlickerTest* control) { m_control = control; }
    testkit::SettingsRecord<FlickerSettings>& Settings() { return m_settings; }
    const testkit::SettingsRecord<FlickerSettings>& Settings() const { return m_settings; }

    std::wstring Name() const override;
    int Mode() const override;
    bool Apply(IDevice& device, std::wstring& error) override;
    // Judges the store's frames with the settings as they are now; recorded is the run's whole recording,
    // of which the store holds the test's part.
    testkit::Evaluation MakeEvaluation(testkit::FrameList recorded) override;

    // The evaluation of these frames under these settings, every unit the test took computed.
    static std::shared_ptr<const FlickerResult> Evaluate(FrameList frames, const FlickerSettings& settings,
                                                         const std::atomic<bool>& cancelled);

private:
    const FlickerDataStore& m_store;
    COrvixFlickerTest* m_control = nullptr;
    testkit::SettingsRecord<FlickerSettings> m_settings{FlickerSettings::Defaults()};
};

} // namespace glimmer33
