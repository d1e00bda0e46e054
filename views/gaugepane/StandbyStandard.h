#pragma once

// The standby-power test's side of the compliance-test bench: the name the test asks the device with, the
// mode its view runs in, the first steps once the device's view runs (the panel's phases begin) and the
// panel's verdict. The panel judges every update as it comes, so the run evaluates live and records
// nothing for a later evaluation.

#include "views/gaugepane/core/MeasureLogic.h"
#include "views/kit/test/TestStandard.h"

#include <functional>
#include <memory>
#include <string>

namespace gaugepane {

// What a stopped test gives: the panel's records as they stood at the end, and one verdict per quantity
// the panel judges.
class StandbyResult final : public testkit::TestResult {
public:
    StabilityRecord stability;
    PowerRecord power;
};

class StandbyStandard final : public testkit::ITestStandard {
public:
    // mode: the view's mode, read at each start (the first ribbon update turns 0 into -1, 1 into -2).
    // begin: the test's first steps once the device's view runs; false when the panel cannot start a
    // test. logic: the panel's test, null without a panel.
    StandbyStandard(const int& mode, std::function<bool()> begin, std::function<const MeasureLogic*()> logic);

    std::wstring Name() const override;
    int Mode() const override { return 0; }
    // The panel's start; a refusal has no text of its own (the panel shows its state itself).
    bool Apply(IDevice& device, std::wstring& error) override;
    // Never asked: the test evaluates live.
    testkit::Evaluation MakeEvaluation(testkit::FrameList frames) override;
    std::shared_ptr<const testkit::TestResult> LiveResult() override;

private:
    const int& m_mode;
    std::function<bool()> m_begin;
    std::function<const MeasureLogic*()> m_logic;
};

} // namespace gaugepane
