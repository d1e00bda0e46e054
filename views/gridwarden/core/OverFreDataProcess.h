#pragma once

// The over-frequency test's data process. The operator steps the grid frequency through the steps of
// OverFreSettings and accepts each step in the status dialog; every frame carries P (W) and the frequency
// (Hz). After a step has settled for 60 s each frame's P is compared with the power that a reduction of
// 40 % of the starting power per hertz above 50.2 Hz prescribes, and the step's row keeps the largest
// deviation. The one state only counts frames: the test never ends by itself.
//
// Runs on the user-interface thread only.

#include "views/gridwarden/core/OverFrePromptInfo.h"
#include "views/gridwarden/core/OverFreSettings.h"
#include "views/gridwarden/core/PromptInfoPublisher.h"
#include "views/gridwarden/core/TestState.h"

#include <memory>

// The active power a unit that delivered basePower at the start of the test must deliver at the nominal
// frequency f: reduced by 40 % of basePower per hertz above 50.2 Hz, and not reduced at or below it.
double OverFreTargetPower(double basePower, double frequency);

class OverFreDataProcess : public PromptInfoPublisher, public IDataProcess, public IStateContext {
public:
    OverFreDataProcess();
    ~OverFreDataProcess() override;

    // values[0] is P (W), values[1] the frequency (Hz). Nothing happens before the first Start.
    void Process(GeneralData* data) override;
    // The counting state never finishes.
    void OnStateFinished(const IStateResult* result) override;

    // A new run: no rows, statistics off, the base power forgotten. The settings are the view's record,
    // read at every frame (the step reached changes while the test runs); they outlive the data process.
    void Start(const OverFreSettings* settings);

    const OverFrePromptInfo& promptInfo() const { return m_info; }
    double basePower() const { return m_basePower; }

private:
    std::unique_ptr<ITestState> m_state;
    OverFrePromptInfo m_info;
    const OverFreSettings* m_settings = nullptr;
    double m_basePower = 0;
};
