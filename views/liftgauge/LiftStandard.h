#pragma once

// The lift test's side of the test bench: its settings record, the set-up the record sends to the analyser
// before each of its two measurements (the run and the standby), and what a measurement's run gives.
//
// A measurement is rated only later, from the stretches the user chooses on both trends, behind the wait
// dialog: the run of one measurement therefore ends in done with a result that holds no verdict, and the
// trend samples are the view's reading of the frames the run recorded.

#include "views/kit/test/TestStandard.h"
#include "views/liftgauge/core/LiftSettings.h"

namespace liftgauge {

class CQWControl;

class LiftStandard final : public testkit::ITestStandard {
public:
    explicit LiftStandard(CQWControl& control) : m_control(control) {}

    testkit::SettingsRecord<LIFT_TEST_SETTINGS>& Settings() { return m_settings; }
    const testkit::SettingsRecord<LIFT_TEST_SETTINGS>& Settings() const { return m_settings; }

    std::wstring Name() const override;
    int Mode() const override;
    // The refused step's name and the analyser's answer are the control's Refusal().
    bool Apply(IDevice& device, std::wstring& error) override;
    testkit::Evaluation MakeEvaluation(testkit::FrameList recorded) override;
    // Only the disconnection ends a measurement (the analyser's reading may stop and start again while the
    // lift stands), and only once the measurement has started.
    testkit::LinkRule Link() const override { return {false, false}; }

private:
    CQWControl& m_control;
    testkit::SettingsRecord<LIFT_TEST_SETTINGS> m_settings;
};

} // namespace liftgauge
